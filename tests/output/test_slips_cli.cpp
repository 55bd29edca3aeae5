// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli levels and slips on the sample grade: the rule is shown and set with an account,
// the slips' text in the PDF and cells in the workbook, levels alone reveal no score or rank, and
// bad input exits 1 with nothing written.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../common/clirun.h"
#include "../common/testgrade.h"
#include "import/workbook.h"

using marqivo::testing::runCli;

namespace {

// Each test gets its own temporary directory holding a freshly built sample grade database, and
// every CLI run is pointed at it, so tests share no configuration, level rule or output files.
class SlipsCli : public ::testing::Test
{
protected:
    // Both assertions must hold before any test body runs; if the directory or the grade cannot be
    // made, the test stops here instead of failing later on confusing CLI errors.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(marqivo::testing::buildGrade(path(db)));
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // Prepending --dir makes the configuration and the relative database name resolve inside the
    // temporary directory; `input` is handed to runCli, which the level-rule test uses to feed a
    // password through --password-file -.
    marqivo::testing::CliRun cli(const QStringList &args, const QByteArray &input = {})
    {
        return runCli(QStringList{QStringLiteral("--dir"), dir.path()} + args, input);
    }

    // 语文, 数学, 英语 out of 100 and 总分 out of 300.
    void setFullMarks()
    {
        // Without these values, a slip showing levels has no full mark to grade against and prints
        // a notice instead, which is what SubjectWithoutFullMarkGetsNoLevelAndANotice relies on by
        // skipping this call.
        ASSERT_TRUE(marqivo::IniFile(marqivo::configPath(dir.path() + QLatin1Char('/')))
                        .setValues(marqivo::fullMarkSection(db),
                                   {{"1", "100"}, {"2", "100"}, {"3", "100"}, {"4", "300"}}));
    }

    // Runs pdftotext with -layout and "-" so the laid-out text of every page comes back on
    // standard output; the wait is capped at 60 seconds and a timeout is reported as a test
    // failure.
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir dir;
    const QString db = QStringLiteral("一年级.mdb");
};

} // namespace

// Showing the rule needs no account, but setting it needs --user and a password read from standard
// input; both failed sets must leave the default rule in place.
TEST_F(SlipsCli, LevelRuleIsShownAndSetOnlyWithAnAccount)
{
    const QStringList show = {QStringLiteral("levels"), QStringLiteral("--db"), db};
    auto r = cli(show);
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("share:A=85,B=70,C=60,D\n"));

    const QStringList set =
        show + QStringList{QStringLiteral("--user"), QStringLiteral("admin"),
                           QStringLiteral("--password-file"), QStringLiteral("-"), QStringLiteral("--set")};
    // A=40, B=40 and C=40 add up to 120, so this is refused with exit 1 even though the password
    // is right.
    r = cli(set + QStringList{QStringLiteral("position:A=40,B=40,C=40,D")}, "60917\n");
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("合计不能超过100"))) << r.err.toStdString();
    r = cli(set + QStringList{QStringLiteral("position:A=20,B=30,C=30,D")}, "wrong\n");
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("您输入的口令不对,请重新输入."))) << r.err.toStdString();
    // Reading the rule again proves that neither the over-100 rule nor the wrong password wrote
    // anything.
    EXPECT_EQ(cli(show).out, QStringLiteral("share:A=85,B=70,C=60,D\n"));

    // 20 + 30 + 30 = 80 is within 100 and the password is right, so this set is the one that takes
    // effect.
    r = cli(set + QStringList{QStringLiteral("position:A=20,B=30,C=30,D")}, "60917\n");
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(cli(show).out, QStringLiteral("position:A=20,B=30,C=30,D\n"));
}

// With --per-page 2, the three students of 1班 need two pages: two slips on the first and one on
// the second.
TEST_F(SlipsCli, PdfHoldsOneSlipPerStudentOfTheClassInNumberOrder)
{
    setFullMarks();
    const QString pdf = path(QStringLiteral("成绩条.pdf"));
    const auto r = cli({QStringLiteral("slips"), QStringLiteral("--db"), db, QStringLiteral("--exam"),
                        QStringLiteral("期中"), QStringLiteral("--class"), QStringLiteral("1班"),
                        QStringLiteral("--show"), QStringLiteral("scores,ranks,levels"),
                        QStringLiteral("--per-page"), QStringLiteral("2"), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    // pdftotext does not keep the blanks between words exactly.
    const QString compact = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
    // Every slip carries this title, so three titles means exactly one slip per student of 1班; 赵六
    // is not in 1班 and must not appear.
    EXPECT_EQ(compact.count(QStringLiteral("期中1班成绩条")), 3) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("赵六")));
    const qsizetype a = text.indexOf(QStringLiteral("张三")), b = text.indexOf(QStringLiteral("李四")),
                    c = text.indexOf(QStringLiteral("王五"));
    // The first occurrences of the names must follow 学号 order 01, 02, 03.
    EXPECT_TRUE(a >= 0 && a < b && b < c) << text.toStdString();
    // Two slips on the first page, one on the second.
    EXPECT_TRUE(compact.contains(QStringLiteral("第1页")) && compact.contains(QStringLiteral("第2页")));
    EXPECT_FALSE(compact.contains(QStringLiteral("第3页")));
    // 张三: 90 A, 80 B, 70 B, 总分 240 (80 %) B; grade ranks 2, 3, 4 and 3; class rank 2.
    const QString line = text.mid(a, text.indexOf(QLatin1Char('\n'), a) - a).simplified();
    EXPECT_EQ(line, QStringLiteral("张三 90 2 A 80 3 B 70 4 B 240 3 B 2")) << text.toStdString();
}

TEST_F(SlipsCli, LevelsAloneShowNoScoreAndNoRank)
{
    setFullMarks();
    const QString pdf = path(QStringLiteral("等级.pdf"));
    const auto r = cli({QStringLiteral("slips"), QStringLiteral("--db"), db, QStringLiteral("--exam"),
                        QStringLiteral("期中"), QStringLiteral("--show"), QStringLiteral("levels"),
                        QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString text = pdfText(pdf);
    // The only numbers on the page are the students' 学号 and the page number.
    const QStringList allowed = {"01", "02", "03", "04", "05", "1", "第1页", "1班", "2班"};
    for (const QString &token : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (token.contains(QRegularExpression(QStringLiteral("[0-9]"))))
            EXPECT_TRUE(allowed.contains(token)) << token.toStdString() << " in\n" << text.toStdString();
    for (const char *rankHeader : {"语名", "数名", "英名", "总名", "名次"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(rankHeader))) << text.toStdString();
    // A name with an apostrophe must survive into the PDF text.
    EXPECT_TRUE(text.contains(QStringLiteral("O'Neil")));
    // Five slips for the whole grade, since no --class is given and each slip's title contains
    // 成绩条.
    EXPECT_EQ(text.count(QStringLiteral("成绩条")), 5);
}

TEST_F(SlipsCli, WorkbookRepeatsHeaderStudentAndBlankRowsWithNumbersAsNumbers)
{
    const QString xlsx = path(QStringLiteral("成绩条.xlsx"));
    const auto r = cli({QStringLiteral("slips"), QStringLiteral("--db"), db, QStringLiteral("--exam"),
                        QStringLiteral("期中"), QStringLiteral("--class"), QStringLiteral("1班"),
                        QStringLiteral("--show"), QStringLiteral("scores"), QStringLiteral("--out"), xlsx});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QString error;
    auto reader = marqivo::openXlsx(xlsx, &error);
    ASSERT_TRUE(reader) << error.toStdString();
    // `rows` collects each row's cell texts in reading order. `numeric` starts each row as true
    // and stays true only while every cell from column 3 on is a Number cell.
    QMap<int, QStringList> rows;
    QMap<int, bool> numeric;
    ASSERT_TRUE(reader->readSheet(0, [&](int row, int column, const marqivo::WorkbookCell &cell) {
        rows[row] << marqivo::workbookCellText(cell);
        if (column >= 3)
            numeric[row] = numeric.value(row, true) && cell.kind == marqivo::WorkbookCell::Kind::Number;
        // Returning true keeps the reader going through the whole sheet.
        return true;
    }));
    const QStringList header = {"学号", "姓名", "语文", "数学", "英语", "总分"};
    EXPECT_EQ(rows.value(1), header);
    EXPECT_EQ(rows.value(2), (QStringList{"01", "张三", "90", "80", "70", "240"}));
    // Each student takes three rows (header, data, blank), and the blank row has no cells, so it
    // never enters the map; the data rows are 2, 5 and 8.
    EXPECT_FALSE(rows.contains(3));
    EXPECT_EQ(rows.value(4), header);
    EXPECT_EQ(rows.value(5), (QStringList{"02", "李四", "95", "60", "88", "243"}));
    EXPECT_EQ(rows.value(8), (QStringList{"03", "王五", "90", "99", "50", "239"}));
    // No blank row follows the last student, so the sheet ends at row 8.
    EXPECT_EQ(rows.lastKey(), 8);
    EXPECT_TRUE(numeric.value(2) && numeric.value(5) && numeric.value(8));
}

// No full marks are set here, so 语文 cannot be graded; the run still succeeds, warns on standard
// error and writes the workbook.
TEST_F(SlipsCli, SubjectWithoutFullMarkGetsNoLevelAndANotice)
{
    const QString xlsx = path(QStringLiteral("无满分.xlsx"));
    const auto r = cli({QStringLiteral("slips"), QStringLiteral("--db"), db, QStringLiteral("--exam"),
                        QStringLiteral("期中"), QStringLiteral("--show"), QStringLiteral("levels"),
                        QStringLiteral("--out"), xlsx});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("语文没有满分值,不评定等级."))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(xlsx));
}

// Errors in the data exit 1 with a reason on standard error. Bad options exit 2 and are only
// checked for the code, because every string contains the empty message: an unknown --show value,
// --out together with --pdf, or no --exam at all.
TEST_F(SlipsCli, BadInputSaysWhyAndWritesNothing)
{
    struct Case
    {
        QStringList args;
        int exit;
        const char *message;
    };
    const QString pdf = path(QStringLiteral("不应存在.pdf"));
    const QStringList base = {QStringLiteral("slips"), QStringLiteral("--db"), db, QStringLiteral("--pdf"),
                              pdf};
    const Case cases[] = {
        {base + QStringList{"--exam", "期初"}, 1, "没有考试期初的成绩."},
        {base + QStringList{"--exam", "期中", "--class", "9班"}, 1, "考试期中没有9班的成绩."},
        {base + QStringList{"--exam", "期中", "--per-page", "0"}, 1, "每页成绩条数必须是正整数."},
        {base + QStringList{"--exam", "期中", "--show", "names"}, 2, ""},
        {base + QStringList{"--exam", "期中", "--out", path(QStringLiteral("不应存在.xlsx"))}, 2, ""},
        {{QStringLiteral("slips"), QStringLiteral("--db"), db, QStringLiteral("--pdf"), pdf}, 2, ""},
    };
    for (const Case &c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // Checked after all the cases together, so no failing run may leave either output file behind.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("不应存在.xlsx"))));
}
