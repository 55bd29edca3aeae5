// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli report-cards on the sample grade: one page per student in 学号 order with the
// student's scores beside the class and grade averages and the 总分 grade ranks of every exam;
// levels alone (on report cards and slips) reveal no score and no rank; bad input exits 1 with
// nothing written.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../common/clirun.h"
#include "../common/testgrade.h"

using marqivo::testing::runCli;

namespace {

class ReportCardsCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(marqivo::testing::buildGrade(path(db)));
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    marqivo::testing::CliRun cli(const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--dir"), dir.path()} + args);
    }

    QStringList cards(const QStringList &more)
    {
        return QStringList{QStringLiteral("report-cards"), QStringLiteral("--db"), db} + more;
    }

    void setFullMarks()
    {
        ASSERT_TRUE(marqivo::IniFile(marqivo::configPath(dir.path() + QLatin1Char('/')))
                        .setValues(marqivo::fullMarkSection(db),
                                   {{"1", "100"}, {"2", "100"}, {"3", "100"}, {"4", "300"}}));
    }

    // The text of each page, as pdftotext lays it out.
    static QStringList pdfPages(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
        while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    // The line of a page that starts with `first`, its words single-spaced.
    static QString lineOf(const QString &page, const QString &first)
    {
        for (const QString &line : page.split(QLatin1Char('\n'))) {
            const QString s = line.simplified();
            if (s.startsWith(first + QLatin1Char(' '))) return s;
        }
        return {};
    }

    QTemporaryDir dir;
    const QString db = QStringLiteral("一年级.mdb");
};

} // namespace

TEST_F(ReportCardsCli, OnePagePerStudentWithScoresAveragesAndRanks)
{
    const QString pdf = path(QStringLiteral("报告单.pdf"));
    const auto r = cli(cards({QStringLiteral("--class"), QStringLiteral("1班"), QStringLiteral("--exam"),
                              QStringLiteral("期中"), QStringLiteral("--pdf"), pdf}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3);
    const QStringList names = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
    for (int i = 0; i < 3; ++i) {
        const QString compact = QString(pages[i]).remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_TRUE(compact.contains(QStringLiteral("一年级期中成绩报告单"))) << pages[i].toStdString();
        EXPECT_TRUE(compact.contains(QStringLiteral("班级:1班姓名:%1学号:0%2").arg(names[i]).arg(i + 1)))
            << pages[i].toStdString();
        EXPECT_TRUE(compact.contains(QStringLiteral("教师评语:")));
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(compact.contains(names[j]), i == j) << pages[i].toStdString();
    }
    // 张三 beside the class (90, 95, 90 …) and grade (five students) averages of 期中.
    struct Row
    {
        const char *subject, *line;
    };
    const Row rows[] = {
        {"语文", "语文 90 91.67 86"},
        {"数学", "数学 80 79.67 79.8"},
        {"英语", "英语 70 69.33 74.6"},
        {"总分", "总分 240 240.67 240.4"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(lineOf(pages[0], QString::fromUtf8(row.subject)), QString::fromUtf8(row.line))
            << pages[0].toStdString();
    // The chart: 总分 grade rank 3 of 5 in 期中 and 2 of 3 in 期末, under its title.
    const QString compact = QString(pages[0]).remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_TRUE(compact.contains(QStringLiteral("历次考试总分年级名次")));
    const qsizetype chart = pages[0].indexOf(QStringLiteral("历次考试总分年级名次"));
    const QStringList chartWords = pages[0]
                                       .mid(chart)
                                       .left(pages[0].indexOf(QStringLiteral("教师评语")) - chart)
                                       .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const char *word : {"期中", "期末", "1", "5", "3", "2"})
        EXPECT_TRUE(chartWords.contains(QString::fromUtf8(word))) << word << "\n" << pages[0].toStdString();
}

TEST_F(ReportCardsCli, LatestExamByDefaultAndOneStudentAlone)
{
    struct Case
    {
        QStringList args;
        QStringList names;
    };
    const Case cases[] = {
        {{"--class", "1班"}, {"张三", "李四"}}, // 王五 has no 期末 scores
        {{"--class", "1班", "--student", "李四"}, {"李四"}},
        {{"--class", "2班", "--exam", "期中"}, {"赵六", "O'Neil"}},
    };
    for (const Case &c : cases) {
        const QString pdf = path(QStringLiteral("单.pdf"));
        QFile::remove(pdf);
        const auto r = cli(cards(c.args + QStringList{QStringLiteral("--pdf"), pdf}));
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        const QStringList pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), c.names.size()) << c.args.join(' ').toStdString();
        const QString exam =
            c.args.contains(QStringLiteral("期中")) ? QStringLiteral("期中") : QStringLiteral("期末");
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString compact = QString(pages[i]).remove(QRegularExpression(QStringLiteral("\\s")));
            EXPECT_TRUE(compact.contains(QStringLiteral("一年级%1成绩报告单").arg(exam)))
                << pages[i].toStdString();
            EXPECT_TRUE(compact.contains(QStringLiteral("姓名:") + c.names[i])) << pages[i].toStdString();
        }
    }
}

// With levels only, the only figures on a page are the 学号, the class's name, the counts of the
// class per level and (on slips) the page number: no score of anyone, no rank, no average.
TEST_F(ReportCardsCli, LevelsAloneRevealNoScoreAndNoRank)
{
    setFullMarks();
    const QString figures = QStringLiteral("^(学号:)?0[1-5]$|^(班级:)?[12]班$|^[0-9]人$");
    struct Case
    {
        QStringList args;
        int pages;
        QString pageNumber;
    };
    const Case cases[] = {
        {cards({"--class", "1班", "--exam", "期中", "--levels-only"}), 3, {}},
        {cards({"--class", "2班", "--levels-only"}), 1, {}},
        {{"slips", "--db", db, "--exam", "期中", "--show", "levels"}, 1, "|^第1页$|^1$"},
    };
    for (const Case &c : cases) {
        const QString pdf = path(QStringLiteral("等级.pdf"));
        QFile::remove(pdf);
        const auto r = cli(c.args + QStringList{QStringLiteral("--pdf"), pdf});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        const QStringList pages = pdfPages(pdf);
        EXPECT_EQ(pages.size(), c.pages) << c.args.join(' ').toStdString();
        const QString text = pages.join(QLatin1Char('\n'));
        const QRegularExpression allowed(figures + c.pageNumber);
        for (const QString &token :
             text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (token.contains(QRegularExpression(QStringLiteral("[0-9]"))))
                EXPECT_TRUE(allowed.match(token).hasMatch()) << token.toStdString() << " in\n"
                                                             << text.toStdString();
        for (const char *word : {"名次", "语名", "总名", "平均", "成绩:"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(word))) << word << " in\n" << text.toStdString();
    }
    // The levels themselves are there: 张三 in 期中 is A, B, B and B (240 of 300 is 80 %), and his
    // class has one A in 语文 … counted for the class, not named.
    const QString pdf = path(QStringLiteral("张三.pdf"));
    ASSERT_EQ(
        cli(cards({"--class", "1班", "--exam", "期中", "--student", "张三", "--levels-only", "--pdf", pdf}))
            .exit,
        0);
    const QString page = pdfPages(pdf).value(0);
    EXPECT_EQ(lineOf(page, QStringLiteral("语文")), QStringLiteral("语文 A A 3人 B 0人 C 0人 D 0人"))
        << page.toStdString();
    EXPECT_EQ(lineOf(page, QStringLiteral("总分")), QStringLiteral("总分 B A 0人 B 3人 C 0人 D 0人"))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("历次考试总分等级")));
}

TEST_F(ReportCardsCli, BadInputSaysWhyAndWritesNothing)
{
    ASSERT_TRUE(
        marqivo::ScoreStore::createGradeDatabase(path(QStringLiteral("空.mdb")), QStringLiteral("60917")));
    const QString pdf = path(QStringLiteral("不应存在.pdf"));
    struct Case
    {
        QStringList args;
        int exit;
        const char *message;
    };
    const QStringList out = {QStringLiteral("--pdf"), pdf};
    const Case cases[] = {
        {cards({"--class", "1班", "--exam", "期初"}) + out, 1, "没有考试期初的成绩."},
        {cards({"--class", "9班"}) + out, 1, "考试期末没有9班的成绩."},
        {cards({"--class", "1班", "--student", "赵六"}) + out, 1, "考试期末中1班没有赵六的成绩."},
        {QStringList{"report-cards", "--db", "空.mdb", "--class", "1班"} + out, 1, "当前年级还没有考试成绩."},
        {cards({"--exam", "期中"}) + out, 2, ""},
        {cards({"--class", "1班"}), 2, ""},
    };
    for (const Case &c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(pdf));
}
