// SPDX-License-Identifier: GPL-3.0-or-later
// What the charts of the page "学情分析" draw, from the views' reports: a box plot per subject
// (学科质量), the earlier against the later grade rank (进退步) and the classes' students per rank
// band, stacked (名次段).
#pragma once

#include "stats/progress.h"
#include "stats/quality.h"
#include "stats/rankbands.h"

#include <QPointF>

namespace marqivo {

// The labels of classes under a chart's boxes or bars: the part between "." and "班" ("初一.10班"
// gives "10") when every class has one and no two agree, else the names as they stand.
QStringList compactClassLabels(const QStringList &classes);

struct BoxPlotData
{
    QString title;             // the subject
    QStringList labels;        // one per box: the classes with scores, then "年级"
    QList<ScoreSummary> boxes; // minimum, quartiles, median, maximum per box
    double low = 0, high = 0;  // the value axis
};
// One plot per subject; a class without a score in that subject gets no box.
QList<BoxPlotData> qualityBoxPlots(const QualityReport &report);

struct RankScatterData
{
    QString title;
    QString xTitle; // the earlier exam's rank
    QString yTitle; // the later exam's rank; drawn with rank 1 at the top, so that points above
                    // the diagonal are students who moved up
    QList<QPointF> points;
    QStringList names; // per point
    int extent = 1;    // both axes run from 1 to this
};
RankScatterData progressScatter(const ProgressReport &report);

struct StackedBarData
{
    QString title;
    QStringList categories;   // the classes
    QStringList sets;         // the bands' slices: "前10名", "11-50名", …
    QList<QList<int>> values; // per set, one value per class
};
StackedBarData rankBandBars(const RankBandReport &report);

} // namespace marqivo
