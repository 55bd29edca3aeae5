// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QFile>

#include "../common/testgrade.h"
#include "data/statsqueries.h"
#include "ops/pages.h"
#include "stats/threerate.h"

using namespace marqivo;
using marqivo::testing::TestGrade;

namespace {

TEST(ThreeRate, RateCellIsCountSlashRoundedShare)
{
    const struct
    {
        int count, size;
        const char *text;
    } cases[] = {{1, 3, "1/0.33"}, {2, 3, "2/0.67"}, {1, 8, "1/0.13"}, // 0.125 rounds up
                 {40, 40, "40/1"}, {0, 40, "0/0"},   {12, 34, "12/0.35"},
                 {7, 35, "7/0.2"}, {3, 0, "3/0"}}; // no students: no share
    for (const auto &c : cases)
        EXPECT_EQ(rateCellText({c.count, rateOf(c.count, c.size)}), QString::fromUtf8(c.text))
            << c.count << "/" << c.size;
}

TEST(ThreeRate, AllExamCountsAreFlooredPerExam)
{
    const struct
    {
        int count, exams, expected;
    } cases[] = {{10, 3, 3}, {120, 3, 40}, {2, 3, 0}, {9, 3, 3}, {11, 1, 11}};
    for (const auto &c : cases)
        EXPECT_EQ(perExamCount(c.count, c.exams), c.expected) << c.count << "/" << c.exams;
}

TEST(ThreeRate, ThresholdsAreTheWrittenValues)
{
    const struct
    {
        int full;
        double excellent, pass, low;
    } cases[] = {{150, 120, 90, 60}, {117, 93.6, 70.2, 46.8}, {100, 80, 60, 40}, {0, 0, 0, 0}};
    for (const auto &c : cases) {
        const RateThresholds t = rateThresholds(c.full);
        // Exactly the value the threshold text reads, not 117 × 0.8 = 93.60000000000001.
        EXPECT_EQ(t.excellent, c.excellent) << c.full;
        EXPECT_EQ(t.pass, c.pass) << c.full;
        EXPECT_EQ(t.low, c.low) << c.full;
    }
}

TEST(ThreeRate, HeaderUsesTheFirstCharacterOfEachSubject)
{
    EXPECT_EQ(
        threeRateHeader(
            {QStringLiteral("语文"), QStringLiteral("英语"), QStringLiteral("总分"), QStringLiteral("主总")}),
        QStringList({"班/名", "人/次", "名次", "语优", "语及", "语差", "英优", "英及", "英差", "总优", "总及",
                     "总差", "主优", "主及", "主差", "语实/缺", "英实/缺", "总实/缺", "主实/缺"}));
}

class ThreeRateGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("数学")}));
    }
    // "一键三率" for the exam (empty: every exam); the table is there whenever the page ran.
    PageOutcome run(const QString &exam)
    {
        PageOutcome out = threeRatePage(g.store, {g.where(), g.lists()}, Selection::grade(exam));
        EXPECT_TRUE(out.table.has_value());
        if (!out.table) out.table = CellTable();
        return out;
    }
    void add(const QString &exam, const QString &cls, int number, double chinese, QVariant maths = 50)
    {
        ASSERT_TRUE(g.addRow(exam, cls, QString::number(number), QStringLiteral("学生%1").arg(number),
                             {{QStringLiteral("语文"), chinese}, {QStringLiteral("数学"), maths}}));
    }
    TestGrade g;
};

TEST_F(ThreeRateGrade, OneExamThresholdsAndShares)
{
    ASSERT_TRUE(g.setFullMarks({QStringLiteral("100"), QStringLiteral("117")}));
    // Class 1: 80 is excellent (exactly 80 %), 40 is not low (exactly 40 %), 39.99 is low.
    add(QStringLiteral("期中"), QStringLiteral("1班"), 1, 80, 93.6);
    add(QStringLiteral("期中"), QStringLiteral("1班"), 2, 40, 93.5);
    add(QStringLiteral("期中"), QStringLiteral("1班"), 3, 39.99, 46.8);
    // Another exam must not count.
    add(QStringLiteral("期末"), QStringLiteral("1班"), 1, 100, 100);

    const PageOutcome out = run(QStringLiteral("期中"));
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.notices.isEmpty());
    ASSERT_EQ(out.table->rowCount(), 2);
    EXPECT_EQ(out.table->text(1, 0), QStringLiteral("1班"));
    EXPECT_EQ(out.table->text(1, 1), QStringLiteral("3"));
    EXPECT_EQ(out.table->text(1, 2), QString());
    // 语文 excellent, pass, low.
    EXPECT_EQ(out.table->text(1, 3), QStringLiteral("1/0.33"));
    EXPECT_EQ(out.table->text(1, 4), QStringLiteral("1/0.33"));
    EXPECT_EQ(out.table->text(1, 5), QStringLiteral("1/0.33"));
    // 数学 with a full mark of 117: 93.6 reaches the written threshold 93.6; 46.8 is not low.
    EXPECT_EQ(out.table->text(1, 6), QStringLiteral("1/0.33"));
    EXPECT_EQ(out.table->text(1, 7), QStringLiteral("2/0.67"));
    EXPECT_EQ(out.table->text(1, 8), QStringLiteral("0/0"));
}

TEST_F(ThreeRateGrade, AllExamsAverageTheCountsPerExam)
{
    ASSERT_TRUE(g.setFullMarks({QStringLiteral("100"), QStringLiteral("100")}));
    const QStringList exams = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    // Class A: 40 students, all 90 in every exam.
    for (const QString &e : exams)
        for (int s = 1; s <= 40; ++s)
            add(e, QStringLiteral("A班"), s, 90, 10);
    // Class B: 8 students; 10 excellent rows over three exams give 3 per exam.
    for (int r = 0; r < 24; ++r)
        add(exams[r % 3], QStringLiteral("B班"), 100 + r % 8, r < 10 ? 85 : 50, 10);

    const PageOutcome out = run(QString());
    ASSERT_TRUE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("没有选择考试名称,当前统计历次考试次数的成绩."));
    EXPECT_EQ(out.notices[0].timeoutMs, 1000);
    ASSERT_EQ(out.table->rowCount(), 3);
    EXPECT_EQ(out.table->text(1, 0), QStringLiteral("A班"));
    EXPECT_EQ(out.table->text(1, 1), QStringLiteral("40"));
    EXPECT_EQ(out.table->text(1, 3), QStringLiteral("40/1"));
    EXPECT_EQ(out.table->text(1, 4), QStringLiteral("40/1"));
    EXPECT_EQ(out.table->text(1, 5), QStringLiteral("0/0"));
    EXPECT_EQ(out.table->text(1, 8), QStringLiteral("40/1")); // 数学 10 of 100 is low
    EXPECT_EQ(out.table->text(2, 0), QStringLiteral("B班"));
    EXPECT_EQ(out.table->text(2, 1), QStringLiteral("8"));
    EXPECT_EQ(out.table->text(2, 3), QStringLiteral("3/0.38")); // floor(10 / 3) of 8
}

// A full mark of 0 or none judges nothing: that subject's cells stay empty and one notice names
// every such subject; the others are counted as usual.
TEST_F(ThreeRateGrade, SubjectsWithoutAFullMarkGetNoRatesAndANotice)
{
    const struct
    {
        const char *what;
        QStringList marks;
        QString notice;
    } cases[] = {
        {"none configured", {}, QStringLiteral("语文、数学满分未配置,无法计算三率.")},
        {"数学 is 0",
         {QStringLiteral("100"), QStringLiteral("0")},
         QStringLiteral("数学满分未配置,无法计算三率.")},
        {"数学 truncates to 0",
         {QStringLiteral("100"), QStringLiteral("0.5")},
         QStringLiteral("数学满分未配置,无法计算三率.")},
        {"数学 is not a number",
         {QStringLiteral("100"), QStringLiteral("数学")},
         QStringLiteral("数学满分未配置,无法计算三率.")},
    };
    add(QStringLiteral("期中"), QStringLiteral("1班"), 1, 90, 70);
    add(QStringLiteral("期中"), QStringLiteral("1班"), 2, 30, 0);
    for (const auto &c : cases) {
        QFile::remove(configPath(g.programDir));
        if (!c.marks.isEmpty()) ASSERT_TRUE(g.setFullMarks(c.marks));
        const PageOutcome out = run(QStringLiteral("期中"));
        ASSERT_TRUE(out.done) << c.what;
        ASSERT_EQ(out.notices.size(), 1) << c.what;
        EXPECT_EQ(out.notices[0].text, c.notice) << c.what;
        for (int col = 6; col <= 8; ++col)
            EXPECT_TRUE(out.table->cell(1, col).isNull()) << c.what << " column " << col;
        if (c.marks.isEmpty()) continue;
        EXPECT_EQ(out.table->text(1, 3), QStringLiteral("1/0.5")) << c.what;
        EXPECT_EQ(out.table->text(1, 5), QStringLiteral("1/0.5")) << c.what;
    }
}

TEST_F(ThreeRateGrade, NamesWithQuotesAreCountedLikeAnyOther)
{
    ASSERT_TRUE(g.setFullMarks({QStringLiteral("100"), QStringLiteral("100")}));
    add(QStringLiteral("期'中"), QStringLiteral("1'班"), 1, 95);
    add(QStringLiteral("期'中"), QStringLiteral("1'班"), 2, 30);
    const PageOutcome out = run(QStringLiteral("期'中"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.table->text(1, 0), QStringLiteral("1'班"));
    EXPECT_EQ(out.table->text(1, 3), QStringLiteral("1/0.5"));
    EXPECT_EQ(out.table->text(1, 5), QStringLiteral("1/0.5"));
}

// A score cell holding a text (written by another program, or edited outside) is judged as the
// engine judges it: above every number in a comparison, 0 in a sum, no number as a largest
// value. An empty cell counts nowhere. The counts, averages and extreme values agree.
TEST_F(ThreeRateGrade, TextAndEmptyScoresAreJudgedAsTheEngineJudgesThem)
{
    const QString exam = QStringLiteral("期中"), cls = QStringLiteral("1班");
    add(exam, cls, 1, 90, QStringLiteral("缺考"));
    add(exam, cls, 2, 20, 90);
    add(exam, cls, 3, 50, 20);
    add(exam, cls, 4, 60, QVariant());
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学")};

    const auto counts = threeRateCounts(g.store, subjects, {rateThresholds(100), rateThresholds(100)}, exam);
    ASSERT_TRUE(counts.ok());
    // 语文: 90 excellent; 90 and 60 pass; 20 low; four sat. 数学: the text and 90 excellent and
    // pass; 20 low; the text, 90 and 20 sat. No absence: these rows have no rank columns.
    EXPECT_EQ(counts->value(cls), QList<int>({1, 2, 1, 4, 0, 2, 2, 1, 3, 0}));

    const auto averages = classAverages(g.store, subjects, exam);
    ASSERT_TRUE(averages.ok());
    ASSERT_EQ(averages->size(), 1);
    EXPECT_DOUBLE_EQ(averages->first().averages.value(0).value_or(-1), 55);
    EXPECT_DOUBLE_EQ(averages->first().averages.value(1).value_or(-1), 110.0 / 3);

    const auto extremes = extremeAggregates(g.store, subjects, {exam, cls, {}});
    ASSERT_TRUE(extremes.ok());
    const struct
    {
        Aggregate what;
        std::optional<double> chinese, maths;
    } cases[] = {
        {Aggregate::Count, 4, 3},           {Aggregate::Sum, 220, 110}, {Aggregate::Average, 55, 110.0 / 3},
        {Aggregate::Max, 90, std::nullopt}, {Aggregate::Min, 20, 20},
    };
    for (const auto &c : cases) {
        EXPECT_EQ((*extremes)[int(c.what)].value(0), c.chinese) << int(c.what);
        EXPECT_EQ((*extremes)[int(c.what)].value(1), c.maths) << int(c.what);
    }
}

// A grade without classes shows the grid's header with the notice, and that is the result.
TEST_F(ThreeRateGrade, EmptyGradeGivesTheHeaderWithTheNoDataNotice)
{
    const PageOutcome out = run(QString());
    EXPECT_TRUE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
    EXPECT_EQ(out.notices[0].title, QStringLiteral("操作提示!"));
    EXPECT_EQ(out.table->rowCount(), 1);
}

TEST_F(ThreeRateGrade, ClassesFollowClassListOrderAndAbsentClassesShowZero)
{
    ASSERT_TRUE(g.setFullMarks({QStringLiteral("100"), QStringLiteral("100")}));
    add(QStringLiteral("期中"), QStringLiteral("2班"), 1, 90);
    add(QStringLiteral("期末"), QStringLiteral("1班"), 2, 90);
    const PageOutcome out = run(QStringLiteral("期中"));
    ASSERT_EQ(out.table->rowCount(), 3);
    EXPECT_EQ(out.table->text(1, 0), QStringLiteral("2班"));
    EXPECT_EQ(out.table->text(1, 3), QStringLiteral("1/1"));
    EXPECT_EQ(out.table->text(2, 0), QStringLiteral("1班"));
    EXPECT_EQ(out.table->text(2, 3), QStringLiteral("0/0"));
}

} // namespace
