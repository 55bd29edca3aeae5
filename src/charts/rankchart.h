// SPDX-License-Identifier: GPL-3.0-or-later
// The student rank line chart: one point per exam in storage order, ranks plotted negated so
// that rank 1 is at the top. The chart is kept as a model and painted on any QPainter, so the
// canvas repaints it at any time and tests render it into an image.
#pragma once

#include "data/statsqueries.h"
#include "stats/statsoutcome.h"

#include <QColor>
#include <QPointF>
#include <QSize>

class QPainter;

namespace marqivo {

// The value axis: R = maximum − minimum written as t; the tick count is t's first digit when it
// is 5 or more, else its first two digits (all of t when it has one), halved above 25; the step
// is R / count truncated.
struct RankTicks
{
    double range = 0;
    QString rangeText;
    int count = 0;
    int step = 0; // 0 when there are no ticks
};
RankTicks rankTicks(double maximum, double minimum);
// Left edge of the plot: 17 pixels per character of t, 12 when R is above 1000.
int rankAxisLeft(const RankTicks &ticks);

struct RankLine
{
    QString name;      // subject (or 班名) the line belongs to
    QList<int> values; // negated ranks, one per label
    QColor colour;
};

struct RankLegendRow
{
    QString subject;
    QString text;
    QColor colour;
    int y = 0;
};
// The thirteen legend rows of the combined view, always all written.
const QList<RankLegendRow> &rankLegend();

struct RankChartModel
{
    QString title;
    QStringList labels; // exam names in storage order
    double maximum = 0;
    double minimum = 0;
    QList<RankLine> lines;
    bool legend = false; // the combined view
    bool axes() const { return !labels.isEmpty(); }
};

// The rank column of a subject item: 班名 itself, or for a subject of the grade the rank column
// that follows it (语文 → 语名, 总分 → 总名). Empty for anything else.
QString rankColumnFor(const QString &subject, const QStringList &subjectList);

// The rank columns the chart reads for a subject item: for "综合" the rank column of every
// subject and 班名; otherwise rankColumnFor(), nothing when there is none.
QStringList rankChartColumns(const QString &subject, const QStringList &subjectList);
// The chart of a student's rows (exam and the rank columns' values in storage order) on a value
// axis from −depth (−80 for the class rank alone) to 0; `title` as the canvas writes it.
RankChartModel rankChartModel(const QString &title, const QString &subject, const QStringList &subjectList,
                              int depth, const QList<StudentRankRow> &rows);

// The point of label k (1-based) for value v on a canvas of the given size, before truncation.
QPointF rankPoint(const RankChartModel &model, const QSize &canvas, int k, double value);
// Clears the canvas and draws the title, axes, lines, point labels and legend.
void paintRankChart(QPainter &painter, const RankChartModel &model, const QSize &canvas);

} // namespace marqivo
