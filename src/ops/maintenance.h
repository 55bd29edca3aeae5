// SPDX-License-Identifier: GPL-3.0-or-later
// Grade-database housekeeping shared by the windows and the command-line tool: new databases,
// backups and their restore, deletions, and the account commands, each with the user's messages.
// Every operation that changes the grade takes the role it runs for and refuses a guest.
#pragma once

#include "data/notice.h"
#include "data/selection.h"
#include "data/session.h"

#include <QDateTime>
#include <QString>

namespace marqivo {

class Changes;

class ScoreStore;

struct NewDatabaseResult
{
    bool ok = false;
    QString fileName; // NAME.mdb
    Notice notice;
};

// Checks that `name` can be a file name of the program directory and that no such database
// exists, then writes a new grade database.
NewDatabaseResult createNamedDatabase(const QString &programDirectory, const QString &name,
                                      const QString &adminPassword);
// The same on a server: the grade's schema; an existing name is refused.
NewDatabaseResult createServerGrade(const QString &server, const QString &name, const QString &adminPassword,
                                    const QString &serverPassword = {});

// "新建数据库" as both front ends offer it: a grade file of the program directory, or with `server`
// set a grade on that server (`serverPassword` when it wants one); "admin" gets the program's
// default password (Lssj.ini).
NewDatabaseResult createGrade(const QString &programDirectory, const QString &server, const QString &name,
                              const QString &serverPassword = {});

// The name a grade file's grade takes on the server: the file's name without ".mdb".
QString gradeNameOfFile(const QString &databaseFileName);

// "2010年5月3日14时5分9秒": no leading zeros; trailing zero parts of the time left out.
QString backupTimeText(const QDateTime &when);

namespace backuptexts {
inline const QString folder = QStringLiteral("备份");
inline const QString fileFilter = QStringLiteral("年级数据库备份 (*.mdb)");
inline const QString restoreTitle = QStringLiteral("恢复备份");
} // namespace backuptexts

// The folder of the backups beside the grades: programDirectory + "备份/". Kept apart so that
// backups are never listed as grades.
QString backupDirectory(const QString &programDirectory);

struct BackupResult
{
    bool ok = false;
    QString fileName; // the backup's file name in the backup folder
    QString path;
    Notice notice;
};

// Copies the open grade database into the backup folder (made when missing) under the time
// text and its file name; a second backup within the same second gets "(2)", "(3)" … after the
// time text instead of failing.
BackupResult backupDatabase(ScoreStore &store, const QString &programDirectory,
                            const QString &databaseFileName,
                            const QDateTime &when = QDateTime::currentDateTime());

// "恢复备份": checks that `backupPath` holds a grade database (and is not the grade itself),
// backs the grade up first, then puts the backup's content in the grade's place in one
// transaction. Refuses a guest. A restore that went through announces every score, the grade's
// lists and its settings to `changes`.
struct RestoreResult
{
    bool ok = false;
    QString safetyCopy; // the backup of the grade made first (file name in the backup folder)
    Notice notice;
};
RestoreResult restoreBackup(UserRole role, ScoreStore &store, const QString &programDirectory,
                            const QString &databaseFileName, const QString &backupPath,
                            const QDateTime &when = QDateTime::currentDateTime(), Changes *changes = nullptr);
// The question before a restore; it names the backup and the grade.
QString restoreQuestion(const QString &backupPath, const QString &databaseFileName);

struct AccountOutcome
{
    bool ok = false;
    Notice notice; // empty text when there is nothing to say
};

// "删除当前考试成绩" (the selection's exam: the grade, a class or a student in it) or, with
// `allExams`, "删除历次考试成绩" (a class or a student over every exam; on the grade root every
// score and the added columns go, as "清空成绩" does).
struct DeletionOutcome
{
    bool ok = false;
    bool cleared = false; // the whole grade was cleared
    qint64 deleted = 0;   // the records removed
    Notice notice;        // the refusal or failure; on success empty except after a clearing
};

// What a deletion would remove, for the question before it: how many records, the question that
// names them, and whether a backup is offered first (a whole exam, or the whole grade). With
// `stop` set there is nothing to ask: the notice says why (no exam chosen, nothing to delete, a
// failed read, a guest).
struct DeletionPlan
{
    bool stop = false;
    Notice notice;
    qint64 count = 0;
    QString question;
    bool offerBackup = false;
};
DeletionPlan planDeletion(UserRole role, ScoreStore &store, const Selection &selection, bool allExams,
                          const QString &databaseFileName);
// "清空成绩": every record of the grade and its subject columns.
DeletionPlan planClearing(UserRole role, ScoreStore &store, const QString &databaseFileName);

// A deletion or clearing that went through announces the scores it removed and the grade's lists
// to `changes`.
DeletionOutcome deleteScores(UserRole role, ScoreStore &store, const Selection &selection, bool allExams,
                             Changes *changes = nullptr);
// "清空成绩": every row and every column after 姓名, in one transaction.
DeletionOutcome clearScores(UserRole role, ScoreStore &store, Changes *changes = nullptr);

namespace accounttexts {
inline const QString mismatch = QStringLiteral("两次输入的密码不一致,请重新输入.");
} // namespace accounttexts

// Blanks around a name or a password are dropped, as the login drops them around the password,
// so an account always logs in with what was typed. `repeated` is the second entry of the
// password; it must match.
AccountOutcome addAccountChecked(UserRole role, ScoreStore &store, const QString &name,
                                 const QString &password, const QString &repeated);
// `name` is the account chosen in the list.
AccountOutcome changePasswordChecked(UserRole role, ScoreStore &store, const QString &name,
                                     const QString &password, const QString &repeated,
                                     const QString &nameBoxText = QStringLiteral("-"));
// Refuses the account that is logged in and the last account of the grade.
AccountOutcome deleteAccountChecked(UserRole role, ScoreStore &store, const QString &name,
                                    const QString &loggedInUser);

} // namespace marqivo
