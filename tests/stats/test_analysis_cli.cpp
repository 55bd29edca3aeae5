// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis commands of marqivo-cli: the grid as CSV, notices on standard error, bad options
// refused with the reason and exit 1, and export and print of the five tables.
#include <gtest/gtest.h>

#include <QFile>

#include "../common/clirun.h"
#include "analysisgrade.h"

using namespace marqivo;
using marqivo::testing::CliRun;
using marqivo::testing::TestGrade;

namespace {

// SetUp builds the hand-computed grade in a program directory, and cli runs marqivo-cli against
// that grade's directory and database.
class AnalysisCli : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(marqivo::testing::buildAnalysisGrade(g)); }

    CliRun cli(const QStringList &args)
    {
        // --dir comes before the command's own arguments and --db after them.
        return marqivo::testing::runCli(QStringList{QStringLiteral("--dir"), g.programDir} + args +
                                        QStringList{QStringLiteral("--db"), g.databaseName});
    }

    TestGrade g;
};

TEST_F(AnalysisCli, EachViewPrintsItsGrid)
{
    // --subject limits the table to 语文. Its four rows are those of the window's Quality table.
    const CliRun quality = cli({"quality", "--exam", "期中", "--subject", "语文"});
    EXPECT_EQ(quality.exit, 0) << quality.err.toStdString();
    EXPECT_EQ(quality.err, QString());
    EXPECT_EQ(quality.out,
              QStringLiteral("学科,班级,人数,平均分,标准差,中位数,最高分,最低分,超均率,难度,区分度\n"
                             "语文,1班,3,80,8.16,80,90,70,0.79%,0.8,0.2\n"
                             "语文,2班,4,81.25,14.31,82.5,100,60,2.36%,0.81,0.4\n"
                             "语文,3班,1,70,0,70,70,70,-11.81%,0.7,0\n"
                             "语文,年级,8,79.38,11.84,80,100,60,,0.79,0.3\n"));

    // The class rows keep their ranks among the whole grade: 张三 is 2nd of 8.
    const CliRun z = cli({"zscores", "--exam", "期中", "--class", "1班"});
    EXPECT_EQ(z.exit, 0);
    EXPECT_EQ(z.out, QStringLiteral("班级,学号,姓名,语文Z,数学Z,Z合计,标准分名次\n"
                                    "1班,01,张三,0.9,0.6,1.49,2\n"
                                    "1班,02,李四,0.05,,0.05,5\n"
                                    "1班,03,王五,-0.79,-2.13,-2.92,8\n"));

    // Students of one exam only are counted on standard error; the run still succeeds.
    const CliRun progress = cli({"progress", "--from", "期中", "--to", "期末", "--class", "2班"});
    EXPECT_EQ(progress.exit, 0);
    EXPECT_EQ(progress.err, QString()); // no one of 2班 sat only one of them
    // The first data row is the largest gain in 2班.
    EXPECT_EQ(progress.out.section('\n', 1, 1), QStringLiteral("2班,06,孙八,130,5,190,1,4,3,1,2"));
    // Five newlines: the header plus the four students of 2班.
    EXPECT_EQ(progress.out.count('\n'), 5);

    // With --student, no --from or --to is needed. Section 2 is the second pair of exams.
    const CliRun student = cli({"progress", "--class", "1班", "--student", "张三"});
    EXPECT_EQ(student.exit, 0);
    EXPECT_EQ(student.out.section('\n', 2, 2), QStringLiteral("期末,补考,1班,01,张三,180,2,176,1,1,1,1,0"));

    const CliRun borderline = cli({"borderline", "--exam", "期中", "--top", "3", "--margin", "20"});
    EXPECT_EQ(borderline.exit, 0);
    EXPECT_EQ(borderline.out, QStringLiteral("班级,学号,姓名,分数,年级名次,距线\n"
                                             "2班,04,赵六,145,3,0\n"
                                             "3班,08,吴十,145,3,0\n"
                                             "2班,06,孙八,130,5,-15\n"));

    // The bands "3,1" come out as 1 then 3, and the ranks are those of 语文. The grade's 前3名 is 3 of
    // 8, which is 37.5%.
    const CliRun bands = cli({"rank-bands", "--exam", "期中", "--bands", "3,1", "--subject", "语文"});
    EXPECT_EQ(bands.exit, 0);
    // 语文 ranks: 张三 90 is 2nd, 周九 100 1st, 赵六 85 3rd.
    EXPECT_EQ(bands.out, QStringLiteral("班级,人数,前1名,前1名占比,前3名,前3名占比\n"
                                        "1班,3,0,0%,1,33.33%\n"
                                        "2班,4,1,25%,2,50%\n"
                                        "3班,1,0,0%,0,0%\n"
                                        "年级,8,1,12.5%,3,37.5%\n"));
}

TEST_F(AnalysisCli, BadInputIsRefusedWithTheReason)
{
    const struct
    {
        QStringList args;
        QString message;
    } cases[] = {
        {{"quality", "--exam", "月考"}, "考试月考不存在,请检查考试名称."},
        {{"progress", "--from", "期中", "--to", "期中"}, "进退步要比较两次不同的考试,请选择另一次考试."},
        {{"borderline", "--exam", "期中", "--margin", "5"}, "请给出分数线或名次(前N名)."},
        {{"borderline", "--exam", "期中", "--line", "150", "--margin", "-5"}, "临界幅度不能为负数."},
        {{"borderline", "--exam", "期中", "--line", "高分", "--margin", "5"}, "分数线必须是数字:高分"},
        {{"rank-bands", "--exam", "期中", "--bands", "10,前50"},
         "名次段必须是用逗号分开的正整数(例如 10,50,100,200):10,前50"},
        {{"zscores"}, "请先选择考试名称."},
    };
    // A refusal exits with 1, prints nothing on standard output, and writes the message with a
    // trailing newline to standard error.
    for (const auto &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exit, 1) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, QString());
        EXPECT_EQ(r.err, c.message + QLatin1Char('\n'));
    }
}

TEST_F(AnalysisCli, ExportAndPrintTakeTheFiveTables)
{
    const QString csvPath = g.programDir + QStringLiteral("名次段.csv");
    const CliRun exported =
        cli({"export", "--table", "rank-bands", "--exam", "期中", "--bands", "1,3", "--out", csvPath});
    EXPECT_EQ(exported.exit, 0) << exported.err.toStdString();
    QFile file(csvPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const CliRun shown = cli({"rank-bands", "--exam", "期中", "--bands", "1,3"});
    // The byte-order mark and carriage returns are removed from the file before it is compared
    // with standard output.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).remove(QLatin1Char('\r')), shown.out);

    // v[1] is the table name, which is reused to name each PDF and XLSX file.
    const QStringList views[] = {
        {"--table", "quality", "--exam", "期中"},
        {"--table", "zscores", "--exam", "期中"},
        {"--table", "progress", "--from", "期中", "--to", "期末"},
        {"--table", "borderline", "--exam", "期中", "--line", "150", "--margin", "10"},
        {"--table", "rank-bands", "--exam", "期中"},
    };
    for (const QStringList &v : views) {
        const QString pdf = g.programDir + v[1] + QStringLiteral(".pdf");
        const CliRun printed = cli(QStringList{"print"} + v + QStringList{"--pdf", pdf});
        EXPECT_EQ(printed.exit, 0) << v[1].toStdString() << printed.err.toStdString();
        // Only the PDF's size is checked, as a sign that the table was drawn.
        EXPECT_GT(QFile(pdf).size(), 1000) << v[1].toStdString();
        const QString xlsx = g.programDir + v[1] + QStringLiteral(".xlsx");
        EXPECT_EQ(cli(QStringList{"export"} + v + QStringList{"--out", xlsx}).exit, 0);
        EXPECT_TRUE(QFile::exists(xlsx));
    }
    // A bad option stops export before anything is written.
    const CliRun refused = cli({"export", "--table", "borderline", "--exam", "期中", "--margin", "5", "--out",
                                g.programDir + QStringLiteral("x.xlsx")});
    EXPECT_EQ(refused.exit, 1);
    EXPECT_FALSE(QFile::exists(g.programDir + QStringLiteral("x.xlsx")));
}

} // namespace
