// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/fullmarkwindow.h"

#include "ui/noticelayer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace marqivo::ui {

// Builds two groups of fullMarkPositions hidden positions. The marks group has a caption check box
// above a mark box; the main group has one check box per position. The main boxes' object names
// continue after the caption boxes', so with ten positions the third main box is named 选择框13.
FullMarkWindow::FullMarkWindow(const FullMarkForm &form, QWidget *parent) : QDialog(parent), m_form(form)
{
    setWindowTitle(fullmarktexts::windowTitle);
    setModal(true);
    resize(523, 239);

    auto *layout = new QVBoxLayout(this);
    auto *marksGroup = new QGroupBox(fullmarktexts::fullMarkGroup, this);
    auto *marksLayout = new QGridLayout(marksGroup);
    marksLayout->addWidget(new QLabel(fullmarktexts::fullMarkLabel, marksGroup), 0, 0, 1, fullMarkPositions);
    auto *mainGroup = new QGroupBox(fullmarktexts::mainGroup, this);
    auto *mainLayout = new QGridLayout(mainGroup);
    mainLayout->addWidget(new QLabel(fullmarktexts::mainLabel, mainGroup), 0, 0, 1, fullMarkPositions);
    for (int k = 1; k <= fullMarkPositions; ++k) {
        // The placeholder caption is replaced by the subject's name on every position the form
        // fills.
        auto *caption = new QCheckBox(QStringLiteral("模板"), marksGroup);
        caption->setObjectName(QStringLiteral("选择框%1").arg(k));
        auto *mark = new QLineEdit(marksGroup);
        mark->setObjectName(QStringLiteral("编辑框%1").arg(k));
        auto *main = new QCheckBox(QStringLiteral("模板"), mainGroup);
        main->setObjectName(QStringLiteral("选择框%1").arg(fullMarkPositions + k));
        marksLayout->addWidget(caption, 1, k - 1);
        marksLayout->addWidget(mark, 2, k - 1);
        mainLayout->addWidget(main, 1, k - 1);
        caption->hide();
        mark->hide();
        main->hide();
        m_captions.append(caption);
        m_marks.append(mark);
        m_mains.append(main);
    }
    layout->addWidget(marksGroup);
    layout->addWidget(mainGroup);
    auto *bottom = new QHBoxLayout;
    auto *hint = new QLabel(fullmarktexts::hint, this);
    hint->setWordWrap(true);
    bottom->addWidget(hint, 1);
    m_save = new QPushButton(fullmarktexts::save, this);
    m_save->setDefault(true);
    bottom->addWidget(m_save);
    layout->addLayout(bottom);
    connect(m_save, &QPushButton::clicked, this, &FullMarkWindow::save);

    // The window has ten positions; the import refuses workbooks with more subjects. Closed
    // without a save, the window cancels the import.
    m_answer.action = FullMarkAnswer::Action::Cancel;
    // Shows one position per subject, up to fullMarkPositions. boxes and mainTicks are indexed
    // directly, so each needs an entry for every shown subject.
    for (int k = 1; k <= m_form.subjects.size() && k <= fullMarkPositions; ++k) {
        const QString &name = m_form.subjects[k - 1];
        captionBox(k)->setText(name);
        captionBox(k)->show();
        markBox(k)->setText(m_form.boxes[k - 1]);
        markBox(k)->show();
        mainBox(k)->setText(name);
        mainBox(k)->setChecked(m_form.mainTicks[k - 1]);
        mainBox(k)->show();
    }
}

// Starts from a copy of the form, so the subjects and any entries past the shown positions stay as
// given. It then takes the typed marks and main ticks; the caption boxes are not read.
FullMarkForm FullMarkWindow::currentForm() const
{
    FullMarkForm form = m_form;
    for (int k = 1; k <= form.subjects.size() && k <= fullMarkPositions; ++k) {
        form.boxes[k - 1] = markBox(k)->text();
        form.mainTicks[k - 1] = mainBox(k)->isChecked();
    }
    return form;
}

// A refused save leaves the answer unchanged, so closing afterwards still cancels. The answer is
// set before accept(), so a caller reading answer() once the dialog returns sees Save.
void FullMarkWindow::save()
{
    const FullMarkForm form = currentForm();
    const Notice refusal = checkImportFullMarks(form);
    if (!refusal.text.isEmpty()) {
        showNotice(this, refusal);
        return;
    }
    m_answer = {FullMarkAnswer::Action::Save, form};
    accept();
}

void FullMarkWindow::reject()
{
    // Resets the answer to Cancel with an empty form before closing, whatever answer was held
    // before.
    m_answer = {FullMarkAnswer::Action::Cancel, {}};
    QDialog::reject();
}

} // namespace marqivo::ui
