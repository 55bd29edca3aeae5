// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/zscores.h"

#include "data/scorelayout.h"
#include "stats/analysiscommon.h"
#include "stats/descriptive.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace marqivo {

QStringList zScoreSubjects(const QStringList &subjectList)
{
    QStringList out;
    // Only the two total columns are removed, and the remaining subjects keep their order.
    for (const QString &s : subjectList)
        if (s != layout::totalColumn && s != layout::mainTotalColumn) out.append(s);
    return out;
}

ZScoreReport computeZScores(const ExamRowSet &rows, const QString &className)
{
    ZScoreReport report;
    report.subjects = rows.columns;
    const int n = rows.rowCount();
    const int m = rows.columnCount();
    for (int k = 0; k < m; ++k) {
        std::vector<double> values;
        values.reserve(size_t(n));
        // Only numeric values enter the mean and the deviation, so a missing score does not pull
        // the mean toward 0. A subject with no scores gets a mean of 0.
        for (int r = 0; r < n; ++r)
            if (hasNumber(rows.value(r, k))) values.push_back(rows.value(r, k));
        const double mean =
            values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
        report.means.push_back(mean);
        report.deviations.push_back(populationDeviation(values, mean));
    }

    std::vector<ZScoreRow> all(static_cast<size_t>(n));
    std::vector<double> totals; // of the students with a total, for the ranks
    std::vector<int> ranked;    // their row numbers
    for (int r = 0; r < n; ++r) {
        ZScoreRow &row = all[size_t(r)];
        row.className = rows.classes[r];
        row.number = rows.numbers[r];
        row.name = rows.names[r];
        row.z.assign(size_t(m), std::numeric_limits<double>::quiet_NaN());
        double sum = 0;
        bool any = false;
        for (int k = 0; k < m; ++k) {
            const double v = rows.value(r, k);
            if (!hasNumber(v)) continue;
            const double sd = report.deviations[size_t(k)];
            // A subject whose deviation is 0, as when every score is equal, gives each score a Z
            // of 0. Otherwise a mean of 70, a deviation of 10 and a score of 85 give 1.5.
            const double z = sd > 0 ? (v - report.means[size_t(k)]) / sd : 0.0;
            row.z[size_t(k)] = z;
            sum += z;
            any = true;
        }
        // Only students with at least one score get a total and a rank. totals and ranked stay
        // parallel, so ranks[i] belongs to row ranked[i].
        if (any) {
            row.total = sum;
            totals.push_back(sum);
            ranked.push_back(r);
        }
    }
    const std::vector<int> ranks = competitionRanks(totals);
    for (size_t i = 0; i < ranked.size(); ++i)
        all[size_t(ranked[i])].rank = ranks[i];

    // The class filter comes after the ranking, so the ranks shown for one class are still grade
    // ranks.
    std::vector<int> order;
    for (int r = 0; r < n; ++r)
        if (className.isEmpty() || rows.classes[r] == className) order.push_back(r);
    // By rank, equal ranks in the order of the rows; students without any score at the end.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto &ra = all[size_t(a)].rank, &rb = all[size_t(b)].rank;
        // A ranked row sorts before an unranked one. Two unranked rows compare as equal and keep
        // their row order.
        if (ra.has_value() != rb.has_value()) return ra.has_value();
        return ra && *ra < *rb;
    });
    report.rows.reserve(qsizetype(order.size()));
    // Each row index occurs once in order, so each entry of all is moved out exactly once.
    for (int r : order)
        report.rows.append(std::move(all[size_t(r)]));
    return report;
}

QStringList zScoreHeader(const QStringList &subjects)
{
    QStringList header{QStringLiteral("班级"), QStringLiteral("学号"), QStringLiteral("姓名")};
    for (const QString &s : subjects)
        header << s + QStringLiteral("Z");
    header << QStringLiteral("Z合计") << QStringLiteral("标准分名次");
    return header;
}

CellTable zScoreTable(const ZScoreReport &report)
{
    CellTable table(zScoreHeader(report.subjects));
    table.rows.reserve(report.rows.size() + 1);
    for (const ZScoreRow &row : report.rows) {
        QList<Cell> cells{row.className, row.number, row.name};
        // Where hasNumber rejects a Z, such as the NaN of a missing score, the cell stays empty.
        for (double z : row.z)
            cells << (hasNumber(z) ? figureCell(z) : Cell());
        cells << (row.total ? figureCell(*row.total) : Cell()) << (row.rank ? countCell(*row.rank) : Cell());
        table.appendRow(std::move(cells));
    }
    return table;
}

} // namespace marqivo
