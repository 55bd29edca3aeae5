// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics and chart pages of the main window: builds the selection from the tree and the
// exam selector, runs the page's pipeline of the core and shows its grid, chart and notices.
#pragma once

#include "ops/pages.h"

#include <QObject>

class QComboBox;
class QWidget;
#include <QStringList>

namespace marqivo::ui {

class GradeWindow;
class BarChartBoard;
class PieBoard;
class RankCanvas;

class StatsController : public QObject
{
    Q_OBJECT
public:
    // The window's chart areas (empty containers with a QVBoxLayout that the statistics fill) and
    // the charts' subject selector.
    struct Areas
    {
        QWidget *bars = nullptr;     // the bar chart of page 3
        QWidget *rankLine = nullptr; // the rank-line canvas of page 4
        QWidget *pies = nullptr;     // the pie charts under the grid of page 5
        QComboBox *subjects = nullptr;
    };

    // Follows the page events: the full loads, the refreshes and the tree's nodes.
    StatsController(GradeWindow &window, const Areas &areas);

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

private:
    // The grade as the last full load read it.
    Grade grade() const;
    void showPage(int page, const PageOutcome &outcome);
    void givePiesRoom();

    GradeWindow &m_window;
    Areas m_areas;
    GradeLists m_lists;
    BarChartBoard *m_bars = nullptr;
    PieBoard *m_pies = nullptr;
    RankCanvas *m_canvas = nullptr;
};

} // namespace marqivo::ui
