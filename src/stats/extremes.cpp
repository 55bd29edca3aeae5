// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/extremes.h"

namespace marqivo {

const QStringList &extremeItems()
{
    static const QStringList items = {QStringLiteral("参考数"), QStringLiteral("总分"),
                                      QStringLiteral("平均分"), QStringLiteral("最高分"),
                                      QStringLiteral("最低分"), QStringLiteral("缺考数")};
    return items;
}

// A student's remark is a fixed text covering every exam. With no exam chosen, it is the exam
// count followed by "次考试", so examCount 3 gives "3次考试". Otherwise it is the chosen exam's name.
QString extremeRemark(const ExtremeInput &input)
{
    if (input.level == NodeLevel::Student) return QStringLiteral("历次考试");
    if (input.exam.isEmpty()) return integerText(input.examCount) + QStringLiteral("次考试");
    return input.exam;
}

// A student's filter leaves the exam empty so that all of the student's exams count. A class keeps
// the chosen exam and the class, and the grade keeps only the exam.
ExtremeFilter extremeFilter(const ExtremeInput &input)
{
    switch (input.level) {
    case NodeLevel::Student:
        return {QString(), input.className, input.student};
    case NodeLevel::Class:
        return {input.exam, input.className, QString()};
    case NodeLevel::Grade:
        break;
    }
    return {input.exam, QString(), QString()};
}

ExtremeValueReport extremeReport(const ExtremeInput &input,
                                 const QList<QList<std::optional<double>>> &aggregates)
{
    ExtremeValueReport report;
    report.remark = extremeRemark(input);
    const qsizetype n = input.subjectList.size();
    // A figure absent from `aggregates` becomes 0, whether the outer or inner list is short or the
    // value is nullopt. Present figures are rounded, e.g. 78.456 to 78.46.
    for (int a = 0; a < aggregateCount; ++a) {
        QList<double> row;
        for (qsizetype k = 0; k < n; ++k) {
            const std::optional<double> v =
                a < aggregates.size() && k < aggregates[a].size() ? aggregates[a][k] : std::nullopt;
            row.append(v ? roundTo(*v, 2) : 0.0);
        }
        report.values.append(std::move(row));
    }
    return report;
}

Result<ExtremeValueReport> computeExtremes(ScoreStore &store, const ExtremeInput &input)
{
    // A failed query is passed up unchanged; the report is built only on success.
    const auto aggregates = extremeAggregates(store, input.subjectList, extremeFilter(input));
    if (!aggregates) return aggregates.failure();
    return extremeReport(input, *aggregates);
}

QStringList extremeHeader(const QStringList &subjects)
{
    return QStringList{QStringLiteral("项目"), QStringLiteral("备注")} + subjects;
}

CellTable extremeTable(const QStringList &subjects, const ExtremeValueReport &report)
{
    CellTable table(extremeHeader(subjects));
    // Rows stop at the shorter of report.values and the item texts, so a report with extra rows
    // never indexes past the labels.
    for (qsizetype a = 0; a < report.values.size() && a < extremeItems().size(); ++a) {
        QList<Cell> row{extremeItems()[a], report.remark};
        for (double v : report.values[a])
            row << Cell(v);
        table.appendRow(std::move(row));
    }
    return table;
}

} // namespace marqivo
