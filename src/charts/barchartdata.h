// SPDX-License-Identifier: GPL-3.0-or-later
// The class bar chart: class averages of one subject in one exam, best class first, as one chart
// or (for "综合") one small chart per subject.
#pragma once

#include "data/statsqueries.h"
#include "stats/statsoutcome.h"

#include <QColor>
#include <QRect>

namespace marqivo {

namespace charttexts {
inline const QString classRankItem = QStringLiteral("班名");
inline const QString combinedItem = QStringLiteral("综合");
inline const QString noClassRankBars = QStringLiteral("该项目无法按班名比较,请重新选择科目.");
} // namespace charttexts

struct BarAxis
{
    int maximum = 100;
    int step = 10;
};
// The value axis of a subject in the single or the combined view.
BarAxis barAxis(const QString &subject, bool combined);

// A bar's height, in the single and the combined view alike: the class average as the averages
// page shows it (shownAverage: 108.574 gives 108.57), kept between 0 and 10,000,000.
double barValue(double average);
// The text after the first "." up to the next "班": 初一.3班 gives 3; empty without either.
QString shortClassLabel(const QString &className);
// The class axis's labels, one per class in the order given. The single view shows the class
// names. The small charts of the combined view show short labels: the text between "." and "班"
// (初一.3班 gives 3); a name without one drops its ending "班", a bracketed number stands for
// itself and the beginning that every such name shares goes (1班 gives 1, 高三(1)班 1, 国际部A班
// A). A short label that would be empty or read like another class's keeps the whole name.
QStringList classLabels(const QStringList &classNames, bool combined);

struct BarSeries
{
    QString title; // exam + subject
    QString subject;
    bool combined = false;
    BarAxis axis;
    QColor colour; // blue for the single chart, grey for the small ones
    QStringList labels;
    QList<double> values; // barValue of each class's average
};
inline const QColor barBackground(192, 192, 192);
inline const QColor barTitleColour(255, 0, 0);
inline const QColor barLabelColour(0, 0, 255);
inline constexpr int maxBarCategories = 100;

BarSeries barSeries(const QString &exam, const QString &subject, bool combined,
                    const QList<ClassAverages> &averages);

// Small chart j (from 1) of the combined view on a page of the given size, the template at
// (left, top): template W = (width − 4) / 3, H = (height − 5) / 4; the chart is W wide and
// (height − 15) / 4 high at (left + u(W + 1), top + v(H − 1)). nullopt past slot 12.
inline constexpr int barSlotCount = 12;
std::optional<QRect> combinedBarRect(int position, const QSize &page, const QPoint &templateTopLeft = {});

} // namespace marqivo
