// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/maintenance.h"

#include <QFileInfo>

#include "data/passwords.h"
#include "data/scorestore.h"

namespace marqivo {

namespace {
// Title of every information notice in this file; the warnings carry their own titles.
const QString resultTitle = QStringLiteral("操作提示!");

// Decides whether `name` can become a file of the program directory once ".mdb" is added. It
// refuses empty names, names with leading or trailing blanks, "." and "..", names ending in '.',
// names over 100 characters, control characters below 0x20, and the characters that Windows file
// names cannot hold.
bool isFileNameSafe(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.endsWith(QLatin1Char('.')) || name.size() > 100)
        return false;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || forbidden.contains(c))
            return false;
    return true;
}
} // namespace

NewDatabaseResult createNamedDatabase(const QString &programDirectory, const QString &name, const QString &adminPassword)
{
    NewDatabaseResult r;
    // Set before the check, so a refused result still carries the file name the user asked for.
    r.fileName = name + QStringLiteral(".mdb");
    if (!isFileNameSafe(name)) {
        r.notice = Notice::info(QStringLiteral("数据库名称不能为空,也不能含有\\ / : * ? \" < > |等字符."), resultTitle);
        return r;
    }
    // The directory is joined without a separator, so `programDirectory` must already end in one.
    const QString path = programDirectory + r.fileName;
    if (QFileInfo::exists(path)) {
        r.notice = Notice::info(QStringLiteral("数据库%1已经存在,请换一个名称.").arg(r.fileName), resultTitle);
        return r;
    }
    // `ok` and the notice both follow this single status. A failure appends the store's own error
    // text to the notice.
    const Status created = ScoreStore::createGradeDatabase(path, adminPassword);
    r.ok = created.ok();
    r.notice = Notice::info(r.ok ? QStringLiteral("新建数据库成功,请重新登录软件.登录的时候选择刚刚建立的数据库登录. ")
                                 : QStringLiteral("新建数据库失败. ") + created.error(),
                            resultTitle);
    return r;
}

// Worked values: 2010-05-03 14:05:09 gives "2010年5月3日14时5分9秒"; 14:05:00 gives "2010年5月3日14时5分";
// 14:00:00 gives "2010年5月3日14时"; midnight gives the date alone. Inner zero parts stay in when a
// later part is not zero: 00:05:00 gives "0时5分".
QString backupTimeText(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    QString text = QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
    if (t.second() != 0)
        text += QStringLiteral("%1时%2分%3秒").arg(t.hour()).arg(t.minute()).arg(t.second());
    else if (t.minute() != 0)
        text += QStringLiteral("%1时%2分").arg(t.hour()).arg(t.minute());
    else if (t.hour() != 0)
        text += QStringLiteral("%1时").arg(t.hour());
    return text;
}

BackupResult backupDatabase(ScoreStore &store, const QString &programDirectory, const QString &databaseFileName,
                            const QDateTime &when)
{
    BackupResult r;
    const QString timeText = backupTimeText(when);
    // The time text followed by the database's file name is the shape that listGradeDatabases
    // treats as an old backup and leaves out of the database list.
    r.fileName = timeText + databaseFileName;
    const Status copied = store.backupTo(programDirectory + r.fileName);
    r.ok = copied.ok();
    r.notice = r.ok ? Notice::info(QStringLiteral("备份成功,备份文件保存在本软件同目录下,以") + timeText +
                                       QStringLiteral("命名的数据库. "),
                                   resultTitle)
                    : Notice::info(QStringLiteral("备份失败:") + copied.error(), resultTitle);
    return r;
}

// Only a full clearing sets `cleared` and brings a timed success notice. A failure reports the
// store's error with both flags false.
DeletionOutcome clearScores(ScoreStore &store)
{
    const Status s = store.clearAllScores();
    if (!s)
        return {false, false, Notice::timed(QStringLiteral("清空数据库失败.") + s.error())};
    return {true, true, Notice::timed(QStringLiteral("成绩信息清空成功."))};
}

DeletionOutcome deleteScores(ScoreStore &store, const Selection &s, bool allExams)
{
    // "Every exam" on the grade root is the same operation as clearing the grade, so it returns
    // that outcome, including `cleared`.
    if (allExams && s.level == NodeLevel::Grade)
        return clearScores(store);
    // Only single-exam deletions need an exam name. The all-exams branches below use only the
    // class and student.
    if (!allExams && s.exam.isEmpty())
        return {false, false, Notice::timed(QStringLiteral("没有选择考试名称."))};
    Status done;
    // On the grade root only the single-exam case gets here, because the all-exams case returned
    // above. Class and student levels choose between one exam and every exam.
    switch (s.level) {
    case NodeLevel::Grade:
        done = store.deleteExam(s.exam);
        break;
    case NodeLevel::Class:
        done = allExams ? store.deleteClass(s.className) : store.deleteExamClass(s.exam, s.className);
        break;
    case NodeLevel::Student:
        done = allExams ? store.deleteStudent(s.className, s.student)
                        : store.deleteExamStudent(s.exam, s.className, s.student);
        break;
    }
    if (!done)
        return {false, false, Notice::timed(QStringLiteral("删除失败.") + done.error())};
    // A successful deletion returns an empty notice, so the caller has nothing to show.
    return {true, false, {}};
}

AccountOutcome addAccountChecked(ScoreStore &store, const QString &name, const QString &password)
{
    if (name.isEmpty())
        return {false, Notice::warning(QStringLiteral("名称不能为空!"), QStringLiteral("提示信息!"))};
    if (password.isEmpty())
        return {false, Notice::warning(QStringLiteral("密码不能为空!"), QStringLiteral("提示信息!"))};
    // A failed lookup is reported with the store's error. It is kept apart from a duplicate name,
    // which gets its own warning.
    const auto exists = store.userExists(name);
    if (!exists.ok())
        return {false, Notice::info(QStringLiteral("添加失败:") + exists.error(), resultTitle)};
    if (*exists)
        return {false, Notice::warning(QStringLiteral("用户名不能重复!"), QStringLiteral("操作错误!"))};
    const QString hash = hashPassword(password);
    // An empty hash means libsodium could not start or the hashing failed; nothing is written
    // then.
    if (hash.isEmpty())
        return {false, Notice::info(QStringLiteral("添加失败."), resultTitle)};
    if (Status added = store.addAccount(name, hash); !added)
        return {false, Notice::info(QStringLiteral("添加失败:") + added.error(), resultTitle)};
    return {true, {}};
}

AccountOutcome changePasswordChecked(ScoreStore &store, const QString &name, const QString &password,
                                     const QString &nameBoxText)
{
    // `nameBoxText` defaults to "-", so callers without a name box always pass this check.
    if (nameBoxText.isEmpty())
        return {false, Notice::warning(QStringLiteral("用户名称不能为空."), QStringLiteral("操作错误!"))};
    if (password.isEmpty())
        return {false, Notice::warning(QStringLiteral("密码不能为空."), QStringLiteral("操作错误!"))};
    const QString hash = hashPassword(password);
    const auto exists = store.userExists(name);
    if (!exists.ok())
        return {false, Notice::info(QStringLiteral("修改失败:") + exists.error(), resultTitle)};
    // A hashing failure and an account that does not exist give the same message.
    if (hash.isEmpty() || !*exists)
        return {false, Notice::info(QStringLiteral("修改失败."), resultTitle)};
    if (Status changed = store.setStoredPassword(name, hash); !changed)
        return {false, Notice::info(QStringLiteral("修改失败:") + changed.error(), resultTitle)};
    return {true, {}};
}

AccountOutcome deleteAccountChecked(ScoreStore &store, const QString &name, const QString &loggedInUser)
{
    // The account list is read first, so a read failure is reported before any other rule is
    // checked.
    const auto list = store.accounts();
    if (!list)
        return {false, Notice::info(QStringLiteral("删除失败:") + list.error(), resultTitle)};
    // The logged-in check applies only to a non-empty name.
    if (!name.isEmpty() && name == loggedInUser)
        return {false, Notice::warning(QStringLiteral("不能删除当前登录的用户."), QStringLiteral("操作错误!"))};
    const bool exists = std::any_of(list->begin(), list->end(), [&](const Account &a) { return a.name == name; });
    // The last-account rule applies only when the name is really in the list. A missing name falls
    // through to the plain failure below.
    if (exists && list->size() == 1)
        return {false, Notice::warning(QStringLiteral("不能删除最后一个用户,否则将无法再管理此年级数据库."),
                                       QStringLiteral("操作错误!"))};
    if (!exists)
        return {false, Notice::info(QStringLiteral("删除失败."), resultTitle)};
    if (Status deleted = store.deleteAccount(name); !deleted)
        return {false, Notice::info(QStringLiteral("删除失败:") + deleted.error(), resultTitle)};
    return {true, {}};
}

} // namespace marqivo
