// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/statscontroller.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QSplitter>

#include "stats/averages.h"
#include "stats/extremes.h"
#include "stats/threerate.h"
#include "ui/chartwidgets.h"
#include "ui/gradewindow.h"
#include "ui/pageevents.h"
#include "ui/scoregrid.h"

namespace marqivo::ui {

// The controller is parented to the window's frame. It reacts to grade loads, refreshed selections
// and tree node changes announced by PageEvents.
StatsController::StatsController(GradeWindow &window, const Areas &areas)
    : QObject(window.frame()), m_window(window), m_areas(areas)
{
    PageEvents &events = m_window.pageEvents();
    connect(&events, &PageEvents::gradeLoaded, this, &StatsController::gradeLoaded);
    connect(&events, &PageEvents::selectionRefreshed, this, &StatsController::afterRefresh);
    connect(&events, &PageEvents::nodeChanged, this, &StatsController::nodeSelected);
}

Grade StatsController::grade() const
{
    const Session &session = m_window.session();
    return {session.grade, m_lists};
}

BarChartBoard *StatsController::barBoard()
{
    // The board is created on first request and then reused. It stays null when the window has no
    // bar-chart area. The pie board and the rank canvas follow the same pattern.
    if (!m_bars && m_areas.bars) {
        m_bars = new BarChartBoard(m_areas.bars);
        m_areas.bars->layout()->addWidget(m_bars);
        m_bars->show();
    }
    return m_bars;
}

PieBoard *StatsController::pieBoard()
{
    if (!m_pies && m_areas.pies) {
        // The pie board sits in a scroll area, so pies that do not fit can be scrolled. After
        // setWidget the scroll area owns m_pies.
        auto *scroll = new QScrollArea(m_areas.pies);
        scroll->setFrameShape(QFrame::NoFrame);
        m_pies = new PieBoard;
        scroll->setWidget(m_pies);
        m_areas.pies->layout()->addWidget(scroll);
        scroll->show();
    }
    return m_pies;
}

RankCanvas *StatsController::rankCanvas()
{
    if (!m_canvas && m_areas.rankLine) {
        m_canvas = new RankCanvas(m_areas.rankLine);
        m_areas.rankLine->layout()->addWidget(m_canvas);
        m_canvas->show();
    }
    return m_canvas;
}

// Keeps the new lists and resets the four statistics grids to header-only tables for the grade's
// subjects, clearing results from the previous grade.
void StatsController::gradeLoaded(const GradeLists &lists)
{
    m_lists = lists;
    const QStringList &subjects = m_lists.subjectList;
    m_window.grid(GradeWindow::ThreeRatePage)->setTable(CellTable(threeRateHeader(subjects)));
    m_window.grid(GradeWindow::AveragePage)->setTable(CellTable(averageHeader(subjects)));
    m_window.grid(GradeWindow::BandPage)->setTable(scoreBandHeaderTable(subjects));
    m_window.grid(GradeWindow::ExtremePage)->setTable(CellTable(extremeHeader(subjects)));
}

// Notices are always shown. The grid is replaced only when the outcome carries a table, so a
// failed run leaves the previous result on screen.
void StatsController::showPage(int page, const PageOutcome &out)
{
    m_window.notify(out.notices);
    if (out.table) m_window.grid(page)->setTable(*out.table);
}

void StatsController::threeRates()
{
    // The statistics read the database as saved: unsaved edits are settled first.
    if (!m_window.pageEvents().settleUnsavedEdits()) return;
    showPage(GradeWindow::ThreeRatePage,
             threeRatePage(m_window.store(), grade(), m_window.currentSelection()));
}

void StatsController::averages()
{
    if (!m_window.pageEvents().settleUnsavedEdits()) return;
    showPage(GradeWindow::AveragePage, averagesPage(m_window.store(), grade(), m_window.currentSelection()));
}

void StatsController::afterRefresh()
{
    // Only the score bands and the extreme values follow a refreshed selection here.
    switch (m_window.currentPage()) {
    case GradeWindow::BandPage:
        scoreBands();
        break;
    case GradeWindow::ExtremePage:
        extremeValues();
        break;
    default:
        break;
    }
}

void StatsController::scoreBands()
{
    const BandsOutcome out = bandsPage(m_window.store(), grade(), m_window.currentSelection());
    showPage(GradeWindow::BandPage, out);
    // The pies and the splitter change only when the bands were computed.
    if (!out.done) return;
    if (PieBoard *pies = pieBoard()) pies->showPies(out.report);
    givePiesRoom();
}

void StatsController::givePiesRoom()
{
    // The pies share the page with the grid; when they have less than a third of it the grid
    // keeps the height of its rows (at most half) and the pies get the rest.
    auto *split = qobject_cast<QSplitter *>(m_areas.pies->parentWidget());
    if (!split) return;
    const QList<int> sizes = split->sizes();
    // total is 0 when there are not exactly two panes; the next line returns in that case.
    // Example: sizes {600,100} give total 700. Since 100 < 233, a 30-pixel header with 10 rows at
    // 24 pixels gives rows = 30+240+8 = 278, and min(278,350) = 278, so the sizes become
    // {278,422}.
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    if (sizes.size() != 2 || sizes[1] >= total / 3) return;
    ScoreGrid *grid = m_window.grid(GradeWindow::BandPage);
    const int rows = grid->horizontalHeader()->height() + grid->gridRowCount() * grid->uniformRowHeight() + 8;
    const int gridHeight = std::min(rows, total / 2);
    split->setSizes({gridHeight, total - gridHeight});
}

void StatsController::extremeValues()
{
    showPage(GradeWindow::ExtremePage, extremesPage(m_window.store(), grade(), m_window.currentSelection()));
}

void StatsController::subjectChosen(int index)
{
    // Index −1 (the box was cleared) is ignored.
    if (index < 0) return;
    if (m_window.currentPage() == GradeWindow::BarChartPage)
        barChart(m_areas.subjects->itemText(index));
    else if (m_window.currentPage() == GradeWindow::RankLinePage)
        rankChart(); // the new subject shows at once, not at the next click in the tree
}

void StatsController::barChart(const QString &item)
{
    if (!m_window.pageEvents().settleUnsavedEdits()) return;
    const BarChartOutcome out = barChartPage(m_window.store(), grade(), m_window.currentSelection(), item);
    m_window.notify(out.notices);
    BarChartBoard *board = barBoard();
    if (!out.done || !board) return;
    // A combined outcome shows every chart. Otherwise only the first chart is shown, and nothing
    // is shown when there are none.
    if (out.combined)
        board->showCombined(out.charts);
    else if (!out.charts.isEmpty())
        board->showSingle(out.charts.first());
}

void StatsController::nodeSelected()
{
    if (m_window.currentPage() == GradeWindow::RankLinePage) rankChart();
}

void StatsController::rankChart()
{
    const QComboBox *subjects = m_areas.subjects;
    // With no current subject, an empty subject text is passed on.
    const QString item = subjects->currentIndex() >= 0 ? subjects->currentText() : QString();
    const RankChartOutcome out = rankChartPage(m_window.store(), grade(), m_window.currentSelection(), item);
    m_window.notify(out.notices);
    if (out.done)
        if (RankCanvas *canvas = rankCanvas()) canvas->setChart(out.model);
}

// The chart widgets are created even without a database, but data is computed only while one is
// open.
void StatsController::pageShown(int page)
{
    // The chart widgets exist from the first visit of their page on. The score bands and the
    // extreme values show the current selection as soon as their page is entered, not only
    // after the next click in the tree.
    if (page == GradeWindow::BarChartPage)
        barBoard();
    else if (page == GradeWindow::RankLinePage) {
        rankCanvas();
        if (m_window.databaseOpen()) rankChart();
    } else if (page == GradeWindow::BandPage) {
        pieBoard();
        if (m_window.databaseOpen()) scoreBands();
    } else if (page == GradeWindow::ExtremePage && m_window.databaseOpen())
        extremeValues();
}

} // namespace marqivo::ui
