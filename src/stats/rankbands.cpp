// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/rankbands.h"

#include "stats/analysiscommon.h"

namespace marqivo {

RankBandReport computeRankBands(const ExamRowSet &rows, const QStringList &classList, const QList<int> &bands)
{
    RankBandReport report;
    const int grade = rows.rowCount();
    // Only the bands no larger than the number of records are kept, in their given order. With 120
    // records the default bands become 10, 50 and 100.
    for (int n : bands)
        if (n <= grade) report.bands.append(n);
    const QStringList classes = orderedClasses(classList, rows.classes);
    const QHash<QString, int> at = classPositions(classes);
    const qsizetype b = report.bands.size();
    for (const QString &c : classes)
        report.rows.append({c, 0, QList<int>(b, 0)});
    report.rows.append({analysistexts::gradeRow, 0, QList<int>(b, 0)});
    // The reference is taken after the last append, so the list no longer grows and this reference
    // to the grade row stays valid through the loop.
    RankBandRow &total = report.rows.last();
    for (int r = 0; r < grade; ++r) {
        RankBandRow &row = report.rows[at.value(rows.classes[r])];
        ++row.students;
        ++total.students;
        const double rank = rows.value(r, 0);
        // A record without a numeric rank still counts toward its class size, but it falls in no
        // band.
        if (!hasNumber(rank)) continue;
        // The counts are cumulative: a rank of 7 with bands 10 and 50 adds to both, which is why
        // bandSlices takes differences.
        for (qsizetype i = 0; i < b; ++i)
            if (rank <= report.bands[i]) {
                ++row.counts[i];
                ++total.counts[i];
            }
    }
    return report;
}

QList<int> bandSlices(const RankBandRow &row)
{
    QList<int> out;
    int before = 0;
    for (int c : row.counts) {
        // Cumulative counts 3, 8, 12 become slices 3, 5, 4.
        out.append(c - before);
        before = c;
    }
    return out;
}

QStringList bandSliceNames(const QList<int> &bands)
{
    QStringList out;
    int before = 0;
    for (int n : bands) {
        out << (before == 0 ? QStringLiteral("前%1名").arg(n)
                            : QStringLiteral("%1-%2名").arg(before + 1).arg(n));
        before = n;
    }
    return out;
}

QStringList rankBandHeader(const QList<int> &bands)
{
    QStringList header{QStringLiteral("班级"), QStringLiteral("人数")};
    for (int n : bands)
        header << QStringLiteral("前%1名").arg(n) << QStringLiteral("前%1名占比").arg(n);
    return header;
}

CellTable rankBandTable(const RankBandReport &report)
{
    CellTable table(rankBandHeader(report.bands));
    for (const RankBandRow &row : report.rows) {
        // A row with no students leaves its share cells empty rather than dividing by zero; 5 of
        // 40 gives 12.5.
        QList<Cell> cells{row.className, countCell(row.students)};
        for (int c : row.counts)
            cells << countCell(c) << (row.students > 0 ? percentCell(100.0 * c / row.students) : Cell());
        table.appendRow(std::move(cells));
    }
    return table;
}

} // namespace marqivo
