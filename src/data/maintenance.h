// SPDX-License-Identifier: GPL-3.0-or-later
// Grade-database housekeeping shared by the windows and the command-line tool: new databases,
// backups and the account commands, each with the user's messages.
#pragma once

#include "data/notice.h"
#include "data/selection.h"

#include <QDateTime>
#include <QString>

namespace marqivo {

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

// "2010年5月3日14时5分9秒": no leading zeros; trailing zero parts of the time left out.
QString backupTimeText(const QDateTime &when);

struct BackupResult
{
    bool ok = false;
    QString fileName; // the backup's file name in the program directory
    Notice notice;
};

BackupResult backupDatabase(ScoreStore &store, const QString &programDirectory, const QString &databaseFileName,
                            const QDateTime &when = QDateTime::currentDateTime());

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
    Notice notice;        // the refusal or failure; on success empty except after a clearing
};
DeletionOutcome deleteScores(ScoreStore &store, const Selection &selection, bool allExams);
// "清空成绩": every row and every column after 姓名, in one transaction.
DeletionOutcome clearScores(ScoreStore &store);

AccountOutcome addAccountChecked(ScoreStore &store, const QString &name, const QString &password);
// `name` is the account chosen in the list.
AccountOutcome changePasswordChecked(ScoreStore &store, const QString &name, const QString &password,
                                     const QString &nameBoxText = QStringLiteral("-"));
// Refuses the account that is logged in and the last account of the grade.
AccountOutcome deleteAccountChecked(ScoreStore &store, const QString &name, const QString &loggedInUser);

} // namespace marqivo
