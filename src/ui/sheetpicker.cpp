// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/sheetpicker.h"

#include "import/importtable.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace marqivo::ui {

SheetPicker::SheetPicker(const QStringList &sheetNames, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(importtexts::pickerTitle);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(importtexts::pickerLabel, this);
    layout->addWidget(label);
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("组合框1"));
    // sheetChoices decides how many items there are. sheetNames.value(i) gives an empty string
    // past the end of the names, so that item shows its bare choice.
    const QStringList choices = sheetChoices(int(sheetNames.size()));
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString name = sheetNames.value(i);
        // The bare choice is stored as item data; the visible label with the sheet name is for
        // display only.
        m_box->addItem(name.isEmpty() ? choices[i] : choices[i] + QStringLiteral("  ") + name, choices[i]);
    }
    // No item is current, so that choosing the first one is a choice too.
    m_box->setCurrentIndex(-1);
    layout->addWidget(m_box);
    auto *note = new QLabel(importtexts::pickerNote, this);
    note->setWordWrap(true);
    layout->addWidget(note);
    resize(420, 200);
    // activated fires only on a user pick, even of the current index. Closing the window without a
    // pick leaves m_choice empty.
    connect(m_box, &QComboBox::activated, this, [this](int index) {
        m_choice = m_box->itemData(index).toString();
        accept();
    });
}

} // namespace marqivo::ui
