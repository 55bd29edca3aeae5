// SPDX-License-Identifier: GPL-3.0-or-later
// FullMarkWindow ("满分值设置及主要学科总分科目勾选"): shown at every import between reading the
// workbook and the totals. It edits the full marks of the workbook's subjects and the choice of
// main subjects, and hands the chosen positions (MainSubjectList) to the import.
#pragma once

#include "data/fullmarks.h"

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
    FullMarkWindow(const QString &programDirectory, const QString &databaseFileName, const QStringList &subjects,
                   QWidget *parent = nullptr);

    // Position k = 1 … 10.
    QCheckBox *captionBox(int k) const { return m_captions.value(k - 1); }
    QLineEdit *markBox(int k) const { return m_marks.value(k - 1); }
    QCheckBox *mainBox(int k) const { return m_mains.value(k - 1); }
    QPushButton *saveButton() const { return m_save; }

    // MainSubjectList as the last save left it (empty when none ran).
    QList<int> mainSubjects() const { return m_mainSubjects; }

    void save();
    // The title-bar close (through QDialog's close handling) and Escape: the close guard.
    void reject() override;

private:
    FullMarkForm currentForm() const;

    QString m_programDirectory;
    QString m_databaseFileName;
    FullMarkForm m_form;
    QList<QCheckBox *> m_captions;
    QList<QLineEdit *> m_marks;
    QList<QCheckBox *> m_mains;
    QPushButton *m_save;
    QList<int> m_mainSubjects;
};

} // namespace marqivo::ui
