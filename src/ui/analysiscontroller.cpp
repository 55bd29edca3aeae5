// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/analysiscontroller.h"

#include "stats/analysiscommon.h"
#include "ui/analysispanel.h"
#include "ui/gradewindow.h"
#include "ui/pageevents.h"

#include <QApplication>
#include <QMainWindow>

namespace marqivo::ui {

AnalysisController::AnalysisController(GradeWindow &window, AnalysisPanel &panel)
    : QObject(window.frame()), m_window(window), m_panel(panel)
{
    connect(&panel, &AnalysisPanel::runRequested, this, [this] { run(); });
    connect(&panel, &AnalysisPanel::viewChosen, this, [this] { follow(); });
    panel.setFullMarkSource([this](const QString &subject) { return rateFullMark(grade(), subject); });
    PageEvents &events = m_window.pageEvents();
    connect(&events, &PageEvents::gradeLoaded, this, &AnalysisController::gradeLoaded);
    connect(&events, &PageEvents::selectionRefreshed, this, &AnalysisController::selectionChanged);
}

Grade AnalysisController::grade() const
{
    const Session &session = m_window.session();
    return {session.grade, m_lists};
}

void AnalysisController::run(bool quietWithoutExam)
{
    if (m_window.currentPage() != GradeWindow::AnalysisPage || !m_window.databaseOpen()) return;
    // The views read the database as saved: unsaved edits are settled first, as on navigation.
    if (!m_window.pageEvents().settleUnsavedEdits()) return; // 取消: the edits stay and nothing is computed
    const auto options = m_panel.options();
    if (!options) {
        m_window.notify(Notice::info(options.error(), analysistexts::noticeTitle));
        return;
    }
    ScoreStore &store = m_window.store();
    const Grade g = grade();
    const Selection selection = m_window.currentSelection();
    m_shownView = m_panel.view();
    m_outputSubject = analysisTitleSubject(m_shownView, selection, *options);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AnalysisOutcome outcome = analysisPage(store, g, m_shownView, selection, *options);
    m_panel.showOutcome(outcome);
    const Notices &notices = outcome.notices;
    const bool noExamChosen = outcome.noExamChosen;
    QApplication::restoreOverrideCursor();
    // Coming to the page, choosing a view or a tree node before an exam is chosen is no mistake:
    // the grid shows its header and nothing is said. The button says what is missing.
    if (quietWithoutExam && noExamChosen && notices.size() == 1) return;
    m_window.notify(notices);
}

void AnalysisController::follow()
{
    run(true);
}

void AnalysisController::gradeLoaded(const GradeLists &lists)
{
    m_lists = lists;
    m_panel.setLists(lists.examList, lists.subjectList);
    m_panel.clear(CellTable(QStringList{}));
    m_lastExam.clear();
}

void AnalysisController::selectionChanged()
{
    const QString exam = m_window.currentExam();
    if (exam != m_lastExam) {
        m_lastExam = exam;
        m_panel.examChosen(exam);
    }
    follow();
}

void AnalysisController::pageShown()
{
    selectionChanged();
}

QString AnalysisController::outputCaption() const
{
    return analysisViewCaption(m_shownView);
}

} // namespace marqivo::ui
