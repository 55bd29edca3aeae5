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
    SheetPicker(int sheetCount, QWidget *parent = nullptr);

    QComboBox *sheetBox() const { return m_box; }
    // "1" … "n", "全部", or empty when closed without a choice.
    QString choice() const { return m_choice; }

private:
    QComboBox *m_box;
    QString m_choice;
};

} // namespace marqivo::ui
