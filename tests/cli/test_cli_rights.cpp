// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli's rights and its keeping of the grade: without an account every command that changes
// data is refused as the windows refuse a guest; accounts are listed by name only; backup and
// restore go through the backup folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../common/clirun.h"
#include "../common/testgrade.h"
#include "ops/login.h"
#include "ops/maintenance.h"

using namespace marqivo;
using namespace marqivo::testing;

namespace {

// The exact text, newline included, that every refused change must write to standard error.
const QString refusal = QStringLiteral("游客没有此权限,请以管理员身份重新登录.\n");

// TestGrade supplies the database path, the program folder, the database name and an open
// ScoreStore. SetUp builds the sample grade beside the database and copies it over the database.
class CliRights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(buildGrade(g.path + QStringLiteral(".sample")));
        ASSERT_TRUE(reset());
    }
    // The sample grade in place of the fixture's empty one.
    bool reset()
    {
        // The store is closed before the file is removed and the copy made, then reopened. grade()
        // reads through that store, so it must be open on the new file.
        g.store.close();
        QFile::remove(g.path);
        // Returns false if either the copy or the reopening fails, and SetUp asserts on it.
        return QFile::copy(g.path + QStringLiteral(".sample"), g.path) && g.store.open(g.path).ok();
    }
    // --dir and --db are inserted after the command word, because commands such as accounts take
    // their action after them. For example, {"accounts", "list"} becomes accounts --dir D --db N
    // list, followed by more.
    CliRun run(const QStringList &command, const QStringList &more = {}, const QByteArray &input = {})
    {
        return runCli(
            command.mid(0, 1) +
                QStringList{QStringLiteral("--dir"), g.programDir, QStringLiteral("--db"), g.databaseName} +
                command.mid(1) + more,
            input);
    }
    QStringList admin() const
    {
        return {QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password-file"),
                passwordFile()};
    }
    // Rewrites pw.txt on each call and returns its path whether or not the write succeeded. The
    // restore test also uses it as a file that is not a database.
    QString passwordFile() const
    {
        const QString path = g.programDir + QStringLiteral("pw.txt");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("60917\n");
        return path;
    }
    // The whole score table as CSV bytes, so a before/after comparison covers every cell.
    QByteArray grade() { return toCsv(g.store.loadAll()->table); }
    QStringList backups() const
    {
        // Files only, sorted by name, so a single backup compares equal to a one-element list.
        return QDir(backupDirectory(g.programDir)).entryList(QDir::Files, QDir::Name);
    }

    TestGrade g;
};

} // namespace

TEST_F(CliRights, WithoutAnAccountEveryChangeIsRefused)
{
    const QByteArray before = grade();
    const QString workbook = g.programDir + QStringLiteral("成绩.csv");
    {
        QFile f(workbook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("成绩名称,班级,学号,考号,姓名,语文\n期末,1班,01,K01,张三,90\n");
    }
    // Every call is made with no --user. The list includes accounts list, so even reading the
    // account names needs an admin.
    const QList<QStringList> changes = {
        {QStringLiteral("delete"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("delete"), QStringLiteral("--class"), QStringLiteral("1班"),
         QStringLiteral("--all-exams")},
        {QStringLiteral("clear")},
        {QStringLiteral("class-rank"), QStringLiteral("--exam"), QStringLiteral("期中"),
         QStringLiteral("--class"), QStringLiteral("1班"), QStringLiteral("--by"), QStringLiteral("语文")},
        {QStringLiteral("edit"), QStringLiteral("--exam"), QStringLiteral("期中"), QStringLiteral("--class"),
         QStringLiteral("1班"), QStringLiteral("--student"), QStringLiteral("张三"), QStringLiteral("--set"),
         QStringLiteral("语文=99")},
        {QStringLiteral("import"), workbook, QStringLiteral("--full-marks"), QStringLiteral("100")},
        {QStringLiteral("full-marks"), QStringLiteral("--set"), QStringLiteral("100,100,100,300")},
        {QStringLiteral("restore"), QStringLiteral("--from"), g.path + QStringLiteral(".sample")},
        {QStringLiteral("accounts"), QStringLiteral("list")},
        {QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral("t"), QStringLiteral("pw")},
        {QStringLiteral("accounts"), QStringLiteral("passwd"), QStringLiteral("admin"), QStringLiteral("pw")},
        {QStringLiteral("accounts"), QStringLiteral("delete"), QStringLiteral("admin")},
    };
    for (const QStringList &command : changes) {
        const CliRun r = run(command);
        EXPECT_EQ(r.exit, 1) << command.join(' ').toStdString();
        EXPECT_EQ(r.err, refusal) << command.join(' ').toStdString();
        EXPECT_EQ(r.out, QString()) << command.join(' ').toStdString();
    }
    // After all the refusals: the table is unchanged, no config file was created, no backup was
    // written, and the admin password still works.
    EXPECT_EQ(grade(), before);
    EXPECT_FALSE(QFile::exists(configPath(g.programDir)));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_TRUE(*checkLogin(g.store, QStringLiteral("admin"), QStringLiteral("60917")));
    // Reading needs no account.
    EXPECT_EQ(run({QStringLiteral("show"), QStringLiteral("--exam"), QStringLiteral("期中")}).exit, 0);
}

TEST_F(CliRights, AccountsAreListedByNameAndBlanksGoAsAtLogin)
{
    const QString newPassword = g.programDir + QStringLiteral("new.txt");
    {
        QFile f(newPassword);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("  geheim \n");
    }
    // The name and the password file both carry surrounding blanks.
    CliRun r = run({QStringLiteral("accounts"), QStringLiteral("add"), QStringLiteral(" 班主任 "),
                    QStringLiteral("--new-password-file"), newPassword},
                   admin());
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    r = run({QStringLiteral("accounts"), QStringLiteral("list")}, admin());
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    // Standard output holds only the account names, one per line, in this order.
    EXPECT_EQ(r.out, QStringLiteral("admin\n班主任\n")); // never a stored hash
    // Blanks around the name and the password are dropped, as the login drops them.
    EXPECT_TRUE(*checkLogin(g.store, QStringLiteral("班主任"), QStringLiteral("geheim")));
    // A CLI login with the same padded file must also pass, so adding and logging in trim the same
    // way.
    r = runCli({QStringLiteral("--dir"), g.programDir, QStringLiteral("login"), QStringLiteral("--db"),
                g.databaseName, QStringLiteral("--user"), QStringLiteral("班主任"),
                QStringLiteral("--password-file"), newPassword});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
}

TEST_F(CliRights, BackupAndRestoreGoThroughTheBackupFolder)
{
    const QByteArray saved = grade();
    CliRun r = run({QStringLiteral("backup")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // backup prints the backup's file name on standard output. Its note about the backup folder
    // goes to standard error.
    const QString name = r.out.trimmed();
    EXPECT_TRUE(name.endsWith(QStringLiteral("一年级.mdb")));
    EXPECT_EQ(backups(), QStringList{name});
    EXPECT_TRUE(r.err.contains(QStringLiteral("“备份”文件夹"))) << r.err.toStdString();
    // The backup does not show up as a second database in the databases listing.
    EXPECT_EQ(runCli({QStringLiteral("--dir"), g.programDir, QStringLiteral("databases")}).out,
              QStringLiteral("一年级.mdb\n"));

    // Deleting an exam as admin gives the restore something to undo.
    ASSERT_EQ(run({QStringLiteral("delete"), QStringLiteral("--exam"), QStringLiteral("期中")}, admin()).exit,
              0);
    const QByteArray changed = grade();
    ASSERT_NE(changed, saved);

    // The name backup printed is found in the backup folder.
    r = run({QStringLiteral("restore"), QStringLiteral("--from"), name}, admin());
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // Before replacing the grade, restore keeps the current state as a second backup and prints
    // that file's name. Opening it below shows it holds the changed table.
    const QString safety = r.out.trimmed();
    EXPECT_EQ(backups().size(), 2);
    EXPECT_TRUE(backups().contains(safety));
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("已用备份文件") + name)) << r.err.toStdString();
    EXPECT_EQ(grade(), saved);
    ScoreStore before;
    ASSERT_TRUE(before.open(backupDirectory(g.programDir) + safety));
    EXPECT_EQ(toCsv(before.loadAll()->table), changed);

    // A file that is no grade database changes nothing.
    r = run({QStringLiteral("restore"), QStringLiteral("--from"), passwordFile()}, admin());
    // The password file is not a database, so restore fails with exit 1 and leaves the grade as it
    // was.
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("恢复失败:"))) << r.err.toStdString();
    EXPECT_EQ(grade(), saved);
    // restore without --from is a usage error (exit 2), not a failure.
    EXPECT_EQ(run({QStringLiteral("restore")}, admin()).exit, 2);
}
