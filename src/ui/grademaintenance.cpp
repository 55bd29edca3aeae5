// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/grademaintenance.h"

#include <QApplication>
#include <QMainWindow>

#include "data/changes.h"
#include "data/config.h"
#include "data/gradecopy.h"
#include "ops/maintenance.h"
#include "ui/gradewindow.h"
#include "ui/grideditor.h"
#include "ui/noticelayer.h"
#include "ui/scoredeletion.h"

namespace marqivo::ui {

namespace {
const QString resultTitle = QStringLiteral("操作提示!");
} // namespace

GradeMaintenance::GradeMaintenance(GradeWindow &window, GridEditor &editor, const ScoreDeletion &deletion,
                                   QObject *parent)
    : QObject(parent), m_window(window), m_editor(editor), m_deletion(deletion)
{
}

// Copies the open grade and its settings to the server named in the program directory's settings.
// It is refused when no server is set or the grade is already on a server, and it asks for
// confirmation first. On a missing or wrong password it retries once with a password the user
// types.
void GradeMaintenance::uploadToServer()
{
    const Session &session = m_window.session();
    const QString server = loadServerSetting(session.programDirectory);
    if (server.isEmpty()) {
        m_window.notify(Notice::info(
            QStringLiteral("没有设置数据库服务器:请在Lssj.ini的[数据库服务器]一节中用\"连接\"写上服务器."),
            resultTitle));
        return;
    }
    if (session.grade.onServer()) {
        m_window.notify(Notice::info(QStringLiteral("当前年级已经在数据库服务器上."), resultTitle));
        return;
    }
    // The server copy is named after the database file's grade name plus serverGradeMark. The
    // final notice tells the user to pick that same name next time.
    const QString name = gradeNameOfFile(session.databaseFileName);
    if (!askYesNo(m_window.frame(),
                  QStringLiteral("将年级%1连同账号复制到数据库服务器,在服务器上名为%2.确定吗?")
                      .arg(session.databaseFileName, name + serverGradeMark)))
        return;
    GradeLocation target = GradeLocation::serverGrade(server, name);
    m_window.setInfo(QStringLiteral("正在上传到数据库服务器,请稍候......."));
    // Lets the info text paint before the copy runs on this thread, while still keeping user input
    // out.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Status copied = copyGrade(m_window.store(), target, CopySettings::Yes);
    // Only one retry is made: an empty answer or a second wrong password ends in the failure
    // notice with the copy's error.
    if (copied.failed(FailureKind::PasswordNeeded) || copied.failed(FailureKind::WrongPassword)) {
        target.password =
            askPassword(m_window.frame(), serverSection, QStringLiteral("请输入数据库服务器的口令:"));
        if (!target.password.isEmpty()) copied = copyGrade(m_window.store(), target, CopySettings::Yes);
    }
    // The info text is cleared before the notice appears, whether the copy worked or not.
    m_window.setInfo(QString());
    m_window.notify(
        Notice::info(copied ? QStringLiteral("年级%1已复制到数据库服务器并核对无误.下次登录时可以选择“%2”.")
                                  .arg(session.databaseFileName, name + serverGradeMark)
                            : QStringLiteral("上传失败:") + copied.error(),
                     resultTitle));
}

// Asks for a name, offering a default; cancelling ends here. The creation's notice is shown
// whatever the outcome.
void GradeMaintenance::newDatabase()
{
    bool accepted = false;
    const QString name = askText(
        m_window.frame(), QStringLiteral("新建数据库命名"),
        QStringLiteral("请给新建数据库命名,例如一年级,二年级等;一旦命名,请勿擅自修改.若要修改数据库名,"
                       "则必须修改同目录.ini配置文件中与之相应的数据库名."),
        QStringLiteral("一年级"), &accepted);
    if (!accepted) return;
    const Session &session = m_window.session();
    // Logged in to a server grade, the new grade goes to that server.
    const NewDatabaseResult r =
        createGrade(session.programDirectory, session.grade.server, name, session.grade.password);
    m_window.notify(r.notice);
}

void GradeMaintenance::backup()
{
    const Session &session = m_window.session();
    // Runs for any role, and its notice is shown as returned, whether it reports success or
    // failure.
    const BackupResult r =
        backupDatabase(m_window.store(), session.programDirectory, session.databaseFileName);
    m_window.notify(r.notice);
}

// Works in this order: refuses guests, refuses while scores are being cleared, settles unsaved
// edits, picks a file from the backup directory, then asks for a destructive-action confirmation
// naming the file and the grade. An empty path means the file dialog was cancelled.
void GradeMaintenance::restoreBackup()
{
    if (m_window.refuseGuest()) return;
    if (m_deletion.clearing()) {
        m_window.notify(Notice::timed(QStringLiteral("正在清空成绩,请稍候再恢复备份.")));
        return;
    }
    if (!m_editor.settleUnsavedEdits()) return;
    const Session &session = m_window.session();
    const QString path = askOpenFile(m_window.frame(), backuptexts::restoreTitle, backuptexts::fileFilter,
                                     backupDirectory(session.programDirectory));
    if (path.isEmpty()) return;
    if (!confirmDestructive(m_window.frame(), restoreQuestion(path, session.databaseFileName),
                            backuptexts::restoreTitle))
        return;
    // A restore that went through is loaded again by whoever hears of the grade's lists.
    const RestoreResult r = marqivo::restoreBackup(session.role, m_window.store(), session.programDirectory,
                                                   session.databaseFileName, path,
                                                   QDateTime::currentDateTime(), &m_window.changes());
    m_window.notify(r.notice);
}

} // namespace marqivo::ui
