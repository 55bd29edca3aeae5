// SPDX-License-Identifier: GPL-3.0-or-later
// The student rank line chart: one point per exam in storage order, the ranks read as they are
// (1, 2, 3 …) on an axis that runs downwards, so that rank 1 is at the top. The chart is kept as
// a model and painted on any QPainter, so the canvas repaints it at any time and tests render it
// into an image.
#pragma once

#include "data/statsqueries.h"
#include "stats/statsoutcome.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QPainter;

namespace marqivo {

struct RankLine
{
    QString name;     // subject (or 班名) the line belongs to
    QList<int> ranks; // one per label; 0 where the exam has no rank for it
    QColor colour;
};

// Colours of up to 14 lines that stay apart on white paper and on screen. The subjects that
// schools share keep their colour from grade to grade; others take the first colour no line of
// the chart has yet.
const QList<QColor> &rankPalette();
QList<QColor> rankColours(const QStringList &lineNames);

struct RankChartModel
{
    QString title;
    QStringList labels; // exam names in storage order
    int depth = 1;      // the lowest rank the axis shows at its foot
    QList<RankLine> lines;
    bool legend = false; // the combined view: a legend names every line
    QString hint;        // written in the empty plot when there is nothing to draw yet
    bool axes() const { return !labels.isEmpty(); }
};

// The rank column of a subject item: 班名 itself, or for a subject of the grade the rank column
// that follows it (语文 → 语名, 总分 → 总名). Empty for anything else.
QString rankColumnFor(const QString &subject, const QStringList &subjectList);

// The rank columns the chart reads for a subject item: for "综合" the rank column of every
// subject and 班名; otherwise rankColumnFor(), nothing when there is none.
QStringList rankChartColumns(const QString &subject, const QStringList &subjectList);
// The chart of a student's rows (exam and the rank columns' values in storage order); the axis
// reaches down to `depth` (80 for the class rank alone), further when a rank lies deeper.
// `title` as the canvas writes it.
RankChartModel rankChartModel(const QString &title, const QString &subject, const QStringList &subjectList,
                              int depth, const QList<StudentRankRow> &rows);

// The ranks written beside the axis: 1 at the top, then every step down to the depth.
QList<int> rankAxisTicks(int depth, int plotHeight);

// Where things go on a canvas of the given size: the title over the plot, the axis texts left of
// it, the exam names under it (wrapped to their column, never past the canvas) and the legend to
// its right.
struct RankLayout
{
    QRectF title;
    QRectF plot;
    QRectF legend;            // empty without a legend
    QList<QRectF> labelBoxes; // one per exam name
    QList<int> ticks;
};
RankLayout rankLayout(const RankChartModel &model, const QSize &canvas);

// The point of label k (1-based) for a rank on a canvas of the given size.
QPointF rankPoint(const RankChartModel &model, const QSize &canvas, int k, int rank);
// Clears the canvas and draws the title, axes, lines, point labels and legend.
void paintRankChart(QPainter &painter, const RankChartModel &model, const QSize &canvas);

} // namespace marqivo
