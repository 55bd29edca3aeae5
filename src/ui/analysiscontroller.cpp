// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/analysiscontroller.h"

#include "data/config.h"
#include "stats/analysiscommon.h"
#include "ui/analysispanel.h"
#include "ui/mainwindow.h"

#include <QApplication>

namespace marqivo::ui {

AnalysisController::AnalysisController(MainWindow &window, AnalysisPanel &panel)
    : QObject(&window), m_window(window), m_panel(panel)
{
    connect(&panel, &AnalysisPanel::runRequested, this, &AnalysisController::run);
    panel.setFullMarkSource([this](const QString &subject) {
        const Session &session = m_window.session();
        const QStringList &subjects = m_lists.subjectList;
        const qsizetype at = subjects.indexOf(subject);
        if (at < 0) return 0.0;
        return loadFullMarkTable(session.programDirectory, session.databaseFileName, int(subjects.size()))
            .value(at);
    });
}

void AnalysisController::run()
{
    if (m_window.currentPage() != MainWindow::AnalysisPage || !m_window.databaseOpen()) return;
    const auto options = m_panel.options(m_window.currentSelection());
    if (!options) {
        m_window.notify(Notice::info(options.error(), analysistexts::noticeTitle));
        return;
    }
    const Session &session = m_window.session();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const AnalysisOutcome out = runAnalysis(
        m_window.store(), {session.programDirectory, session.databaseFileName, m_lists},
        *options);
    m_panel.showOutcome(out);
    QApplication::restoreOverrideCursor();
    m_window.notify(out.notices);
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
    run();
}

void AnalysisController::pageShown()
{
    selectionChanged();
}

QString AnalysisController::outputCaption() const
{
    return analysisViewCaption(m_panel.view());
}

} // namespace marqivo::ui
