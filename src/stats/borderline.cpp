// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/borderline.h"

#include "stats/analysiscommon.h"

#include <algorithm>

namespace marqivo {

Result<BorderlineReport> computeBorderline(const ExamRowSet &rows, const QStringList &classList,
                                           const BorderlineLine &line, double margin)
{
    BorderlineReport report;
    report.margin = margin;
    std::vector<int> scored;
    // Only rows with a score in column 0 count, both for the top-N line and the band; unscored
    // rows never appear.
    for (int r = 0; r < rows.rowCount(); ++r)
        if (hasNumber(rows.value(r, 0))) scored.push_back(r);
    if (line.top) {
        const int n = *line.top;
        // A top count beyond the scored rows fails, and the reason gives the number of scored
        // rows.
        if (n < 1 || n > int(scored.size())) return fail(analysistexts::topTooLarge.arg(scored.size()));
        std::vector<double> scores;
        scores.reserve(scored.size());
        for (int r : scored)
            scores.push_back(rows.value(r, 0));
        std::nth_element(scores.begin(), scores.begin() + (n - 1), scores.end(), std::greater<double>());
        report.line = scores[size_t(n - 1)];
    } else {
        // With neither top nor score given, the line is 0.
        report.line = line.score.value_or(0);
    }

    // Half-open band; a score within 1e-7 of an edge counts as on it.
    const double low = report.line - margin;
    const double high = report.line + margin;
    for (int r : scored) {
        const double v = rows.value(r, 0);
        if (v - low < -1e-7 || high - v <= 1e-7) continue;
        BorderlineRow row;
        row.className = rows.classes[r];
        row.number = rows.numbers[r];
        row.name = rows.names[r];
        row.score = v;
        // The stored rank in column 1 is truncated to int; a row without a rank keeps none.
        if (const double rank = rows.value(r, 1); hasNumber(rank)) row.rank = int(rank);
        row.distance = v - report.line;
        report.rows.append(std::move(row));
    }
    // Classes in ClassList order, then unknown classes; the stable sort keeps the rows' order
    // within the same class and distance.
    const QHash<QString, int> classAt = classPositions(orderedClasses(classList, rows.classes));
    std::stable_sort(report.rows.begin(), report.rows.end(),
                     [&](const BorderlineRow &a, const BorderlineRow &b) {
                         // Distances compare exactly, so nearly equal distances are not treated as
                         // ties.
                         if (a.distance != b.distance) return a.distance > b.distance;
                         return classAt.value(a.className) < classAt.value(b.className);
                     });
    return report;
}

QStringList borderlineHeader()
{
    return {QStringLiteral("班级"), QStringLiteral("学号"),     QStringLiteral("姓名"),
            QStringLiteral("分数"), QStringLiteral("年级名次"), QStringLiteral("距线")};
}

CellTable borderlineTable(const BorderlineReport &report)
{
    CellTable table(borderlineHeader());
    for (const BorderlineRow &row : report.rows)
        table.appendRow({row.className, row.number, row.name, figureCell(row.score),
                         row.rank ? countCell(*row.rank) : Cell(), figureCell(row.distance)});
    return table;
}

} // namespace marqivo
