// SPDX-License-Identifier: GPL-3.0-or-later
// FullMarkWindow ("满分值设置及主要学科总分科目勾选"): shown at every import between reading the
// workbook and the totals. It edits the full marks of the workbook's subjects and the choice of
// main subjects and gives its answer to the import, which writes them once the scores are stored.
#pragma once

#include "import/importpipeline.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace marqivo::ui {

class FullMarkWindow : public QDialog
{
    Q_OBJECT
public:
    explicit FullMarkWindow(const FullMarkForm &form, QWidget *parent = nullptr);

    // Position k = 1 … 10.
    QCheckBox *captionBox(int k) const { return m_captions.value(k - 1); }
    QLineEdit *markBox(int k) const { return m_marks.value(k - 1); }
    QCheckBox *mainBox(int k) const { return m_mains.value(k - 1); }
    QPushButton *saveButton() const { return m_save; }

    // Save with the boxes as typed once "保存配置" went through; Cancel when the window was
    // closed without a save (the title bar or Escape): the import is cancelled, nothing written.
    FullMarkAnswer answer() const { return m_answer; }

    // "保存配置": refused saves keep the window open with the reason.
    void save();
    // The title-bar close (through QDialog's close handling) and Escape.
    void reject() override;

private:
    FullMarkForm currentForm() const;

    FullMarkForm m_form;
    FullMarkAnswer m_answer;
    QList<QCheckBox *> m_captions;
    QList<QLineEdit *> m_marks;
    QList<QCheckBox *> m_mains;
    QPushButton *m_save;
};

} // namespace marqivo::ui
