// SPDX-License-Identifier: GPL-3.0-or-later
// The small dialogs before "打印成绩条" and "打印报告单": which exam, which class (or the whole
// grade), which columns, how many slips per page and which file kind; for report cards the exam
// and whether only levels are shown. They only collect the choices: the output controller hands
// them to the same core calls marqivo-cli makes.
#pragma once

#include "output/reportcards.h"
#include "output/slips.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace marqivo::ui {

namespace choicetexts {
inline const QString slipsTitle = QStringLiteral("打印成绩条");
inline const QString cardsTitle = QStringLiteral("打印报告单");
inline const QString exam = QStringLiteral("考试名称:");
inline const QString range = QStringLiteral("打印范围:");
inline const QString show = QStringLiteral("显示内容:");
inline const QString scores = QStringLiteral("分数");
inline const QString ranks = QStringLiteral("名次");
inline const QString levels = QStringLiteral("等级");
inline const QString privacy = QStringLiteral("只选\"等级\"时,成绩条上没有任何分数和名次.");
inline const QString perPage = QStringLiteral("每页条数:");
inline const QString asManyAsFit = QStringLiteral("尽量多放");
inline const QString format = QStringLiteral("文件类型:");
inline const QString pdf = QStringLiteral("PDF文件");
inline const QString xlsx = QStringLiteral("EXCEL工作簿");
inline const QString student = QStringLiteral("学生:");
inline const QString wholeClass = QStringLiteral("全班(每人一页)");
inline const QString levelsOnly = QStringLiteral("只显示等级(不显示分数和名次)");
inline const QString ok = QStringLiteral("生成(&O)");
inline const QString cancel = QStringLiteral("取消(&E)");
} // namespace choicetexts

class SlipsDialog : public QDialog
{
    Q_OBJECT
public:
    // `classes` in the grade's order; `className` empty chooses the whole grade.
    SlipsDialog(const QStringList &exams, const QString &exam, const QStringList &classes,
                const QString &className, QWidget *parent);

    SlipOptions options() const;
    std::optional<int> perPage() const; // none: as many as fit
    bool pdf() const;

    QComboBox *examBox() const { return m_exam; }
    QComboBox *classBox() const { return m_class; }
    QCheckBox *scoresBox() const { return m_scores; }
    QCheckBox *ranksBox() const { return m_ranks; }
    QCheckBox *levelsBox() const { return m_levels; }
    QSpinBox *perPageBox() const { return m_perPage; }
    QRadioButton *pdfButton() const { return m_pdf; }
    QRadioButton *xlsxButton() const { return m_xlsx; }
    QPushButton *okButton() const { return m_ok; }

private:
    QComboBox *m_exam;
    QComboBox *m_class;
    QCheckBox *m_scores;
    QCheckBox *m_ranks;
    QCheckBox *m_levels;
    QSpinBox *m_perPage;
    QRadioButton *m_pdf;
    QRadioButton *m_xlsx;
    QPushButton *m_ok;
};

class ReportCardDialog : public QDialog
{
    Q_OBJECT
public:
    // `student` empty: the whole class.
    ReportCardDialog(const QStringList &exams, const QString &exam, const QString &className,
                     const QString &student, QWidget *parent);

    ReportCardOptions options() const;

    QComboBox *examBox() const { return m_exam; }
    QCheckBox *levelsOnlyBox() const { return m_levelsOnly; }
    QPushButton *okButton() const { return m_ok; }

private:
    QString m_className;
    QString m_student;
    QComboBox *m_exam;
    QCheckBox *m_levelsOnly;
    QPushButton *m_ok;
};

} // namespace marqivo::ui
