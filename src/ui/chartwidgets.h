// SPDX-License-Identifier: GPL-3.0-or-later
// The chart widgets of the bar-chart page, the score-band page and the trend page. They only
// draw what the chart data hands them.
#pragma once

#include "charts/barchartdata.h"
#include "charts/rankchart.h"
#include "stats/scorebands.h"

#include <QWidget>
#include <array>

class QChartView;

namespace marqivo::ui {

// One chart over the whole page, or up to twelve small ones in the slots of the combined view.
class BarChartBoard : public QWidget
{
    Q_OBJECT
public:
    explicit BarChartBoard(QWidget *parent = nullptr);

    // Removes the small charts of an earlier combined view.
    void showSingle(const BarSeries &series);
    void showCombined(const QList<BarSeries> &charts);

    QChartView *singleView() const { return m_single; }
    QChartView *slotView(int position) const; // 1-based; nullptr when the slot is empty
    int slotCount() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void clearSlots();
    void placeSlots();

    QChartView *m_single = nullptr;
    std::array<QChartView *, barSlotCount> m_slots{};
};

// The pie charts of the score bands, one per subject in its slot.
class PieBoard : public QWidget
{
    Q_OBJECT
public:
    explicit PieBoard(QWidget *parent = nullptr);

    // The template's place and size: every slot is laid out from it.
    static QRect templateRect();

    void showPies(const ScoreBandReport &report);
    QChartView *slotView(int position) const; // 1-based
    int slotCount() const;

private:
    std::array<QChartView *, pieSlotCount> m_slots{};
};

// The canvas of the rank line chart: keeps the last chart and paints it at the current size.
class RankCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit RankCanvas(QWidget *parent = nullptr);

    void setChart(const RankChartModel &model);
    const RankChartModel &chart() const { return m_model; }
    bool hasChart() const { return m_hasChart; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RankChartModel m_model;
    bool m_hasChart = false;
};

} // namespace marqivo::ui
