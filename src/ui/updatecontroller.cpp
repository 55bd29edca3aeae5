// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/updatecontroller.h"

#include "data/config.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"
#include "ui/pageevents.h"
#include "update/updatecheck.h"

#include <QDesktopServices>
#include <QMainWindow>
#include <QUrl>
#include <utility>

namespace marqivo::ui {

UpdateController::UpdateController(GradeWindow &window)
    : QObject(window.frame()), m_window(window), m_checker(new UpdateChecker(this))
{
    // The page events report each start and end of an import; importRunning keeps the flag and, at
    // the end, runs the work that waited.
    connect(&m_window.pageEvents(), &PageEvents::importRunningChanged, this,
            &UpdateController::importRunning);
}

// An answer may end the program: never while an import is open, so the timer's check and any
// answer wait for the import to be over.
bool UpdateController::waitForImport(std::function<void()> then)
{
    // Outside an import the caller goes on at once; during one its closure is queued and the
    // caller must return without doing anything.
    if (!m_importRunning) return false;
    m_afterImport.push_back(std::move(then));
    return true;
}

void UpdateController::importRunning(bool running)
{
    m_importRunning = running;
    if (running) return;
    // The queue is emptied before any closure runs, so closures that queue new work cannot change
    // the list being walked.
    const std::vector<std::function<void()>> waiting = std::exchange(m_afterImport, {});
    for (const auto &then : waiting)
        then();
}

void UpdateController::startupCheck()
{
    // m_startupDone is set only when the check really proceeds, so a call deferred by an import
    // still counts as the single startup check once it runs.
    if (m_startupDone || waitForImport([this] { startupCheck(); })) return;
    m_startupDone = true;
    // A blank announcement address ends the startup check silently, and it still counts as done.
    if (loadSystemSettings(m_window.session().programDirectory).announcementUrl.trimmed().isEmpty()) return;
    run(true);
}

void UpdateController::checkNow()
{
    run(false);
}

void UpdateController::run(bool automatic)
{
    // The settings are read when the check starts, so a changed address takes effect at once.
    const QString url = loadSystemSettings(m_window.session().programDirectory).announcementUrl.trimmed();
    m_checker->setConfiguredUrl(url);
    // automatic travels with the callback, so decideAction can tell a timer check from a menu
    // check when the answer arrives.
    m_checker->check(url, [this, automatic](const UpdateReport &report) { present(report, automatic); });
}

void UpdateController::present(const UpdateReport &report, bool automatic)
{
    // The report is copied into the closure, so it stays valid if the answer waits for an import
    // to end.
    if (waitForImport([this, report, automatic] { present(report, automatic); })) return;
    const UpdateAction action = decideAction(report, automatic);
    switch (action.kind) {
    case UpdateAction::Kind::Nothing:
        break;
    case UpdateAction::Kind::Message:
        m_window.frame()->raise();
        m_window.frame()->activateWindow();
        showNotice(m_window.frame(), action.notice);
        break;
    case UpdateAction::Kind::AskUpgrade:
        if (askYesNo(m_window.frame(), action.notice.text, action.notice.title)) openWebsite();
        break;
    case UpdateAction::Kind::EndProgram:
        // checkFinished is emitted before exitProgram, and this case returns so it is not emitted
        // a second time below.
        emit checkFinished();
        m_window.exitProgram();
        return;
    }
    emit checkFinished();
}

void UpdateController::openWebsite()
{
    const QString address = loadSystemSettings(m_window.session().programDirectory).websiteUrl.trimmed();
    // Without a web site address a message explains where to set it, and no browser is opened.
    if (address.isEmpty()) {
        message(m_window.frame(),
                QStringLiteral("尚未设置官网地址,请在程序目录的Lssj.ini中[系统设置]一节填写\"官网地址\"."),
                QStringLiteral("操作提示!"));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

} // namespace marqivo::ui
