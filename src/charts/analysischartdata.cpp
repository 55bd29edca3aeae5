// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/analysischartdata.h"

#include "charts/barchartdata.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace marqivo {

// It is all or nothing: "初一.1班" and "初一.2班" give "1" and "2", but "初一.1班" beside "高一.1班" gives "1"
// twice, so the whole list comes back unchanged, as it does when any one name has no short label.
QStringList compactClassLabels(const QStringList &classes)
{
    QStringList labels;
    QSet<QString> seen;
    for (const QString &c : classes) {
        const QString label = shortClassLabel(c);
        if (label.isEmpty() || seen.contains(label)) return classes;
        seen.insert(label);
        labels << label;
    }
    return labels;
}

QList<BoxPlotData> qualityBoxPlots(const QualityReport &report)
{
    QList<BoxPlotData> plots;
    for (const QualityRow &row : report.rows) {
        // A new plot starts whenever the subject differs from the last plot's, so a subject's rows
        // must be adjacent or the subject gets a second plot.
        if (plots.isEmpty() || plots.last().title != row.subject) plots.append({row.subject, {}, {}, 0, 0});
        // A row with no scores still opens its subject's plot but adds no box and does not move
        // the axis.
        if (row.summary.count == 0) continue;
        BoxPlotData &plot = plots.last();
        // The first box sets low and high, so the zeros the plot started with never become the
        // axis bounds.
        if (plot.boxes.isEmpty()) {
            plot.low = row.summary.minimum;
            plot.high = row.summary.maximum;
        }
        plot.low = std::min(plot.low, row.summary.minimum);
        plot.high = std::max(plot.high, row.summary.maximum);
        plot.labels.append(row.className);
        plot.boxes.append(row.summary);
    }
    // A grade's classes side by side: "初一.10班" does not fit under its box, "10" does.
    for (BoxPlotData &plot : plots) {
        const QStringList classes = plot.labels.mid(0, plot.labels.size() - 1);
        // Only when the last box is the grade's row, the last of report.groups, are the boxes
        // before it shortened; the grade's own label stays whole.
        if (!classes.isEmpty() && plot.labels.last() == report.groups.last())
            plot.labels = compactClassLabels(classes) << plot.labels.last();
    }
    // Room above and below the boxes, on whole numbers.
    for (BoxPlotData &plot : plots) {
        // The padding is 5% of the range but never less than 1: low 42 and high 148 give a pad of
        // 5.3, so the axis runs from 36 to 154, and low never goes below 0.
        const double pad = std::max(1.0, (plot.high - plot.low) * 0.05);
        plot.low = std::floor(std::max(0.0, plot.low - pad));
        plot.high = std::ceil(plot.high + pad);
    }
    return plots;
}

RankScatterData progressScatter(const ProgressReport &report)
{
    RankScatterData data;
    // A single student's report names the axes 前次 and 本次 and labels each point with its pair of
    // exams, while any other report uses the exam names and labels points with the students.
    const QString from = report.student ? QStringLiteral("前次") : report.fromExam;
    const QString to = report.student ? QStringLiteral("本次") : report.toExam;
    data.title = QStringLiteral("%1名次对比(对角线以上为进步)").arg(report.scoreHeading);
    data.xTitle = from + QStringLiteral("年级名次");
    data.yTitle = to + QStringLiteral("年级名次");
    for (const ProgressRow &row : report.rows) {
        // A row that lacks either rank gets no point, and extent grows from 1 to the largest rank
        // that is plotted.
        if (!row.fromRank || !row.toRank) continue;
        data.points.append(QPointF(*row.fromRank, *row.toRank));
        data.names.append(report.student ? row.fromExam + QStringLiteral("→") + row.toExam : row.name);
        data.extent = std::max({data.extent, *row.fromRank, *row.toRank});
    }
    return data;
}

StackedBarData rankBandBars(const RankBandReport &report)
{
    StackedBarData data;
    data.title = QStringLiteral("各班名次段人数");
    data.sets = bandSliceNames(report.bands);
    data.values = QList<QList<int>>(report.bands.size());
    for (const RankBandRow &row : report.rows) {
        // The last row is found by its address and left out, so a grade's row never becomes a bar.
        if (&row == &report.rows.last()) break; // the grade's row is the sum of the bars
        data.categories.append(row.className);
        const QList<int> slices = bandSlices(row);
        for (qsizetype i = 0; i < slices.size(); ++i)
            data.values[i].append(slices[i]);
    }
    // The classes come out as short labels only when compactClassLabels can shorten every one of
    // them.
    data.categories = compactClassLabels(data.categories);
    return data;
}

} // namespace marqivo
