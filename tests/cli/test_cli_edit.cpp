// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli edit: one student's scores of one exam set and saved as the grid's save does, the
// record printed as `show` prints it, the stale 班名 told on standard error, and every refusal
// told in one line with nothing changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../common/clirun.h"

using namespace marqivo::testing;

namespace {

// The header that show and edit print: each subject's score is followed by its rank, then 总分/总名
// and 主总/主名.
const QString header =
    QStringLiteral("成绩名称,班级,学号,考号,姓名,班名,语文,语名,数学,数名,英语,英名,总分,总名,主总,主名\n");

// Each test starts from a fresh database in a temporary directory, holding two exams imported with
// full marks of 100. The main subjects are 1 and 2, so 主总 is 语文 plus 数学.
class CliEdit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(run({QStringLiteral("new-database"), QStringLiteral("一年级")}).exit, 0);
        // The admin password file that account() passes to every command needing it.
        write(QStringLiteral("密码.txt"), "60917\n");
        // Two students of one name in 2班: an edit cannot tell which is meant.
        write(QStringLiteral("期中.csv"), "成绩名称,班级,学号,考号,姓名,语文,数学,英语\n"
                                          "期中,1班,01,K01,张三,84,90,70\n"
                                          "期中,1班,02,K02,李四,95,60,88\n"
                                          "期中,2班,03,K03,王五,90,99,50\n"
                                          "期中,2班,04,K04,王五,70,70,70\n"
                                          "期末,1班,01,K01,张三,80,80,80\n");
        // The import needs the account, so it is added after the import's own options.
        const CliRun imported = run(QStringList{QStringLiteral("import"), path(QStringLiteral("期中.csv")),
                                                QStringLiteral("--db"), QStringLiteral("一年级.mdb"),
                                                QStringLiteral("--full-marks"), QStringLiteral("100,100,100"),
                                                QStringLiteral("--main-subjects"), QStringLiteral("1,2")} +
                                    account());
        ASSERT_EQ(imported.exit, 0) << imported.err.toStdString();
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList account() const
    {
        return {QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password-file"),
                path(QStringLiteral("密码.txt"))};
    }
    // --dir makes the relative database name resolve inside the temporary directory.
    CliRun run(const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--dir"), dir.path()} + args);
    }
    // edit of a student of 期中 with the account.
    CliRun edit(const QString &cls, const QString &student, const QString &set)
    {
        return run(QStringList{QStringLiteral("edit"), QStringLiteral("--db"), QStringLiteral("一年级.mdb"),
                               QStringLiteral("--exam"), QStringLiteral("期中"), QStringLiteral("--class"),
                               cls, QStringLiteral("--student"), student, QStringLiteral("--set"), set} +
                   account());
    }
    QString show()
    {
        return run({QStringLiteral("show"), QStringLiteral("--db"), QStringLiteral("一年级.mdb")}).out;
    }

    QTemporaryDir dir;
};

TEST_F(CliEdit, AnEditPrintsTheRecordAsShowPrintsItWithItsTotalsAndRanks)
{
    // After 语文=99, the total is 99 + 90 + 70 = 259 and 主总 is 99 + 90 = 189. Ranks are taken over
    // all of 期中. Ties share a rank, and the next score takes the next number: 英语 88 is 1, both 70s
    // are 2.
    const CliRun up = edit(QStringLiteral("1班"), QStringLiteral("张三"), QStringLiteral("语文=99"));
    EXPECT_EQ(up.exit, 0) << up.err.toStdString();
    EXPECT_EQ(up.err, QStringLiteral("修改数据成功,共1条记录.\n"));
    EXPECT_EQ(up.out, header + QStringLiteral("期中,1班,01,K01,张三,,99,1,90,2,70,2,259,1,189,1\n"));

    // An absence and a blank in one call: no score, no share of the totals.
    const CliRun out =
        edit(QStringLiteral("1班"), QStringLiteral("张三"), QStringLiteral("数学=缺考, 英语="));
    EXPECT_EQ(out.exit, 0) << out.err.toStdString();
    EXPECT_EQ(out.out, header + QStringLiteral("期中,1班,01,K01,张三,,99,1,缺考,,,,99,4,99,4\n"));
    // What show prints of the grade afterwards: the other rows ranked again, 期末 as it was.
    EXPECT_EQ(show(), header + QStringLiteral("期中,1班,01,K01,张三,,99,1,缺考,,,,99,4,99,4\n"
                                              "期中,1班,02,K02,李四,,95,2,60,3,88,1,243,1,155,2\n"
                                              "期中,2班,03,K03,王五,,90,3,99,1,50,3,239,2,189,1\n"
                                              "期中,2班,04,K04,王五,,70,4,70,2,70,2,210,3,140,3\n"
                                              "期末,1班,01,K01,张三,,80,1,80,1,80,1,240,1,160,1\n"));
}

TEST_F(CliEdit, AnEditOfARankedClassSaysIts班名AreStale)
{
    // class-rank fills 1班's 班名 for 期中 by 总分, after which edits of that class warn that 班名 is
    // stale.
    const QStringList rankClass =
        QStringList{QStringLiteral("class-rank"), QStringLiteral("--db"), QStringLiteral("一年级.mdb"),
                    QStringLiteral("--exam"),     QStringLiteral("期中"), QStringLiteral("--class"),
                    QStringLiteral("1班"),        QStringLiteral("--by"), QStringLiteral("总分")} +
        account();
    ASSERT_EQ(run(rankClass).exit, 0);
    const CliRun stale = edit(QStringLiteral("1班"), QStringLiteral("李四"), QStringLiteral("英语=90"));
    EXPECT_EQ(stale.exit, 0);
    EXPECT_EQ(stale.errLines(), (QStringList{QStringLiteral("修改数据成功,共1条记录."),
                                             QStringLiteral("班名未重新计算,请重新进行班级排名.")}));
    // 班名 keeps the 2 written by class-rank; the edit does not recompute it.
    EXPECT_EQ(stale.out, header + QStringLiteral("期中,1班,02,K02,李四,2,95,1,60,4,90,1,245,1,155,3\n"));
    // 期末 of 1班 was never ranked.
    const CliRun unranked =
        run(QStringList{QStringLiteral("edit"), QStringLiteral("--db"), QStringLiteral("一年级.mdb"),
                        QStringLiteral("--exam"), QStringLiteral("期末"), QStringLiteral("--class"),
                        QStringLiteral("1班"), QStringLiteral("--student"), QStringLiteral("张三"),
                        QStringLiteral("--set"), QStringLiteral("英语=90")} +
            account());
    EXPECT_EQ(unranked.exit, 0);
    EXPECT_EQ(unranked.err, QStringLiteral("修改数据成功,共1条记录.\n"));
    // Ranked again, the class is consistent: the next edit says so no more than any other.
    ASSERT_EQ(run(rankClass).exit, 0);
    const CliRun ranked = edit(QStringLiteral("1班"), QStringLiteral("李四"), QStringLiteral("英语=90"));
    EXPECT_EQ(ranked.err, QStringLiteral("修改数据成功,共1条记录.\n"));
}

// Every refusal is one line naming what is wrong; nothing changes and nothing is printed on
// standard output. A mistake in the form of the call is wrong usage (2), the rest refused (1).
TEST_F(CliEdit, RefusalsNameTheMistakeAndChangeNothing)
{
    // A snapshot to show that none of the refused calls below altered the database.
    const QString before = show();
    const QString db = QStringLiteral("一年级.mdb");
    const QStringList zhang = {
        QStringLiteral("edit"),   QStringLiteral("--db"),      db,
        QStringLiteral("--exam"), QStringLiteral("期中"),      QStringLiteral("--class"),
        QStringLiteral("1班"),    QStringLiteral("--student"), QStringLiteral("张三")};
    const auto set = [](const QString &items) { return QStringList{QStringLiteral("--set"), items}; };
    const struct
    {
        QStringList args;
        int exit;
        QString firstLine;
    } cases[] = {
        {zhang + set(QStringLiteral("语文=99")), 1, QStringLiteral("游客没有此权限,请以管理员身份重新登录.")},
        {zhang + set(QStringLiteral("语文=99")) +
             QStringList{QStringLiteral("--user"), QStringLiteral("admin"), QStringLiteral("--password"),
                         QStringLiteral("x")},
         1, QStringLiteral("您输入的口令不对,请重新输入.")},
        {zhang + set(QStringLiteral("语文=99,物理=80")) + account(), 1,
         QStringLiteral("没有“物理”这一学科.本年级的学科: 语文、数学、英语.")},
        {zhang + set(QStringLiteral("语文=99,数学=良好")) + account(), 1,
         QStringLiteral("数学的成绩“良好”不对:只能是数字、缺考标记(")},
        {zhang + set(QStringLiteral("总分=300")) + account(), 1,
         QStringLiteral("总分由各科成绩算出,不能直接修改.")},
        {QStringList{QStringLiteral("edit"), QStringLiteral("--db"), db, QStringLiteral("--exam"),
                     QStringLiteral("期中"), QStringLiteral("--class"), QStringLiteral("1班"),
                     QStringLiteral("--student"), QStringLiteral("赵六")} +
             set(QStringLiteral("语文=99")) + account(),
         1, QStringLiteral("没有找到期中 1班 赵六的成绩记录.")},
        {QStringList{QStringLiteral("edit"), QStringLiteral("--db"), db, QStringLiteral("--exam"),
                     QStringLiteral("期中"), QStringLiteral("--class"), QStringLiteral("2班"),
                     QStringLiteral("--student"), QStringLiteral("王五")} +
             set(QStringLiteral("语文=99")) + account(),
         1, QStringLiteral("期中 2班 王五有2条成绩记录(考号 K03、K04),无法确定要修改哪一条.")},
        {zhang + set(QStringLiteral("语文99")) + account(), 2,
         QStringLiteral("“语文99”不是“学科=成绩”的形式.")},
        {zhang.mid(0, 7) + set(QStringLiteral("语文=99")) + account(), 2,
         QStringLiteral("缺少选项--student.")},
    };
    for (const auto &c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.join(u' ').toStdString() << r.err.toStdString();
        // Only the start is compared, since some messages go on, such as the list of allowed score
        // forms.
        EXPECT_TRUE(r.err.startsWith(c.firstLine)) << r.err.toStdString();
        // Only the refusals with exit 1 are held to a single line of standard error.
        if (c.exit == 1) EXPECT_EQ(r.errLines().size(), 1) << r.err.toStdString();
        EXPECT_EQ(r.out, QString());
    }
    // The whole database still prints exactly as before the refused calls.
    EXPECT_EQ(show(), before);
}

} // namespace
