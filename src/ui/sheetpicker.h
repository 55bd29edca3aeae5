// SPDX-License-Identifier: GPL-3.0-or-later
// SheetPickerWindow ("Excel多张工作表选择"): asks which sheet of a workbook with several sheets to
// import. Choosing an item closes the window at once; closing it without a choice gives "".
#pragma once

#include <QDialog>

class QComboBox;

namespace marqivo::ui {

class SheetPicker : public QDialog
{
    Q_OBJECT
public:
    // Each item names its sheet ("1  期中成绩") so the teacher sees which is which; the choice is
    // still the sheet's number or "全部".
    explicit SheetPicker(const QStringList &sheetNames, QWidget *parent = nullptr);

    QComboBox *sheetBox() const { return m_box; }
    // "1" … "n", "全部", or empty when closed without a choice.
    QString choice() const { return m_choice; }

private:
    QComboBox *m_box;
    QString m_choice;
};

} // namespace marqivo::ui
