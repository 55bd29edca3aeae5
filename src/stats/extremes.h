// SPDX-License-Identifier: GPL-3.0-or-later
// Count, total, average, highest and lowest score of each subject for the grade, a class or a
// student.
#pragma once

#include "data/statsqueries.h"
#include "stats/statsoutcome.h"

namespace marqivo {

struct ExtremeInput
{
    NodeLevel level = NodeLevel::Grade;
    QString className; // the class node, or the class of a student node
    QString student;
    QString exam;      // empty: none chosen (grade and class then cover every exam)
    int examCount = 0; // items of the exam selector
    QStringList subjectList;
};

struct ExtremeValueReport
{
    QString remark;              // exam name, "N次考试" or "历次考试"
    QList<QList<double>> values; // five rows (count, total, average, max, min) × subjects, two decimals
};

// The row texts: 参考数, 总分, 平均分, 最高分, 最低分.
const QStringList &extremeItems();
QString extremeRemark(const ExtremeInput &input);
// The rows the figures cover; a student is the one of that class only.
ExtremeFilter extremeFilter(const ExtremeInput &input);
ExtremeValueReport extremeReport(const ExtremeInput &input,
                                 const QList<QList<std::optional<double>>> &aggregates);
Result<ExtremeValueReport> computeExtremes(ScoreStore &store, const ExtremeInput &input);

// "项目", "备注", then the subjects' names.
QStringList extremeHeader(const QStringList &subjects);
CellTable extremeTable(const QStringList &subjects, const ExtremeValueReport &report);

} // namespace marqivo
