// SPDX-License-Identifier: GPL-3.0-or-later
// The charts under the grid of the page "学情分析". They only draw what the chart data hands them.
#pragma once

#include "charts/analysischartdata.h"

#include <QWidget>

class QChart;
class QChartView;
class QGridLayout;

namespace marqivo::ui {

// Box plots of 学科质量, one small chart per subject, two to a row (one when a grade's many classes
// need the width).
class BoxPlotBoard : public QWidget
{
    Q_OBJECT
public:
    explicit BoxPlotBoard(QWidget *parent = nullptr);
    void showPlots(const QList<BoxPlotData> &plots);
    QList<QChartView *> views() const { return m_views; }

private:
    QGridLayout *m_layout;
    QList<QChartView *> m_views;
};

// The chart objects, for the board above and the tests.
QChart *boxPlotChart(const BoxPlotData &plot);
// Earlier against later grade rank with the diagonal; rank 1 at the top. The students' dots are
// the series named "学生".
inline const QString studentsSeriesName = QStringLiteral("学生");
QChart *rankScatterChart(const RankScatterData &data);
// The classes' students per rank band, stacked.
QChart *stackedBandChart(const StackedBarData &data);

} // namespace marqivo::ui
