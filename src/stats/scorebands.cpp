// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/scorebands.h"

#include <cmath>

namespace marqivo {

const std::array<BandInfo, bandCount> &scoreBands()
{
    // The list is built once, on the first call. Its order is the index that bandOf returns: 0 for
    // the full mark, down to 4 for below 40 %.
    static const std::array<BandInfo, bandCount> bands = {{
        {QStringLiteral("100%段"), QStringLiteral("100%段"), QColor(255, 80, 128)},
        {QStringLiteral("80-99%段"), QStringLiteral("80-99%段"), QColor(128, 160, 128)},
        {QStringLiteral("60-79%段"), QStringLiteral("60-79%段"), QColor(128, 0, 0)},
        {QStringLiteral("40-59%段"), QStringLiteral("40-59%段"), QColor(128, 128, 255)},
        {QStringLiteral("40%下段"), QStringLiteral("40%以下段"), QColor(192, 96, 0)},
    }};
    return bands;
}

int bandOf(double x, double k)
{
    // Each comparison allows 1e-7 of slack, so a score on a band's edge up to rounding falls in
    // the higher band. With k = 150, x = 120 gives band 1 and x = 119.9 gives band 2.
    constexpr double e = 1e-7;
    if (std::fabs(x - k) <= e) return 0;
    if (x - k < -e && x - 0.8 * k >= -e) return 1;
    if (x - 0.8 * k < -e && x - 0.6 * k >= -e) return 2;
    if (x - 0.6 * k < -e && x - 0.4 * k >= -e) return 3;
    // Any score below 40 % lands here, negative scores included. With k = 0, a positive score
    // matches no band and returns -1.
    if (x - 0.4 * k < -e) return 4;
    return -1;
}

QList<BandCounts> countBands(const QList<QList<double>> &records, int subjectCount,
                             const QList<double> &fullMarks)
{
    QList<BandCounts> out(subjectCount, BandCounts{});
    for (int i = 0; i < subjectCount; ++i) {
        const double k = i < fullMarks.size() ? fullMarks[i] : 0.0;
        for (const QList<double> &record : records) {
            // A record shorter than the subject list reads as 0 for its missing subjects, which
            // puts it in band 4 when the full mark is positive.
            const int band = bandOf(i < record.size() ? record[i] : 0.0, k);
            if (band >= 0) ++out[i][band];
        }
    }
    return out;
}

CellTable scoreBandHeaderTable(const QStringList &subjects)
{
    QStringList header{QStringLiteral("学科")};
    for (const BandInfo &b : scoreBands())
        header << b.gridHeader;
    header << QStringLiteral("实考") << QStringLiteral("缺考");
    CellTable table(header);
    for (const QString &s : subjects)
        table.appendRow({s});
    return table;
}

CellTable scoreBandTable(const ScoreBandReport &report)
{
    CellTable table = scoreBandHeaderTable({});
    // The first cell carries the caption: the item text followed by the record count.
    table.setCell(0, 0, report.caption());
    for (qsizetype i = 0; i < report.subjects.size(); ++i) {
        QList<Cell> row{report.subjects[i]};
        const BandCounts counts = i < report.counts.size() ? report.counts[i] : BandCounts{};
        for (int c : counts)
            row << qlonglong(c);
        // QList::value gives 0 past the end, so a subject without sat or absent figures shows 0.
        row << qlonglong(report.sat.value(i)) << qlonglong(report.absent.value(i));
        table.appendRow(std::move(row));
    }
    return table;
}

QString pieTitle(const ScoreBandReport &report, const QString &subject)
{
    QStringList words;
    for (const QString &w : {report.selectionWords, report.examWords, subject})
        if (!w.isEmpty()) words << w;
    return words.join(QLatin1Char(' ')) + QLatin1Char('\n') + integerText(report.recordCount) +
           QStringLiteral("人/次");
}

std::optional<QPoint> pieSlot(int i)
{
    if (i < 1 || i > pieSlotCount) return std::nullopt;
    // Positions 1 to 6 fill columns 1 and 2 of rows 0 to 2, and positions 7 to 12 fill columns 0
    // to 2 of rows 3 and 4. Position 8 maps to column 1, row 3.
    if (i <= 2) return QPoint(i, 0);
    if (i <= 4) return QPoint(i - 2, 1);
    if (i <= 6) return QPoint(i - 4, 2);
    if (i <= 9) return QPoint(i - 7, 3);
    return QPoint(i - 10, 4);
}

std::optional<QRect> pieSlotRect(int position, const QRect &t)
{
    const auto slot = pieSlot(position);
    if (!slot) return std::nullopt;
    // Each step adds a 2-pixel gap. For a template at (10, 20) sized 100 × 80, position 8 starts
    // at (112, 266).
    return QRect(t.left() + slot->x() * (t.width() + 2), t.top() + slot->y() * (t.height() + 2), t.width(),
                 t.height());
}

} // namespace marqivo
