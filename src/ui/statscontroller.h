// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics and chart pages of the main window: builds the selection from the tree and the
// exam selector, runs the page's pipeline of the core and shows its grid, chart and notices.
#pragma once

#include "ops/pages.h"

#include <QObject>
#include <QStringList>

namespace marqivo::ui {

class MainWindow;
class BarChartBoard;
class PieBoard;
class RankCanvas;

class StatsController : public QObject
{
    Q_OBJECT
public:
    explicit StatsController(MainWindow &window);

    // After every full load: keeps the grade's lists and sets the header rows of the four
    // statistics grids from SubjectList.
    void gradeLoaded(const marqivo::GradeLists &lists);
    // Toolbar button 4 on the three-rate and the averages page.
    void threeRates();
    void averages();
    // After every refresh: the score bands on page 5, the extreme values on page 6.
    void afterRefresh();
    // An item of the subject selector was chosen: the bar chart on page 3.
    void subjectChosen(int index);
    // A tree node was selected (after the refresh): the rank chart on page 4.
    void nodeSelected();
    void pageShown(int page);

    void scoreBands();
    void extremeValues();
    void barChart(const QString &item);
    void rankChart();

    BarChartBoard *barBoard();
    PieBoard *pieBoard();
    RankCanvas *rankCanvas();

signals:
    // Sent (and answered at once) before a statistic reads the saved scores, so that unsaved
    // edits are settled first; the answer clears *ready when the user stays with the edits.
    void savedScoresNeeded(bool *ready);

private:
    // The grade as the last full load read it.
    Grade grade() const;
    void showPage(int page, const PageOutcome &outcome);
    void givePiesRoom();

    MainWindow &m_window;
    GradeLists m_lists;
    BarChartBoard *m_bars = nullptr;
    PieBoard *m_pies = nullptr;
    RankCanvas *m_canvas = nullptr;
};

} // namespace marqivo::ui
