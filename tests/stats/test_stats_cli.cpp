// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics commands of marqivo-cli on a small grade: the CSV is the grid's table, notices go
// to standard error, and a stop by a notice exits 1 with nothing on standard output.
#include <gtest/gtest.h>

#include "../common/clirun.h"
#include "../common/testgrade.h"

using namespace marqivo;
using marqivo::testing::CliRun;
using marqivo::testing::TestGrade;

namespace {

// Wraps the command's own arguments between --dir and --db: {"bands"} becomes --dir <programDir>
// bands --db <databaseName>.
CliRun runCli(const TestGrade &g, const QStringList &args)
{
    return marqivo::testing::runCli(QStringList{QStringLiteral("--dir"), g.programDir} + args +
                                    QStringList{QStringLiteral("--db"), g.databaseName});
}

// Each test gets a fresh grade: two subjects with full marks of 100; exam 期'中 has three students
// in two classes, 期末 has one, and O'Neil appears in both classes.
class StatsCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("数学")}));
        ASSERT_TRUE(g.setFullMarks({QStringLiteral("100"), QStringLiteral("100")}));
        const struct
        {
            const char *exam, *cls, *number, *name;
            double chinese, maths;
        } rows[] = {
            {"期'中", "1班", "01", "O'Neil", 85, 59},
            {"期'中", "1班", "02", "李四", 40, 100},
            {"期'中", "2班", "01", "O'Neil", 72.5, 61},
            {"期末", "1班", "01", "O'Neil", 95, 80},
        };
        for (const auto &r : rows)
            ASSERT_TRUE(g.addRow(QString::fromUtf8(r.exam), QString::fromUtf8(r.cls),
                                 QString::fromUtf8(r.number), QString::fromUtf8(r.name),
                                 {{QStringLiteral("语文"), r.chinese}, {QStringLiteral("数学"), r.maths}}));
    }

    CliRun cli(const QStringList &args) { return runCli(g, args); }

    TestGrade g;
};

TEST_F(StatsCli, ThreeRatePrintsTheGridOfTheWindow)
{
    // In 1班, 语文 85 and 40 and 数学 59 and 100 give cells such as 1/0.5, one student of the class's
    // two; 2班 has a single student, so its counts are 0/0 or 1/1.
    const CliRun r = cli({QStringLiteral("three-rate"), QStringLiteral("--exam"), QStringLiteral("期'中")});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("班/名,人/次,名次,语优,语及,语差,数优,数及,数差,语实/缺,数实/缺\n"
                                    "1班,2,,1/0.5,1/0.5,0/0,1/0.5,1/0.5,0/0,2/0,2/0\n"
                                    "2班,1,,0/0,1/1,0/0,0/0,1/1,0/0,1/0,1/0\n"));
    EXPECT_EQ(r.err, QString());

    // Without --exam the command does not stop: it exits 0, counts over every exam and says so on
    // standard error.
    const CliRun all = cli({QStringLiteral("three-rate")});
    EXPECT_EQ(all.exit, 0);
    EXPECT_EQ(all.err, QStringLiteral("没有选择考试名称,当前统计历次考试次数的成绩.\n"));
    EXPECT_TRUE(all.out.startsWith(QStringLiteral("班/名,人/次,名次,语优")));
}

TEST_F(StatsCli, AveragesAndExtremesAsTheirTables)
{
    // 1班 averages (85 + 40) / 2 = 62.5 and (59 + 100) / 2 = 79.5; the line under each class places
    // it against the other: 62.5 below 2班's 72.5 gives 2, and 79.5 above 61 gives 1.
    const CliRun averages =
        cli({QStringLiteral("averages"), QStringLiteral("--exam"), QStringLiteral("期'中")});
    EXPECT_EQ(averages.exit, 0);
    EXPECT_EQ(averages.out,
              QStringLiteral("班/名,人/次,语文,数学,语实/缺,数实/缺\n1班,2,62.5,79.5,2/0,2/0\n,,2,1,,\n"
                             "2班,1,72.5,61,1/0,1/0\n,,1,2,,\n"));

    // The student of 2班 only, over every exam, whatever exam is given.
    const CliRun student = cli({QStringLiteral("extremes"), QStringLiteral("--exam"), QStringLiteral("期末"),
                                QStringLiteral("--class"), QStringLiteral("2班"), QStringLiteral("--student"),
                                QStringLiteral("O'Neil")});
    EXPECT_EQ(student.exit, 0);
    EXPECT_EQ(student.out,
              QStringLiteral("项目,备注,语文,数学\n参考数,历次考试,1,1\n总分,历次考试,72.5,61\n"
                             "平均分,历次考试,72.5,61\n最高分,历次考试,72.5,61\n最低分,历次考试,72.5,61\n"
                             "缺考数,历次考试,0,0\n"));
}

TEST_F(StatsCli, BandsStopWithoutAnExamForTheGrade)
{
    // For the grade node with no exam, bands stops: exit 1, empty standard output, one notice.
    const CliRun stopped = cli({QStringLiteral("bands")});
    EXPECT_EQ(stopped.exit, 1);
    EXPECT_EQ(stopped.out, QString());
    EXPECT_EQ(stopped.err, QStringLiteral("左侧的考试内容尚未选择,没有需要计算的数据.\n"));

    // 1班's four scores fall into the bands one each: 语文 85 and 40 give 1 in 80-99% and 1 in
    // 40-59%, 数学 100 and 59 give 1 in 100% and 1 in 40-59%.
    const CliRun cls = cli({QStringLiteral("bands"), QStringLiteral("--exam"), QStringLiteral("期'中"),
                            QStringLiteral("--class"), QStringLiteral("1班")});
    EXPECT_EQ(cls.exit, 0);
    EXPECT_EQ(cls.out, QStringLiteral("1班2,100%段,80-99%段,60-79%段,40-59%段,40%下段,实考,缺考\n"
                                      "语文,0,1,0,1,0,2,0\n数学,1,0,0,1,0,2,0\n"));
}

// A class without a name stops the window's tree with "加入失败.": every command that loads the
// grade's lists says it too, and every class keeps the size of its real students.
TEST(StatsCliGrades, EmptyClassNameIsReportedAndSizesStayReal)
{
    TestGrade g;
    ASSERT_TRUE(g.ok);
    ASSERT_TRUE(g.addSubjects({QStringLiteral("语文")}));
    ASSERT_TRUE(g.setFullMarks({QStringLiteral("100")}));
    const struct
    {
        const char *cls, *number, *name;
        double score;
    } rows[] = {
        {"1班", "01", "甲", 90}, {"", "02", "乙", 50}, {"2班", "03", "丙", 85}, {"2班", "04", "丁", 30}};
    for (const auto &r : rows)
        ASSERT_TRUE(g.addRow(QStringLiteral("期中"), QString::fromUtf8(r.cls), QString::fromUtf8(r.number),
                             QString::fromUtf8(r.name), {{QStringLiteral("语文"), r.score}}));

    const QString exam = QStringLiteral("期中");
    const QStringList commands[] = {
        {QStringLiteral("show")},
        {QStringLiteral("three-rate"), QStringLiteral("--exam"), exam},
        {QStringLiteral("averages"), QStringLiteral("--exam"), exam},
        {QStringLiteral("bands"), QStringLiteral("--exam"), exam},
        {QStringLiteral("extremes")},
        {QStringLiteral("export"), QStringLiteral("--table"), QStringLiteral("extremes"),
         QStringLiteral("--out"), g.programDir + QStringLiteral("极值.csv")},
    };
    // The notice leads standard error, but none of these commands stops on it.
    for (const QStringList &args : commands) {
        const CliRun r = runCli(g, args);
        EXPECT_EQ(r.exit, 0) << args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("加入失败.\n"))) << args.join(' ').toStdString();
    }
    // The nameless class appears as its own row with the empty name, sized 1 from its single
    // student, while 2班 keeps 2: 85 and 30 give 1/0.5 in each rate.
    const CliRun rates = runCli(g, commands[1]);
    EXPECT_EQ(rates.out, QStringLiteral("班/名,人/次,名次,语优,语及,语差,语实/缺\n"
                                        "1班,1,,1/1,1/1,0/0,1/0\n"
                                        ",1,,0/0,0/0,0/0,1/0\n"
                                        "2班,2,,1/0.5,1/0.5,1/0.5,2/0\n"));
}

// A grade without scores: the three rates and the averages give the grid's header and say why;
// the score bands and extreme values stop.
TEST(StatsCliGrades, EmptyGrade)
{
    TestGrade g;
    ASSERT_TRUE(g.ok);
    const QString noData = QStringLiteral("尚无成绩数据,无法计算;请先导入成绩.\n");
    // Every command gets the same notice; three-rate and averages still print the header of their
    // table, while bands and extremes stop with exit 1 and print nothing.
    const struct
    {
        QString command;
        int exit;
        QString out;
    } cases[] = {
        {QStringLiteral("three-rate"), 0, QStringLiteral("班/名,人/次,名次\n")},
        {QStringLiteral("averages"), 0, QStringLiteral("班/名,人/次\n")},
        {QStringLiteral("bands"), 1, QString()},
        {QStringLiteral("extremes"), 1, QString()},
    };
    for (const auto &c : cases) {
        const CliRun r = runCli(g, {c.command, QStringLiteral("--exam"), QStringLiteral("期中")});
        EXPECT_EQ(r.exit, c.exit) << c.command.toStdString();
        EXPECT_EQ(r.out, c.out) << c.command.toStdString();
        EXPECT_EQ(r.err, noData) << c.command.toStdString();
    }
}

} // namespace
