// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/quality.h"

#include "stats/analysiscommon.h"

#include <algorithm>

namespace marqivo {

QualityReport computeQuality(const ExamRowSet &rows, const QStringList &classList,
                             const QList<double> &fullMarks)
{
    QualityReport report;
    report.subjects = rows.columns;
    // The classes come in ClassList order, and the grade row is appended as the last group,
    // matching the last bucket below.
    const QStringList classes = orderedClasses(classList, rows.classes);
    report.groups = classes;
    report.groups.append(analysistexts::gradeRow);
    const QHash<QString, int> at = classPositions(classes);
    // Each row's class position is computed once and reused for every subject column.
    std::vector<int> classOf(size_t(rows.rowCount()));
    for (int r = 0; r < rows.rowCount(); ++r)
        classOf[size_t(r)] = at.value(rows.classes[r]);

    for (int k = 0; k < rows.columnCount(); ++k) {
        // One bucket per class and one for the grade, filled in a single walk over the rows.
        std::vector<std::vector<double>> buckets(size_t(classes.size()) + 1);
        for (int r = 0; r < rows.rowCount(); ++r) {
            const double v = rows.value(r, k);
            // Only numeric values count. Each goes to its class bucket and to the grade bucket,
            // which is last.
            if (!hasNumber(v)) continue;
            buckets[size_t(classOf[size_t(r)])].push_back(v);
            buckets.back().push_back(v);
        }
        // A full mark missing from fullMarks is treated as 0, which leaves difficulty and
        // discrimination unset.
        const double full = k < fullMarks.size() ? fullMarks[k] : 0.0;
        std::vector<ScoreSummary> summaries(buckets.size());
        std::vector<double> gaps(buckets.size());
        for (size_t b = 0; b < buckets.size(); ++b) {
            // summarize and extremeGroupGap both expect ascending scores.
            std::sort(buckets[b].begin(), buckets[b].end());
            summaries[b] = summarize(buckets[b]);
            gaps[b] = extremeGroupGap(buckets[b]);
        }
        const ScoreSummary &grade = summaries.back();
        for (size_t b = 0; b < buckets.size(); ++b) {
            QualityRow row;
            row.subject = rows.columns[k];
            row.gradeRow = b + 1 == buckets.size();
            row.className = row.gradeRow ? analysistexts::gradeRow : classes[qsizetype(b)];
            row.summary = summaries[b];
            if (row.summary.count > 0) {
                if (!row.gradeRow && grade.count > 0 && grade.mean != 0)
                    row.aboveMean = (row.summary.mean - grade.mean) / grade.mean * 100;
                if (full != 0) {
                    // A mean of 90 out of 150 gives a difficulty of 0.6. Top and bottom group
                    // means of 130 and 70 give a discrimination of 60 / 150 = 0.4.
                    row.difficulty = row.summary.mean / full;
                    row.discrimination = gaps[b] / full;
                }
            }
            report.rows.append(std::move(row));
        }
    }
    return report;
}

QStringList qualityHeader()
{
    return {QStringLiteral("学科"),   QStringLiteral("班级"),   QStringLiteral("人数"),
            QStringLiteral("平均分"), QStringLiteral("标准差"), QStringLiteral("中位数"),
            QStringLiteral("最高分"), QStringLiteral("最低分"), QStringLiteral("超均率"),
            QStringLiteral("难度"),   QStringLiteral("区分度")};
}

CellTable qualityTable(const QualityReport &report)
{
    CellTable table(qualityHeader());
    for (const QualityRow &row : report.rows) {
        const ScoreSummary &s = row.summary;
        QList<Cell> cells{row.subject, row.className, countCell(s.count)};
        // A group without scores shows its count of 0 and leaves the figure cells empty instead of
        // the zeros summarize returns.
        if (s.count > 0)
            cells << figureCell(s.mean) << figureCell(s.deviation) << figureCell(s.median)
                  << figureCell(s.maximum) << figureCell(s.minimum);
        else
            cells << Cell() << Cell() << Cell() << Cell() << Cell();
        cells << (row.aboveMean ? percentCell(*row.aboveMean) : Cell())
              << (row.difficulty ? figureCell(*row.difficulty) : Cell())
              << (row.discrimination ? figureCell(*row.discrimination) : Cell());
        table.appendRow(std::move(cells));
    }
    return table;
}

} // namespace marqivo
