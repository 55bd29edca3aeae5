// SPDX-License-Identifier: GPL-3.0-or-later
// A grade that cannot be read is never shown as an empty grade: every reading command says why,
// prints no table and exits 1.
#include <gtest/gtest.h>

#include "../common/clirun.h"
#include "../common/testgrade.h"

using namespace marqivo;
using namespace marqivo::testing;

// The grade is spoilt by dropping the index and then the class column. The file still opens, but
// reading the scores fails, and that failure must reach the user from every reading command.
TEST(CliFailures, ADamagedGradeIsReportedByEveryReadingCommand)
{
    TestGrade g;
    ASSERT_TRUE(g.ok);
    ASSERT_TRUE(g.addSubjects({QStringLiteral("语文")}));
    ASSERT_TRUE(g.addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                         QStringLiteral("甲"), {{QStringLiteral("语文"), 95}}));
    ASSERT_TRUE(g.store.exec(QStringLiteral("DROP INDEX gy_cj_class")));
    ASSERT_TRUE(g.store.exec(QStringLiteral("ALTER TABLE gy_cj DROP COLUMN 班级")));
    const QStringList base = {QStringLiteral("--dir"), g.programDir, QStringLiteral("--db"), g.databaseName};
    const QList<QStringList> commands = {
        {QStringLiteral("three-rate"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("averages")},
        {QStringLiteral("bands"), QStringLiteral("--exam"), QStringLiteral("期中")},
        {QStringLiteral("extremes")},
        {QStringLiteral("show"), QStringLiteral("--exam"), QStringLiteral("期中"), QStringLiteral("--class"),
         QStringLiteral("1班")},
    };
    for (const QStringList &command : commands) {
        // The subcommand name has to come first, before the shared --dir/--db options and then its
        // own options. For example {"bands","--exam","期中"} becomes bands --dir <dir> --db 一年级.mdb
        // --exam 期中.
        const CliRun run = runCli(command.mid(0, 1) + base + command.mid(1));
        // runCli gives -1 for a crash or a timeout, so only a clean exit with status 1 passes.
        EXPECT_EQ(run.exit, 1) << command.join(' ').toStdString();
        // No table, not even its header, reaches standard output.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        // The reason goes to standard error, after this prefix.
        EXPECT_TRUE(run.err.contains(QStringLiteral("数据库操作失败:"))) << run.err.toStdString();
    }
}
