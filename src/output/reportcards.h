// SPDX-License-Identifier: GPL-3.0-or-later
// 报告单: one A4 page per student of a class (or one student) for one exam. The page holds the
// title (grade, exam, class, name, 学号), the student's scores beside the class and grade
// averages, a small chart of the student's 总分 grade rank across every exam of the grade, and
// ruled lines for the teacher's remark. With levels only, the page shows the student's levels and
// the class's level counts instead, and the chart the 总分 levels: no score and no rank at all.
// The tree's command in the window and marqivo-cli report-cards both build them here.
#pragma once

#include "data/result.h"
#include "data/scorestore.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace marqivo {

namespace reportcardtexts {
inline const QString command = QStringLiteral("打印报告单");
inline const QString noScores = QStringLiteral("当前年级还没有考试成绩.");
inline const QString noClass = QStringLiteral("请选择一个班级或一名学生.");
inline const QString unknownStudent = QStringLiteral("考试%1中%2没有%3的成绩.");
inline const QString title = QStringLiteral("%1  %2  成绩报告单");
inline const QString identity = QStringLiteral("班级:%1    姓名:%2    学号:%3");
inline const QString subjectHeader = QStringLiteral("学科");
inline const QString scoreHeader = QStringLiteral("成绩");
inline const QString classAverageHeader = QStringLiteral("班级平均分");
inline const QString gradeAverageHeader = QStringLiteral("年级平均分");
inline const QString levelHeader = QStringLiteral("等级");
inline const QString distributionHeader = QStringLiteral("本班各等级人数");
inline const QString count = QStringLiteral("%1人");
inline const QString rankChart = QStringLiteral("历次考试总分年级名次");
inline const QString levelChart = QStringLiteral("历次考试总分等级");
inline const QString remark = QStringLiteral("教师评语:");
inline const QString signature = QStringLiteral("班主任签名:");
inline const QString busy = QStringLiteral("正在生成报告单,请稍候.......");
inline const QString done = QStringLiteral("报告单已生成,共%1页.");
} // namespace reportcardtexts

struct ReportCardOptions
{
    QString exam;      // empty: the latest exam of the grade
    QString className; // required
    QString student;   // empty: every student of the class
    bool levelsOnly = false;
};

struct ReportCardRow
{
    QString subject;
    std::optional<double> score;
    QString absence;                    // the marker (缺考, …) where there is no score
    std::optional<double> classAverage; // two decimals
    std::optional<double> gradeAverage;
    std::optional<QString> level;
    QList<int> levelCounts; // the class's students per letter of the rule
};

struct ReportCard
{
    QString className;
    QString number; // 学号
    QString name;
    QList<ReportCardRow> rows; // the exam's subjects, 总分 and 主总 included
    // One point per exam of the grade: the 总分 grade rank, or with levels only the index of the
    // 总分 level's letter (0 the best); none where the student has no 总分 in that exam.
    QList<std::optional<int>> trend;
};

struct ReportCardSet
{
    QString grade; // the grade's name: its database file without the suffix
    QString exam;
    bool levelsOnly = false;
    QStringList letters;     // the level rule's letters, best first
    QStringList examLabels;  // every exam of the grade, in the grade's order
    int trendDepth = 1;      // the lowest rank any exam has (the chart's foot)
    QList<ReportCard> cards; // by 学号
    QStringList notices;     // e.g. a subject that gets no level for want of a full mark
};

// (done, total) after each step; called on the caller's thread.
using ReportProgress = std::function<void(int, int)>;

// The cards of a class (or of one student of it); the reason when the grade has no scores, the
// exam or class has none, or the student is not in the class.
Result<ReportCardSet> buildReportCards(ScoreStore &store, const ReportCardOptions &options,
                                       const ReportProgress &progress = {});

// Writes one page per card (the file replaced only when complete).
Status writeReportCardsPdf(const ReportCardSet &set, const QString &path,
                           const ReportProgress &progress = {});

} // namespace marqivo
