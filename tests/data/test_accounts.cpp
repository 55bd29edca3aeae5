// SPDX-License-Identifier: GPL-3.0-or-later
// Logins, accounts, new databases and backups.
#include "storefixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "data/config.h"
#include "data/installation.h"
#include "data/passwords.h"
#include "ops/login.h"
#include "ops/maintenance.h"

using namespace marqivo;
using marqivo::testing::GradeFixture;

// Only blanks around the password are dropped, so " 60917 " logs in while an inner blank ("609
// 17") does not. The name is compared with its case, so "Admin" is not admin. A name holding a
// quote simply finds no user; valueOr(false) turns any error into a refused login as well.
TEST_F(GradeFixture, LoginTrimsBlanksAroundThePasswordOnly)
{
    EXPECT_TRUE(checkLogin(store, QStringLiteral("admin"), QStringLiteral(" 60917 ")).valueOr(false));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("609 17")).valueOr(false));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("Admin"), QStringLiteral("60917")).valueOr(false));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("ad'min"), QStringLiteral("60917")).valueOr(false));
    EXPECT_TRUE(hasPassword(store, QStringLiteral("admin"), QStringLiteral("60917")));
}

// A stored plain MD5 hex digest is still accepted at login.
TEST_F(GradeFixture, LegacyDigestIsAcceptedAndUpgraded)
{
    ASSERT_TRUE(store.setStoredPassword(QStringLiteral("admin"), md5Hex(QStringLiteral("60917"))));
    // A wrong password must leave the digest untouched, as the next check shows; only a successful
    // login rewrites it.
    EXPECT_FALSE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("wrong")).valueOr(false));
    EXPECT_TRUE(isLegacyDigest(store.storedPassword(QStringLiteral("admin"))->value()));
    EXPECT_TRUE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917")).valueOr(false));
    // After that login the stored value is an Argon2 hash, and the same password still logs in
    // against the new hash.
    const QString upgraded = store.storedPassword(QStringLiteral("admin"))->value();
    EXPECT_FALSE(isLegacyDigest(upgraded));
    EXPECT_TRUE(upgraded.startsWith(QStringLiteral("$argon2")));
    EXPECT_TRUE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917")).valueOr(false));
}

TEST(Passwords, Md5OfTheGbkBytes)
{
    // For ASCII text the GBK bytes equal the Latin-1 bytes, so md5Hex of "60917" must match a
    // plain MD5 of those characters.
    EXPECT_EQ(md5Hex(QStringLiteral("60917")),
              QString::fromLatin1(QCryptographicHash::hash("60917", QCryptographicHash::Md5).toHex()));
    // 密码 in the GBK code page is C3DC C2EB.
    EXPECT_EQ(
        md5Hex(QStringLiteral("密码")),
        QString::fromLatin1(QCryptographicHash::hash("\xC3\xDC\xC2\xEB", QCryptographicHash::Md5).toHex()));
    // Inner blanks stay part of the password: "a b" verifies and "ab" does not. An empty stored
    // hash never verifies, not even an empty password.
    EXPECT_TRUE(verifyPassword(hashPassword(QStringLiteral("a b")), QStringLiteral("a b")));
    EXPECT_FALSE(verifyPassword(hashPassword(QStringLiteral("a b")), QStringLiteral("ab")));
    EXPECT_FALSE(verifyPassword(QString(), QString()));
}

// Every refused addition must leave the one account the new grade starts with, which the count
// after the loop checks.
TEST_F(GradeFixture, AccountCommandsAndTheirMessages)
{
    const UserRole admin = UserRole::Administrator;
    // Each case gives the role, name, password, its repetition and the notice text and title
    // expected. Names and passwords of blanks count as empty. " admin " is a duplicate because the
    // name is trimmed before comparing. A guest is refused even with valid input, under a
    // different title.
    const struct
    {
        UserRole role;
        const char *name;
        const char *password;
        const char *repeated;
        const char *text;
        const char *title;
    } adds[] = {
        {admin, "", "x", "x", "名称不能为空!", "提示信息!"},
        {admin, "  ", "x", "x", "名称不能为空!", "提示信息!"},
        {admin, "teacher", "", "", "密码不能为空!", "提示信息!"},
        {admin, "teacher", "   ", "   ", "密码不能为空!", "提示信息!"},
        {admin, "teacher", "abc", "abd", "两次输入的密码不一致,请重新输入.", "提示信息!"},
        {admin, "admin", "x", "x", "用户名不能重复!", "操作错误!"},
        {admin, " admin ", "x", "x", "用户名不能重复!", "操作错误!"},
        {UserRole::Guest, "teacher", "x", "x", "游客没有此权限,请以管理员身份重新登录.", "非法操作!"},
    };
    for (const auto &c : adds) {
        const AccountOutcome r =
            addAccountChecked(c.role, store, QString::fromUtf8(c.name), QString::fromUtf8(c.password),
                              QString::fromUtf8(c.repeated));
        EXPECT_FALSE(r.ok) << c.name << "/" << c.password;
        EXPECT_EQ(r.notice.text, QString::fromUtf8(c.text)) << c.name << "/" << c.password;
        EXPECT_EQ(r.notice.title, QString::fromUtf8(c.title)) << c.name << "/" << c.password;
    }
    EXPECT_EQ(store.accounts()->size(), 1);
    // Names that differ only in case are different accounts, so Admin is added and the count
    // becomes 2.
    EXPECT_TRUE(
        addAccountChecked(admin, store, QStringLiteral("Admin"), QStringLiteral("p"), QStringLiteral("p"))
            .ok); // case differs
    // Blanks around the name and the password go as the login drops them: what was typed logs in.
    EXPECT_TRUE(addAccountChecked(admin, store, QStringLiteral(" O'Brien "), QStringLiteral(" pw "),
                                  QStringLiteral("pw"))
                    .ok);
    EXPECT_TRUE(store.userExists(QStringLiteral("O'Brien")).valueOr(false));
    // Each of the four spellings of name and password logs in, since the login trims what is typed
    // on both sides.
    for (const char *typed : {" pw ", "pw"}) {
        EXPECT_TRUE(checkLogin(store, QStringLiteral("O'Brien"), QString::fromUtf8(typed)).valueOr(false))
            << typed;
        EXPECT_TRUE(checkLogin(store, QStringLiteral(" O'Brien "), QString::fromUtf8(typed)).valueOr(false))
            << typed;
    }

    EXPECT_EQ(changePasswordChecked(admin, store, QStringLiteral("O'Brien"), QStringLiteral("new"),
                                    QStringLiteral("neu"))
                  .notice.text,
              QStringLiteral("两次输入的密码不一致,请重新输入."));
    // "new " and "new" match once trimmed. Afterwards only the new password logs in and pw is
    // rejected.
    EXPECT_TRUE(changePasswordChecked(admin, store, QStringLiteral("O'Brien"), QStringLiteral("new "),
                                      QStringLiteral("new"))
                    .ok);
    EXPECT_TRUE(checkLogin(store, QStringLiteral("O'Brien"), QStringLiteral("new")).valueOr(false));
    EXPECT_FALSE(checkLogin(store, QStringLiteral("O'Brien"), QStringLiteral("pw")).valueOr(false));
    // Changing the password of an unknown user fails with a notice rather than creating the user.
    EXPECT_EQ(changePasswordChecked(admin, store, QStringLiteral("nobody"), QStringLiteral("pw"),
                                    QStringLiteral("pw"))
                  .notice.text,
              QStringLiteral("修改失败."));
    EXPECT_EQ(changePasswordChecked(admin, store, QStringLiteral("Admin"), QString(), QString()).notice.text,
              QStringLiteral("密码不能为空."));
    EXPECT_EQ(changePasswordChecked(UserRole::Guest, store, QStringLiteral("admin"), QStringLiteral("x"),
                                    QStringLiteral("x"))
                  .notice.text,
              QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    // The guest's refused change left admin's password as it was.
    EXPECT_TRUE(checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917")).valueOr(false));

    // The fourth argument is the user now logged in, and that account cannot be deleted. A guest
    // is refused before the user is looked up.
    EXPECT_EQ(
        deleteAccountChecked(admin, store, QStringLiteral("admin"), QStringLiteral("admin")).notice.text,
        QStringLiteral("不能删除当前登录的用户."));
    EXPECT_EQ(deleteAccountChecked(UserRole::Guest, store, QStringLiteral("Admin"), QString()).notice.text,
              QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    // These two deletions leave admin as the only account.
    EXPECT_TRUE(deleteAccountChecked(admin, store, QStringLiteral("O'Brien"), QStringLiteral("admin")).ok);
    EXPECT_TRUE(deleteAccountChecked(admin, store, QStringLiteral("Admin"), QStringLiteral("admin")).ok);
    EXPECT_TRUE(
        deleteAccountChecked(admin, store, QStringLiteral("nobody"), QStringLiteral("admin")).notice.text ==
        QStringLiteral("删除失败."));
    // An empty current user does not lift the rule that the last account stays, so the count is
    // still 1.
    const AccountOutcome last = deleteAccountChecked(admin, store, QStringLiteral("admin"), QString());
    EXPECT_FALSE(last.ok);
    EXPECT_TRUE(last.notice.text.contains(QStringLiteral("最后一个用户")));
    EXPECT_EQ(store.accounts()->size(), 1);
}

// A name gets .mdb when it has none, and a .MDB ending is stored as .mdb. A name that exists is
// refused with or without .mdb. Names that are empty before the extension, hold a path separator
// or "..", or hold "?" are refused.
TEST_F(GradeFixture, NewDatabaseNames)
{
    const struct
    {
        const char *name;
        bool ok;
        const char *text;
    } cases[] = {
        {"二年级", true, "新建数据库成功,请重新登录软件.登录的时候选择刚刚建立的数据库登录. "},
        {"一年级", false, "数据库一年级.mdb已经存在,请换一个名称."},
        {"一年级.mdb", false, "数据库一年级.mdb已经存在,请换一个名称."},
        {"三年级.MDB", true, nullptr},
        {".mdb", false, nullptr},
        {"", false, nullptr},
        {"../外面", false, nullptr},
        {"a/b", false, nullptr},
        {"三年级?", false, nullptr},
    };
    for (const auto &c : cases) {
        const NewDatabaseResult r =
            createNamedDatabase(programDir, QString::fromUtf8(c.name), QStringLiteral("60917"));
        EXPECT_EQ(r.ok, c.ok) << c.name;
        // Only the cases with a text check the text, but every case checks the title.
        if (c.text) EXPECT_EQ(r.notice.text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.notice.title, QStringLiteral("操作提示!"));
    }
    // Only the three good names produced files, listed in code-point order (一 U+4E00, 三 U+4E09, 二
    // U+4E8C).
    EXPECT_EQ(listGradeDatabases(programDir),
              (QStringList{QStringLiteral("一年级.mdb"), QStringLiteral("三年级.mdb"),
                           QStringLiteral("二年级.mdb")}));
    // The "../外面" name must not have written a file outside the program folder.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/../外面.mdb")));
}

// Trailing zero parts are dropped: seconds at 0 remove 秒, seconds and minutes at 0 remove 分 as
// well, and midnight leaves the date alone. A nonzero second keeps the zero hour and minute before
// it, giving 0时0分7秒.
TEST(Backup, TimeTextLeavesOutTrailingZeroParts)
{
    const struct
    {
        int h, m, s;
        const char *text;
    } cases[] = {
        {14, 5, 9, "2010年5月3日14时5分9秒"}, {14, 5, 0, "2010年5月3日14时5分"},
        {14, 0, 0, "2010年5月3日14时"},       {0, 0, 0, "2010年5月3日"},
        {0, 0, 7, "2010年5月3日0时0分7秒"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(backupTimeText(QDateTime(QDate(2010, 5, 3), QTime(c.h, c.m, c.s))),
                  QString::fromUtf8(c.text));
}

// The backup's file name is the time text followed by the database name, and it lands in the 备份
// folder under the program directory.
TEST_F(GradeFixture, BackupGoesToTheBackupFolderAndIsNotListedAsAGrade)
{
    const QDateTime when(QDate(2010, 5, 3), QTime(14, 5, 0));
    const BackupResult r = backupDatabase(store, programDir, QStringLiteral("一年级.mdb"), when);
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    EXPECT_EQ(r.fileName, QStringLiteral("2010年5月3日14时5分一年级.mdb"));
    EXPECT_EQ(
        r.notice.text,
        QStringLiteral(
            "备份成功,备份文件保存在本软件同目录下的“备份”文件夹中,以2010年5月3日14时5分命名的数据库. "));
    EXPECT_EQ(r.path, programDir + QStringLiteral("备份/") + r.fileName);
    EXPECT_TRUE(QFile::exists(r.path));
    // A second backup in the same second keeps the first.
    const BackupResult again = backupDatabase(store, programDir, QStringLiteral("一年级.mdb"), when);
    ASSERT_TRUE(again.ok);
    // A second backup at the same time gets "(2)" before the database name instead of overwriting
    // the first.
    EXPECT_EQ(again.fileName, QStringLiteral("2010年5月3日14时5分(2)一年级.mdb"));

    // Backups of earlier versions beside the grades are not listed either; a grade whose name
    // merely starts with a date is.
    ASSERT_TRUE(QFile::copy(r.path, programDir + QStringLiteral("2009年1月2日3时一年级.mdb")));
    // Of these two copies, the one whose name has a date and an hour before the grade name is
    // hidden as a backup. The one with a date only is listed, ahead of 一年级 since "2" sorts first.
    ASSERT_TRUE(QFile::copy(r.path, programDir + QStringLiteral("2024年9月1日入学.mdb")));
    EXPECT_EQ(listGradeDatabases(programDir),
              (QStringList{QStringLiteral("2024年9月1日入学.mdb"), QStringLiteral("一年级.mdb")}));

    // A backup folder that cannot be made is a failure, not a success.
    TestGrade other;
    ASSERT_TRUE(other.ok);
    // A plain file named 备份 stands where the folder must be made, so creating the folder fails and
    // so must the backup.
    QFile file(other.programDir + QStringLiteral("备份"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const BackupResult failed =
        backupDatabase(other.store, other.programDir, QStringLiteral("一年级.mdb"), when);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.notice.text.startsWith(QStringLiteral("备份失败")))
        << failed.notice.text.toStdString();
}

TEST_F(GradeFixture, RestorePutsTheBackupInPlaceAfterBackingUpTheGrade)
{
    addSubjects({QStringLiteral("语文")});
    addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("张三"), {90});
    const BackupResult saved = backupDatabase(store, programDir, databaseName);
    ASSERT_TRUE(saved.ok);
    addRow(QStringLiteral("期末"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("张三"), {95});
    ASSERT_TRUE(addAccountChecked(UserRole::Administrator, store, QStringLiteral("t"), QStringLiteral("p"),
                                  QStringLiteral("p"))
                    .ok);
    // The CSV of both rows, taken after the backup, is used twice: it shows that refusals change
    // nothing, and it is compared with the safety copy.
    const QByteArray changed = toCsv(store.loadAll()->table);

    // Refusals change nothing and make no backup.
    const struct
    {
        UserRole role;
        QString from;
        const char *starts;
    } refused[] = {
        {UserRole::Guest, saved.path, "游客没有此权限"},
        {UserRole::Administrator, programDir + QStringLiteral("none.mdb"), "恢复失败:备份文件"},
        {UserRole::Administrator, path, "恢复失败:不能用数据库自身来恢复."},
        {UserRole::Administrator, configPath(programDir), "恢复失败:"},
    };
    // Opening for writing truncates the config file to nothing. It then exists but is no database,
    // which the fourth refusal needs, so this must run before the loop.
    QFile(configPath(programDir)).open(QIODevice::WriteOnly); // not a database
    for (const auto &c : refused) {
        const RestoreResult r = restoreBackup(c.role, store, programDir, databaseName, c.from);
        EXPECT_FALSE(r.ok) << c.from.toStdString();
        EXPECT_TRUE(r.notice.text.startsWith(QString::fromUtf8(c.starts))) << r.notice.text.toStdString();
        // A refusal makes no safety copy.
        EXPECT_TRUE(r.safetyCopy.isEmpty());
    }
    // Only the backup made at the start is in the folder.
    EXPECT_EQ(QDir(backupDirectory(programDir)).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(toCsv(store.loadAll()->table), changed);

    // Another connection stays open meanwhile, as the settings window's would.
    ScoreStore other;
    ASSERT_TRUE(other.open(path));
    const RestoreResult r =
        restoreBackup(UserRole::Administrator, store, programDir, databaseName, saved.path);
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    EXPECT_EQ(r.notice.title, QStringLiteral("恢复备份"));
    // The notice names the safety copy it made.
    EXPECT_TRUE(r.notice.text.contains(r.safetyCopy));
    EXPECT_EQ(store.loadAll()->table.dataRowCount(), 1);
    EXPECT_EQ(other.loadAll()->table.dataRowCount(), 1);
    // Accounts come back with the backup: t was added after it and is gone.
    EXPECT_FALSE(store.userExists(QStringLiteral("t")).valueOr(true));
    // The grade as it was before the restore is kept in the backup folder.
    ScoreStore before;
    ASSERT_TRUE(before.open(backupDirectory(programDir) + r.safetyCopy));
    EXPECT_EQ(toCsv(before.loadAll()->table), changed);
}

TEST_F(GradeFixture, DeletionPlansNameWhatGoesAndHowMuch)
{
    // Six rows in all: two exams with three students each; students 1 and 2 are in 1班, student 3
    // in 2班.
    addSubjects({QStringLiteral("语文")});
    for (const char *exam : {"期中", "期末"})
        for (int n = 1; n <= 3; ++n)
            addRow(QString::fromUtf8(exam), n < 3 ? QStringLiteral("1班") : QStringLiteral("2班"),
                   QString::number(n), QStringLiteral("学生%1").arg(n), {80});
    const UserRole admin = UserRole::Administrator;
    // Only deletions of the whole grade, for one exam or for all, offer a backup. The counts
    // follow the rows: 1班 over all exams is 2 students × 2 exams = 4, and 学生3 over all exams is 2.
    const struct
    {
        Selection selection;
        bool allExams;
        const char *question;
        bool backup;
    } plans[] = {
        {Selection::grade(QStringLiteral("期中")), false,
         "将删除 期中 全年级 的 3 条成绩记录, 删除后无法恢复.", true},
        {Selection::ofClass(QStringLiteral("1班"), QStringLiteral("期中")), false,
         "将删除 期中 1班 的 2 条成绩记录, 删除后无法恢复.", false},
        {Selection::ofStudent(QStringLiteral("1班"), QStringLiteral("学生1"), QStringLiteral("期末")), false,
         "将删除 期末 1班 学生1 的 1 条成绩记录, 删除后无法恢复.", false},
        {Selection::ofClass(QStringLiteral("1班")), true,
         "将删除 历次考试 1班 的 4 条成绩记录, 删除后无法恢复.", false},
        {Selection::ofStudent(QStringLiteral("2班"), QStringLiteral("学生3")), true,
         "将删除 历次考试 2班 学生3 的 2 条成绩记录, 删除后无法恢复.", false},
        {Selection::grade(), true,
         "将删除 一年级 历次考试 全年级 的全部 6 条成绩记录和各学科的列, 删除后无法恢复.", true},
    };
    for (const auto &c : plans) {
        const DeletionPlan plan = planDeletion(admin, store, c.selection, c.allExams, databaseName);
        EXPECT_FALSE(plan.stop) << c.question;
        EXPECT_EQ(plan.question, QString::fromUtf8(c.question));
        EXPECT_EQ(plan.offerBackup, c.backup) << c.question;
    }
    // Clearing asks the same question as deleting every exam of the whole grade.
    EXPECT_EQ(planClearing(admin, store, databaseName).question,
              planDeletion(admin, store, Selection::grade(), true, databaseName).question);

    // These stop before any question: the whole grade with no exam and allExams false, a class
    // with no rows, and any guest.
    const struct
    {
        UserRole role;
        Selection selection;
        const char *notice;
    } stops[] = {
        {admin, Selection::grade(), "没有选择考试名称."},
        {admin, Selection::ofClass(QStringLiteral("9班"), QStringLiteral("期中")), "没有可删除的成绩记录."},
        {UserRole::Guest, Selection::grade(QStringLiteral("期中")), "游客没有此权限,请以管理员身份重新登录."},
    };
    for (const auto &c : stops) {
        const DeletionPlan plan = planDeletion(c.role, store, c.selection, false, databaseName);
        EXPECT_TRUE(plan.stop);
        EXPECT_EQ(plan.notice.text, QString::fromUtf8(c.notice));
    }

    // The core refuses a guest itself; an administrator's deletion removes what the plan counted.
    EXPECT_EQ(
        deleteScores(UserRole::Guest, store, Selection::grade(QStringLiteral("期中")), false).notice.text,
        QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    // Neither guest call removed a row, so all six are still there.
    EXPECT_EQ(clearScores(UserRole::Guest, store).notice.text,
              QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    EXPECT_EQ(*store.rowCount(), 6);
    // This removes students 1 and 2 of 期中 in 1班, the 2 rows the plan counted, so 6 − 2 = 4 remain.
    const DeletionOutcome out =
        deleteScores(admin, store, Selection::ofClass(QStringLiteral("1班"), QStringLiteral("期中")), false);
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.deleted, 2);
    EXPECT_EQ(*store.rowCount(), 4);
}
