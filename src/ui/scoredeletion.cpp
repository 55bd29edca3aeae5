// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scoredeletion.h"

#include <QMainWindow>
#include <QProgressBar>
#include <QTimer>

#include "data/changes.h"
#include "ui/gradewindow.h"
#include "ui/grideditor.h"
#include "ui/noticelayer.h"
#include "ui/pageevents.h"

namespace marqivo::ui {

// Both timers are children of this object, so Qt deletes them along with it; each ticks every 50
// ms once started.
ScoreDeletion::ScoreDeletion(GradeWindow &window, GridEditor &editor, QObject *parent)
    : QObject(parent), m_window(window), m_editor(editor), m_clearTimer(new QTimer(this)),
      m_animationTimer(new QTimer(this))
{
    m_clearTimer->setInterval(50);
    connect(m_clearTimer, &QTimer::timeout, this, &ScoreDeletion::clearingTick);
    m_animationTimer->setInterval(50);
    // The animation wraps at 99 back to 1 instead of reaching 100, so the bar keeps cycling for as
    // long as a deletion runs: a value of 98 becomes 99, and 99 becomes 1.
    connect(m_animationTimer, &QTimer::timeout, this, [this] {
        QProgressBar *bar = m_window.progressBar();
        m_window.showProgress(true);
        bar->setMaximum(100);
        bar->setValue(bar->value() + 1 >= 100 ? 1 : bar->value() + 1);
    });
}

bool ScoreDeletion::confirmDeletion(const DeletionPlan &plan)
{
    // A plan that stops has already decided there is nothing to delete, or that it may not be
    // deleted; its notice is shown and the caller goes no further.
    if (plan.stop) {
        m_window.notify(plan.notice);
        return false;
    }
    if (!confirmDestructive(m_window.frame(), plan.question)) return false;
    // True when no backup is offered or the teacher declines one; only an accepted backup makes
    // the answer depend on how that backup went.
    if (!plan.offerBackup ||
        !askYesNo(m_window.frame(),
                  QStringLiteral("删除之前是否先备份当前数据库?备份文件保存在本软件同目录下的“%1”文件夹中.")
                      .arg(backuptexts::folder)))
        return true;
    const Session &session = m_window.session();
    const BackupResult r =
        backupDatabase(m_window.store(), session.programDirectory, session.databaseFileName);
    m_window.notify(r.notice);
    return r.ok; // without the backup asked for, nothing is deleted
}

bool ScoreDeletion::clearing() const
{
    return m_clearTimer->isActive();
}

void ScoreDeletion::clearAllScores()
{
    if (m_window.refuseGuest() || !m_editor.settleUnsavedEdits()) return;
    const Session &session = m_window.session();
    if (!confirmDeletion(planClearing(session.role, m_window.store(), session.databaseFileName))) return;
    startClearing();
}

void ScoreDeletion::startClearing()
{
    // A request made while the clearing already runs is ignored, so the bar is not reset midway.
    if (m_clearTimer->isActive()) return;
    m_window.progressBar()->setMaximum(100);
    m_window.progressBar()->setValue(0);
    m_clearTimer->start();
    emit m_window.pageEvents().clearingChanged(true);
}

// Each tick adds 1 to a bar that starts at 0, so clearScores runs on the hundredth tick, about
// five seconds after startClearing.
void ScoreDeletion::clearingTick()
{
    QProgressBar *bar = m_window.progressBar();
    bar->setValue(bar->value() + 1);
    m_window.showProgress(true);
    if (bar->value() < 100) return;
    // The rows and the added columns go together in one transaction at the end, so a failure
    // leaves the table as it was.
    m_clearTimer->stop();
    // Listeners hear that the clearing has ended before clearScores itself runs.
    emit m_window.pageEvents().clearingChanged(false);
    // A clearing that went through is loaded again by whoever hears of the grade's lists.
    const DeletionOutcome out = clearScores(m_window.session().role, m_window.store(), &m_window.changes());
    // The bar is reset and hidden, and the notice is shown, whether the clearing succeeded or
    // failed.
    bar->setValue(0);
    m_window.showProgress(false);
    m_window.notify(out.notice);
}

void ScoreDeletion::startAnimation()
{
    m_window.progressBar()->setValue(0);
    m_animationTimer->start();
}

void ScoreDeletion::stopAnimation()
{
    m_animationTimer->stop();
    m_window.showProgress(false);
}

void ScoreDeletion::deleteCurrentExam()
{
    if (m_window.refuseGuest() || !m_editor.settleUnsavedEdits()) return;
    const Selection s = m_window.currentSelection();
    const Session &session = m_window.session();
    if (!confirmDeletion(planDeletion(session.role, m_window.store(), s, false, session.databaseFileName)))
        return;
    runDeletion(s, false);
}

void ScoreDeletion::deleteAllExams()
{
    if (m_window.refuseGuest() || !m_editor.settleUnsavedEdits()) return;
    const Selection s = m_window.currentSelection();
    const Session &session = m_window.session();
    if (!confirmDeletion(planDeletion(session.role, m_window.store(), s, true, session.databaseFileName)))
        return;
    // At grade level, deleting every exam is handed to the timed clearing; the plan was already
    // confirmed, and startClearing does not ask again.
    if (s.level == NodeLevel::Grade) {
        startClearing();
        return;
    }
    runDeletion(s, true);
}

void ScoreDeletion::runDeletion(const Selection &selection, bool allExams)
{
    // The bar is reset to 0 and its timer started before the deletion runs.
    startAnimation();
    // A deletion that went through is loaded again by whoever hears of the grade's lists.
    const DeletionOutcome out =
        deleteScores(m_window.session().role, m_window.store(), selection, allExams, &m_window.changes());
    // Only a failure is told here; a success shows no notice.
    if (!out.ok) m_window.notify(out.notice);
    stopAnimation();
}

} // namespace marqivo::ui
