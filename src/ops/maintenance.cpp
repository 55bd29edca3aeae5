// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/maintenance.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "data/changes.h"
#include "data/config.h"
#include "data/passwords.h"
#include "data/rights.h"
#include "data/scorestore.h"

namespace marqivo {

namespace {
// Grade maintenance behind the window's and the tool's commands: creating a grade as a file or on
// a server, time-stamped backups and restoring one, planning and carrying out the deletion of
// score records, and adding, changing and deleting accounts. Each operation that changes a grade
// first asks mayChangeGrade and returns guestRefusal for a guest. Failures come back as a Notice
// in the result, never as an exception. A deletion is planned first (planDeletion or planClearing
// count the records and word the question) and carried out afterwards by deleteScores or
// clearScores. restoreBackup calls backupDatabase for a safety copy before anything is replaced,
// and successful changes are announced to the optional Changes sink.
const QString resultTitle = QStringLiteral("操作提示!");

bool isFileNameSafe(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed() || name == QLatin1String(".") ||
        name == QLatin1String("..") || name.endsWith(QLatin1Char('.')) || name.size() > 100)
        return false;
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar c : name)
        if (c.unicode() < 0x20 || forbidden.contains(c)) return false;
    return true;
}
} // namespace

NewDatabaseResult createNamedDatabase(const QString &programDirectory, const QString &name,
                                      const QString &adminPassword)
{
    NewDatabaseResult r;
    // "二年级.mdb" names the same grade as "二年级": never a file called 二年级.mdb.mdb.
    const QString base = name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) ? name.chopped(4) : name;
    // fileName is set before any check, so even a refusal names the file. Only the base without
    // .mdb is checked, so "二年级.MDB" and "二年级" both give 二年级.mdb.
    r.fileName = base + QStringLiteral(".mdb");
    if (!isFileNameSafe(base)) {
        r.notice = Notice::info(QStringLiteral("数据库名称不能为空,也不能含有\\ / : * ? \" < > |等字符."),
                                resultTitle);
        return r;
    }
    // Nothing is inserted between programDirectory and the file name, so the directory is expected
    // to end with a separator.
    const QString path = programDirectory + r.fileName;
    // An existing file is refused here and never handed to createGradeDatabase, so a new grade
    // does not take the place of an existing one.
    if (QFileInfo::exists(path)) {
        r.notice =
            Notice::info(QStringLiteral("数据库%1已经存在,请换一个名称.").arg(r.fileName), resultTitle);
        return r;
    }
    const Status created = ScoreStore::createGradeDatabase(path, adminPassword);
    r.ok = created.ok();
    r.notice = Notice::info(
        r.ok ? QStringLiteral("新建数据库成功,请重新登录软件.登录的时候选择刚刚建立的数据库登录. ")
             : QStringLiteral("新建数据库失败. ") + created.error(),
        resultTitle);
    return r;
}

NewDatabaseResult createServerGrade(const QString &server, const QString &name, const QString &adminPassword,
                                    const QString &serverPassword)
{
    NewDatabaseResult r;
    // A server grade's name goes to the server as typed, without the file-name checks. An existing
    // grade is recognised afterwards, from the ExistsAlready failure kind, rather than looked up
    // beforehand.
    r.fileName = name;
    GradeLocation where = GradeLocation::serverGrade(server, name);
    where.password = serverPassword;
    const Status created = ScoreStore::createGrade(where, adminPassword);
    r.ok = created.ok();
    if (created.failed(FailureKind::ExistsAlready))
        r.notice = Notice::info(QStringLiteral("数据库%1已经存在,请换一个名称.").arg(name), resultTitle);
    else
        r.notice = Notice::info(
            r.ok ? QStringLiteral("新建数据库成功,请重新登录软件.登录的时候选择刚刚建立的数据库登录. ")
                 : QStringLiteral("新建数据库失败. ") + created.error(),
            resultTitle);
    return r;
}

NewDatabaseResult createGrade(const QString &programDirectory, const QString &server, const QString &name,
                              const QString &serverPassword)
{
    // The new grade's administrator gets the default password from the system settings. An empty
    // server means a file in the program directory; any other server text means a server grade.
    const QString password = loadSystemSettings(programDirectory).defaultAdminPassword;
    return server.isEmpty() ? createNamedDatabase(programDirectory, name, password)
                            : createServerGrade(server, name, password, serverPassword);
}

QString gradeNameOfFile(const QString &databaseFileName)
{
    QString name = databaseFileName;
    // Only a trailing .mdb, in any case, is dropped: "一年级.MDB" gives 一年级, while "a.mdb.bak" stays
    // whole.
    if (name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) name.chop(4);
    return name;
}

QString backupTimeText(const QDateTime &when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    QString text = QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
    // Trailing zero parts of the time are left off and numbers are not padded. At 8:30:05 the text
    // ends 8时30分5秒, at 8:30:00 it ends 8时30分, at 8:00:00 it ends 8时, and at midnight the date
    // stands alone.
    if (t.second() != 0)
        text += QStringLiteral("%1时%2分%3秒").arg(t.hour()).arg(t.minute()).arg(t.second());
    else if (t.minute() != 0)
        text += QStringLiteral("%1时%2分").arg(t.hour()).arg(t.minute());
    else if (t.hour() != 0)
        text += QStringLiteral("%1时").arg(t.hour());
    return text;
}

QString backupDirectory(const QString &programDirectory)
{
    return programDirectory + backuptexts::folder + QLatin1Char('/');
}

BackupResult backupDatabase(ScoreStore &store, const QString &programDirectory,
                            const QString &databaseFileName, const QDateTime &when)
{
    BackupResult r;
    const QString timeText = backupTimeText(when);
    const QString folder = backupDirectory(programDirectory);
    // Returns a copy of r with only the notice set, so every early return leaves ok false.
    auto failed = [&](const QString &why) {
        r.notice = Notice::info(QStringLiteral("备份失败:") + why, resultTitle);
        return r;
    };
    if (!QDir().mkpath(folder)) return failed(QStringLiteral("无法建立文件夹%1").arg(folder));
    // A server grade's backup is a grade file like any other.
    const QString name = store.location().onServer() && !databaseFileName.endsWith(QLatin1String(".mdb"))
                             ? databaseFileName + QStringLiteral(".mdb")
                             : databaseFileName;
    r.fileName = timeText + name;
    // A name already taken gets a number between the time and the grade name: time(2)name, then
    // time(3)name, up to (99). A clash beyond that is a failure, not an overwrite.
    for (int n = 2; QFileInfo::exists(folder + r.fileName); ++n) {
        if (n > 99) return failed(QStringLiteral("备份文件%1已经存在").arg(r.fileName));
        r.fileName = timeText + QStringLiteral("(%1)").arg(n) + name;
    }
    r.path = folder + r.fileName;
    if (const Status copied = store.backupTo(r.path); !copied) {
        // The path is cleared on a failed copy, so a caller never receives the path of a backup
        // that was not made.
        r.path.clear();
        return failed(copied.error());
    }
    r.ok = true;
    r.notice = Notice::info(
        QStringLiteral("备份成功,备份文件保存在本软件同目录下的“%1”文件夹中,以").arg(backuptexts::folder) +
            timeText + QStringLiteral("命名的数据库. "),
        resultTitle);
    return r;
}

QString restoreQuestion(const QString &backupPath, const QString &databaseFileName)
{
    return QStringLiteral(
               "将用备份文件%1替换数据库%2中的全部成绩和用户,替换前会先把%2备份到“%3”文件夹中.确定要恢复吗?")
        .arg(QFileInfo(backupPath).fileName(), databaseFileName, backuptexts::folder);
}

RestoreResult restoreBackup(UserRole role, ScoreStore &store, const QString &programDirectory,
                            const QString &databaseFileName, const QString &backupPath, const QDateTime &when,
                            Changes *changes)
{
    RestoreResult r;
    if (!mayChangeGrade(role)) {
        r.notice = guestRefusal();
        return r;
    }
    auto refused = [&](const QString &why) {
        r.notice = Notice::info(QStringLiteral("恢复失败:") + why, backuptexts::restoreTitle);
        return r;
    };
    const QFileInfo source(backupPath);
    if (!source.isFile()) return refused(QStringLiteral("备份文件%1不存在.").arg(backupPath));
    // Canonical paths catch the grade's own file reached by another spelling or through a link.
    // Restoring a file over itself is refused.
    if (source.canonicalFilePath() == QFileInfo(store.path()).canonicalFilePath())
        return refused(QStringLiteral("不能用数据库自身来恢复."));
    {
        // Only a whole grade database is put in the grade's place.
        ScoreStore check;
        if (const Status opened = check.open(source.absoluteFilePath()); !opened)
            return refused(opened.error());
    }
    // The safety copy comes before the restore, and without it nothing is replaced. The data being
    // replaced therefore stays in the backup folder under safety.fileName.
    const BackupResult safety = backupDatabase(store, programDirectory, databaseFileName, when);
    if (!safety.ok) {
        r.notice = Notice::info(QStringLiteral("恢复前没能备份当前数据库,没有恢复.") + safety.notice.text,
                                backuptexts::restoreTitle);
        return r;
    }
    r.safetyCopy = safety.fileName;
    if (const Status restored = store.restoreFrom(source.absoluteFilePath()); !restored)
        return refused(restored.error() + QStringLiteral(" 数据库保持原样."));
    r.ok = true;
    // A restore replaces scores, users and settings at once, so the whole grade, the grade lists
    // and the settings are all announced.
    Changes::scores(changes, Selection::grade());
    Changes::gradeLists(changes);
    Changes::settings(changes);
    r.notice =
        Notice::info(QStringLiteral("已用备份文件%1恢复数据库%2.恢复前的数据库已备份为“%3”文件夹中的%4.")
                         .arg(source.fileName(), databaseFileName, backuptexts::folder, safety.fileName),
                     backuptexts::restoreTitle);
    return r;
}

namespace {

QString gradeName(const QString &databaseFileName)
{
    return QFileInfo(databaseFileName).completeBaseName();
}

// The words that name a deletion's records: the exam (or every exam) and the node.
QString deletionTarget(const Selection &s, bool allExams)
{
    // Exam (or 历次考试 for every exam) followed by the node's names. For example, exam 期中 on class 3班
    // gives "期中 3班"; every exam on a student node gives "历次考试 3班" followed by the student.
    QStringList words{allExams ? QStringLiteral("历次考试") : s.exam};
    switch (s.level) {
    case NodeLevel::Grade:
        words << QStringLiteral("全年级");
        break;
    case NodeLevel::Class:
        words << s.className;
        break;
    case NodeLevel::Student:
        words << s.className << s.student;
        break;
    }
    return words.join(QLatin1Char(' '));
}

// `question` holds %1 for the words that name the records and %2 for their number.
DeletionPlan plannedCount(const Result<qint64> &count, const QString &question, const QString &target,
                          bool offerBackup)
{
    DeletionPlan plan;
    // A failed count and a count of zero both stop the plan with a timed notice, so the user is
    // never asked to confirm deleting nothing. Otherwise a count of 12 fills the question as "将删除
    // <target> 的 12 条成绩记录…".
    if (!count) {
        plan.stop = true;
        plan.notice = Notice::timed(QStringLiteral("删除失败.") + count.error());
        return plan;
    }
    plan.count = *count;
    if (plan.count == 0) {
        plan.stop = true;
        plan.notice = Notice::timed(QStringLiteral("没有可删除的成绩记录."));
        return plan;
    }
    plan.question = question.arg(target, QString::number(plan.count));
    plan.offerBackup = offerBackup;
    return plan;
}

DeletionPlan refusedPlan(const Notice &why)
{
    // A plan that stops with `why`, counts nothing and has no question or backup offer.
    return {true, why, 0, {}, false};
}

} // namespace

DeletionPlan planClearing(UserRole role, ScoreStore &store, const QString &databaseFileName)
{
    if (!mayChangeGrade(role)) return refusedPlan(guestRefusal());
    // The target names the grade by its file name without the last extension (completeBaseName),
    // with every exam and the whole grade. Clearing always offers a backup first.
    return plannedCount(store.rowCount(),
                        QStringLiteral("将删除 %1 的全部 %2 条成绩记录和各学科的列, 删除后无法恢复."),
                        gradeName(databaseFileName) + QStringLiteral(" 历次考试 全年级"), true);
}

DeletionPlan planDeletion(UserRole role, ScoreStore &store, const Selection &s, bool allExams,
                          const QString &databaseFileName)
{
    if (!mayChangeGrade(role)) return refusedPlan(guestRefusal());
    // All exams of the whole grade is exactly the clearing, so it takes clearing's count, wording
    // and backup offer.
    if (allExams && s.level == NodeLevel::Grade) return planClearing(role, store, databaseFileName);
    if (!allExams && s.exam.isEmpty()) return refusedPlan(Notice::timed(QStringLiteral("没有选择考试名称.")));
    // Removing a whole exam of the grade is offered a backup first, as clearing is.
    return plannedCount(store.countDeletion(s, allExams),
                        QStringLiteral("将删除 %1 的 %2 条成绩记录, 删除后无法恢复."),
                        deletionTarget(s, allExams), s.level == NodeLevel::Grade);
}

DeletionOutcome clearScores(UserRole role, ScoreStore &store, Changes *changes)
{
    if (!mayChangeGrade(role)) return {false, false, 0, guestRefusal()};
    // The count is read before the clearing so the outcome can say how many records went. An
    // unreadable count reports 0 rather than failing a clear that succeeded.
    const auto count = store.rowCount();
    const Status s = store.clearAllScores();
    if (!s) return {false, false, 0, Notice::timed(QStringLiteral("清空数据库失败.") + s.error())};
    Changes::scores(changes, Selection::grade());
    Changes::gradeLists(changes);
    return {true, true, count.valueOr(0), Notice::timed(QStringLiteral("成绩信息清空成功."))};
}

DeletionOutcome deleteScores(UserRole role, ScoreStore &store, const Selection &s, bool allExams,
                             Changes *changes)
{
    if (!mayChangeGrade(role)) return {false, false, 0, guestRefusal()};
    if (allExams && s.level == NodeLevel::Grade) return clearScores(role, store, changes);
    if (!allExams && s.exam.isEmpty())
        return {false, false, 0, Notice::timed(QStringLiteral("没有选择考试名称."))};
    // Deleted records are counted as the row count before minus the row count after. If either
    // read fails, the reported number is 0.
    const auto before = store.rowCount();
    Status done;
    switch (s.level) {
    case NodeLevel::Grade:
        // Here the grade level always means one exam: every exam of the grade already went to
        // clearScores above.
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
    if (!done) return {false, false, 0, Notice::timed(QStringLiteral("删除失败.") + done.error())};
    Selection removed = s;
    // With all exams, the announced selection drops its exam, so the node's scores in every exam
    // count as changed.
    if (allExams) removed.exam.clear();
    Changes::scores(changes, removed);
    Changes::gradeLists(changes);
    const auto after = store.rowCount();
    return {true, false, before && after ? *before - *after : 0, {}};
}

namespace {
const QString promptTitle = QStringLiteral("提示信息!");
const QString errorTitle = QStringLiteral("操作错误!");
} // namespace

AccountOutcome addAccountChecked(UserRole role, ScoreStore &store, const QString &typedName,
                                 const QString &typed, const QString &repeated)
{
    if (!mayChangeGrade(role)) return {false, guestRefusal()};
    const QString name = typedName.trimmed();
    // Both passwords are trimmed, matching checkLogin, which trims the typed password before
    // verifying it. The name is trimmed too, so an account is stored without surrounding blanks.
    const QString password = typed.trimmed();
    if (name.isEmpty()) return {false, Notice::warning(QStringLiteral("名称不能为空!"), promptTitle)};
    if (password.isEmpty()) return {false, Notice::warning(QStringLiteral("密码不能为空!"), promptTitle)};
    if (password != repeated.trimmed()) return {false, Notice::warning(accounttexts::mismatch, promptTitle)};
    // A duplicate name is refused before any hash is computed. A failed lookup is reported as a
    // failure, not as a duplicate.
    const auto exists = store.userExists(name);
    if (!exists.ok()) return {false, Notice::info(QStringLiteral("添加失败:") + exists.error(), resultTitle)};
    if (*exists) return {false, Notice::warning(QStringLiteral("用户名不能重复!"), errorTitle)};
    const QString hash = hashPassword(password);
    if (hash.isEmpty()) return {false, Notice::info(QStringLiteral("添加失败."), resultTitle)};
    if (Status added = store.addAccount(name, hash); !added)
        return {false, Notice::info(QStringLiteral("添加失败:") + added.error(), resultTitle)};
    return {true, {}};
}

AccountOutcome changePasswordChecked(UserRole role, ScoreStore &store, const QString &name,
                                     const QString &typed, const QString &repeated,
                                     const QString &nameBoxText)
{
    if (!mayChangeGrade(role)) return {false, guestRefusal()};
    const QString password = typed.trimmed();
    // The account changed is `name`; the name box's text is only checked for being blank.
    if (nameBoxText.trimmed().isEmpty())
        return {false, Notice::warning(QStringLiteral("用户名称不能为空."), errorTitle)};
    if (password.isEmpty()) return {false, Notice::warning(QStringLiteral("密码不能为空."), errorTitle)};
    if (password != repeated.trimmed()) return {false, Notice::warning(accounttexts::mismatch, errorTitle)};
    const QString hash = hashPassword(password);
    const auto exists = store.userExists(name);
    if (!exists.ok()) return {false, Notice::info(QStringLiteral("修改失败:") + exists.error(), resultTitle)};
    // An empty hash and an unknown user both give the same plain 修改失败.
    if (hash.isEmpty() || !*exists) return {false, Notice::info(QStringLiteral("修改失败."), resultTitle)};
    if (Status changed = store.setStoredPassword(name, hash); !changed)
        return {false, Notice::info(QStringLiteral("修改失败:") + changed.error(), resultTitle)};
    return {true, {}};
}

AccountOutcome deleteAccountChecked(UserRole role, ScoreStore &store, const QString &name,
                                    const QString &loggedInUser)
{
    if (!mayChangeGrade(role)) return {false, guestRefusal()};
    // The whole list is read first, so that the last remaining account can be protected. An empty
    // name skips the logged-in-user check and then fails as unknown.
    const auto list = store.accounts();
    if (!list) return {false, Notice::info(QStringLiteral("删除失败:") + list.error(), resultTitle)};
    if (!name.isEmpty() && name == loggedInUser)
        return {false, Notice::warning(QStringLiteral("不能删除当前登录的用户."), errorTitle)};
    const bool exists =
        std::any_of(list->begin(), list->end(), [&](const Account &a) { return a.name == name; });
    if (exists && list->size() == 1)
        return {false, Notice::warning(QStringLiteral("不能删除最后一个用户,否则将无法再管理此年级数据库."),
                                       errorTitle)};
    if (!exists) return {false, Notice::info(QStringLiteral("删除失败."), resultTitle)};
    if (Status deleted = store.deleteAccount(name); !deleted)
        return {false, Notice::info(QStringLiteral("删除失败:") + deleted.error(), resultTitle)};
    return {true, {}};
}

} // namespace marqivo
