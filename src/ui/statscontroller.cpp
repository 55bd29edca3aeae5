// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/statscontroller.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>

#include "ui/chartwidgets.h"
#include "data/config.h"
#include "stats/averages.h"
#include "stats/extremes.h"
#include "stats/scorebands.h"
#include "stats/threerate.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/scoregrid.h"

namespace marqivo::ui {

namespace {

// Texts of the selected tree node and of its parent (empty for the root).
struct NodeTexts
{
    QString item;
    QString parent;
};

NodeTexts nodeTexts(const QTreeWidget *tree)
{
    const QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
    if (!item) return {};
    return {item->text(0), item->parent() ? item->parent()->text(0) : QString()};
}

} // namespace

StatsController::StatsController(MainWindow &window) : QObject(&window), m_window(window) {}

BarChartBoard *StatsController::barBoard()
{
    if (!m_bars && m_window.barChartArea()) {
        m_bars = new BarChartBoard(m_window.barChartArea());
        m_window.barChartArea()->layout()->addWidget(m_bars);
        m_bars->show();
    }
    return m_bars;
}

PieBoard *StatsController::pieBoard()
{
    if (!m_pies && m_window.pieArea()) {
        auto *scroll = new QScrollArea(m_window.pieArea());
        scroll->setFrameShape(QFrame::NoFrame);
        m_pies = new PieBoard;
        scroll->setWidget(m_pies);
        m_window.pieArea()->layout()->addWidget(scroll);
        scroll->show();
    }
    return m_pies;
}

RankCanvas *StatsController::rankCanvas()
{
    if (!m_canvas && m_window.rankLineArea()) {
        m_canvas = new RankCanvas(m_window.rankLineArea());
        m_window.rankLineArea()->layout()->addWidget(m_canvas);
        m_canvas->show();
    }
    return m_canvas;
}

void StatsController::setupHeaders()
{
    const QStringList &subjects = m_window.browse().lists().subjectList;
    m_window.grid(MainWindow::ThreeRatePage)->setTable(CellTable(threeRateHeader(subjects)));
    m_window.grid(MainWindow::AveragePage)->setTable(CellTable(averageHeader(subjects)));
    m_window.grid(MainWindow::BandPage)->setTable(scoreBandHeaderTable(subjects));
    m_window.grid(MainWindow::ExtremePage)->setTable(CellTable(extremeHeader(subjects)));
}

void StatsController::threeRates()
{
    const Session &session = m_window.session();
    const GradeLists &lists = m_window.browse().lists();
    ScoreGrid *grid = m_window.grid(MainWindow::ThreeRatePage);
    grid->setTable(CellTable(threeRateHeader(lists.subjectList)));
    ThreeRateInput in;
    in.classList = lists.classList;
    in.classSizes = lists.classSizes;
    in.subjectList = lists.subjectList;
    in.examCount = m_window.examSelector()->count();
    in.exam = chosenExam(m_window.examSelectorText(), m_window.currentExam());
    if (!in.classList.isEmpty())
        in.fullMarks = loadFullMarkTableTruncated(session.programDirectory, session.databaseFileName,
                                                  int(in.subjectList.size()));
    const ThreeRateOutcome out = runThreeRates(m_window.store(), in);
    m_window.notify(out.notices);
    if (out.done) grid->setTable(out.table);
}

void StatsController::averages()
{
    const Session &session = m_window.session();
    const GradeLists &lists = m_window.browse().lists();
    ScoreGrid *grid = m_window.grid(MainWindow::AveragePage);
    grid->setTable(CellTable(averageHeader(lists.subjectList)));
    AverageInput in;
    in.subjectList = lists.subjectList;
    in.exam = chosenExam(m_window.examSelectorText(), m_window.currentExam());
    in.classList = lists.classList;
    in.classSizes = lists.classSizes;
    const AverageOutcome out = runAverages(m_window.store(), in);
    m_window.notify(out.notices);
    if (out.done) grid->setTable(out.table);
}

void StatsController::afterRefresh()
{
    switch (m_window.currentPage()) {
    case MainWindow::BandPage:
        scoreBands();
        break;
    case MainWindow::ExtremePage:
        extremeValues();
        break;
    default:
        break;
    }
}

void StatsController::scoreBands()
{
    const Session &session = m_window.session();
    const GradeLists &lists = m_window.browse().lists();
    const NodeTexts node = nodeTexts(m_window.tree());
    const BandSelection selection{node.item, node.parent, m_window.currentExam()};
    QList<double> fullMarks;
    if (!lists.classList.isEmpty())
        fullMarks =
            loadFullMarkTable(session.programDirectory, session.databaseFileName, int(lists.subjectList.size()));
    const ScoreBandOutcome out = runScoreBands(!lists.classList.isEmpty(), selection,
                                               m_window.scoreGrid()->table(), lists.subjectList, fullMarks);
    m_window.notify(out.notices);
    if (!out.done) return;
    ScoreGrid *grid = m_window.grid(MainWindow::BandPage);
    grid->setTable(scoreBandTable(out.report));
    if (PieBoard *pies = pieBoard()) pies->showPies(out.report);
    // The pies share the page with the grid; when they have less than a third of it the grid
    // keeps the height of its rows (at most half) and the pies get the rest.
    if (auto *split = qobject_cast<QSplitter *>(m_window.pieArea()->parentWidget())) {
        const QList<int> sizes = split->sizes();
        const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
        if (sizes.size() == 2 && sizes[1] < total / 3) {
            const int rows =
                grid->horizontalHeader()->height() + grid->gridRowCount() * grid->uniformRowHeight() + 8;
            const int gridHeight = std::min(rows, total / 2);
            split->setSizes({gridHeight, total - gridHeight});
        }
    }
}

void StatsController::extremeValues()
{
    const Session &session = m_window.session();
    const GradeLists &lists = m_window.browse().lists();
    const Selection selection = m_window.currentSelection();
    ExtremeInput in;
    in.level = selection.level;
    in.className = selection.className;
    in.student = selection.student;
    in.exam = chosenExam(m_window.examSelectorText(), m_window.currentExam());
    in.examCount = m_window.examSelector()->count();
    in.subjectList = lists.subjectList;
    const ExtremeOutcome out = runExtremes(m_window.store(), !lists.classList.isEmpty(), in);
    m_window.notify(out.notices);
    if (out.done) m_window.grid(MainWindow::ExtremePage)->setTable(out.table);
}

void StatsController::subjectChosen(int index)
{
    if (m_window.currentPage() != MainWindow::BarChartPage || index < 0) return;
    barChart(m_window.subjectSelector()->itemText(index));
}

void StatsController::barChart(const QString &item)
{
    const Session &session = m_window.session();
    const GradeLists &lists = m_window.browse().lists();
    const BarChartOutcome out = runBarChart(m_window.store(), !lists.classList.isEmpty(), item,
                                            m_window.currentExam(), lists.subjectList);
    m_window.notify(out.notices);
    BarChartBoard *board = barBoard();
    if (!out.done || !board) return;
    if (out.combined)
        board->showCombined(out.charts);
    else if (!out.charts.isEmpty())
        board->showSingle(out.charts.first());
}

void StatsController::nodeSelected()
{
    if (m_window.currentPage() == MainWindow::RankLinePage) rankChart();
}

void StatsController::rankChart()
{
    const Session &session = m_window.session();
    const GradeLists &lists = m_window.browse().lists();
    const NodeTexts node = nodeTexts(m_window.tree());
    const QComboBox *subjects = m_window.subjectSelector();
    RankChartInput in;
    in.student = node.item;
    in.className = node.parent;
    in.subject = subjects->currentIndex() >= 0 ? subjects->currentText() : QString();
    in.subjectList = lists.subjectList;
    in.rowCount = m_window.store().rowCount().valueOr(0);
    in.examCount = m_window.examSelector()->count();
    const RankChartOutcome out = runRankChart(m_window.store(), !lists.classList.isEmpty(), in);
    m_window.notify(out.notices);
    if (out.done)
        if (RankCanvas *canvas = rankCanvas()) canvas->setChart(out.model);
}

void StatsController::pageShown(int page)
{
    // The chart widgets exist from the first visit of their page on.
    if (page == MainWindow::BarChartPage)
        barBoard();
    else if (page == MainWindow::RankLinePage)
        rankCanvas();
    else if (page == MainWindow::BandPage)
        pieBoard();
}

} // namespace marqivo::ui
