// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "../common/testgrade.h"
#include "ops/pages.h"
#include "stats/extremes.h"
#include "stats/scorebands.h"

using namespace marqivo;
using marqivo::testing::TestGrade;

namespace {

// bandOf takes a score and a full mark. It returns 0 at the full mark; 1, 2 and 3 for at least
// 80%, 60% and 40% of it; 4 below 40%; and -1 above the full mark. For example, 120 of 150 is
// exactly 80% and lands in band 1, while 119.99 lands in band 2.
TEST(ScoreBands, BandOfAScore)
{
    const struct
    {
        double x, k;
        int band;
    } cases[] = {
        {100, 100, 0},        {99.5, 100, 1},   {80, 100, 1},  {79.9, 100, 2},
        {60, 100, 2},         {59, 100, 3},     {40, 100, 3},  {39.99, 100, 4},
        {0, 100, 4},          {100.5, 100, -1}, {120, 150, 1}, {119.99, 150, 2},
        {150 + 5e-8, 150, 0}, {0, 0, 0},        {-1, 0, 4},    {5, 0, -1}, // no full mark
    };
    // A score just above full, 150 + 5e-8, still counts as full. With a full mark of 0, a score of
    // 0 is band 0, a negative score band 4 and a positive one -1.
    for (const auto &c : cases)
        EXPECT_EQ(bandOf(c.x, c.k), c.band) << c.x << " of " << c.k;
}

// Band 0 is headed 100%段. Band 4 uses the shorter 40%下段 in the grid but 40%以下段 on its pie. Each
// band has a fixed RGB colour.
TEST(ScoreBands, BandNamesAndColours)
{
    const auto &b = scoreBands();
    EXPECT_EQ(b[0].gridHeader, QStringLiteral("100%段"));
    EXPECT_EQ(b[4].gridHeader, QStringLiteral("40%下段"));
    EXPECT_EQ(b[4].pieLabel, QStringLiteral("40%以下段"));
    const QColor colours[] = {{255, 80, 128}, {128, 160, 128}, {128, 0, 0}, {128, 128, 255}, {192, 96, 0}};
    for (int i = 0; i < bandCount; ++i)
        EXPECT_EQ(b[i].colour, colours[i]);
}

// Pie positions 1 to 12 map to slots the size of the template rectangle, stepped 223 across and
// 114 down, which leaves a 2-pixel gap. Positions 1 to 6 use columns 1 and 2 of rows 0 to 2;
// positions 7 to 12 use all three columns of rows 3 and 4.
TEST(ScoreBands, PieSlots)
{
    const struct
    {
        int position, u, v;
    } cases[] = {{1, 1, 0}, {2, 2, 0}, {3, 1, 1}, {4, 2, 1},  {5, 1, 2},  {6, 2, 2},
                 {7, 0, 3}, {8, 1, 3}, {9, 2, 3}, {10, 0, 4}, {11, 1, 4}, {12, 2, 4}};
    const QRect t(141, 25, 221, 112);
    for (const auto &c : cases) {
        const auto r = pieSlotRect(c.position, t);
        ASSERT_TRUE(r) << c.position;
        // For position 4, u = 2 and v = 1, so the slot is QRect(587, 139, 221, 112).
        EXPECT_EQ(*r, QRect(141 + c.u * 223, 25 + c.v * 114, 221, 112)) << c.position;
    }
    // Positions outside 1 to 12 have no slot.
    EXPECT_FALSE(pieSlotRect(13, t));
    EXPECT_FALSE(pieSlotRect(0, t));
}

// Every row belongs to student 01 张三. The full marks are 150 for 语文 and 100 for 数学, so each
// subject is banded against its own full mark.
class BandGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("数学")}));
        ASSERT_TRUE(g.setFullMarks({QStringLiteral("150"), QStringLiteral("100")}));
    }
    bool row(const QString &exam, const QString &cls, QVariant c, QVariant m)
    {
        return g.addRow(exam, cls, QStringLiteral("01"), QStringLiteral("张三"),
                        {{QStringLiteral("语文"), c}, {QStringLiteral("数学"), m}});
    }
    BandsOutcome run(const Selection &s) { return bandsPage(g.store, {g.where(), g.lists()}, s); }
    TestGrade g;
};

// A notice stops the page before counting when there is no data at all, or when a grade or class
// is chosen without an exam. A student without an exam and a class with one both compute.
TEST_F(BandGrade, NoticesBeforeAnyCounting)
{
    const struct
    {
        bool rows;
        Selection selection;
        const char *notice; // empty: computes
    } cases[] = {
        {false, Selection::grade(QStringLiteral("一")), "尚无成绩数据,无法计算;请先导入成绩."},
        {true, Selection::grade(), "左侧的考试内容尚未选择,没有需要计算的数据."},
        {true, Selection::ofClass(QStringLiteral("3班")), "左侧的考试内容尚未选择,没有需要计算的数据."},
        {true, Selection::ofStudent(QStringLiteral("3班"), QStringLiteral("张三")), ""},
        {true, Selection::ofClass(QStringLiteral("3班"), QStringLiteral("一")), ""},
    };
    for (const auto &c : cases) {
        // The first case runs on an empty grade. A single 3班 row is added when the first case
        // needing data comes up, and later cases reuse it.
        if (c.rows && g.lists().classList.isEmpty())
            ASSERT_TRUE(row(QStringLiteral("一"), QStringLiteral("3班"), 100, 100));
        const BandsOutcome out = run(c.selection);
        const QString expected = QString::fromUtf8(c.notice);
        // done is true exactly when no notice is expected.
        EXPECT_EQ(out.done, expected.isEmpty()) << c.notice;
        if (!expected.isEmpty()) {
            EXPECT_FALSE(out.table); // the grid and the pies keep what they showed
            ASSERT_EQ(out.notices.size(), 1);
            EXPECT_EQ(out.notices[0].text, expected);
            // Each notice is shown for 1000 ms.
            EXPECT_EQ(out.notices[0].timeoutMs, 1000);
        }
    }
}

TEST_F(BandGrade, StudentOverAllExamsFromTheDatabase)
{
    ASSERT_TRUE(row(QStringLiteral("一"), QStringLiteral("3班"), 150, 100));
    // 100.5 is above the 数学 full mark of 100, so it counts as sat but falls in no band.
    ASSERT_TRUE(row(QStringLiteral("二"), QStringLiteral("3班"), 120, 100.5));
    ASSERT_TRUE(row(QStringLiteral("三"), QStringLiteral("3班"), 119.99, QVariant())); // empty: no score
    // This row has the same number and name but must not count for 3班 张三.
    ASSERT_TRUE(row(QStringLiteral("一"), QStringLiteral("4班"), 10, 10));             // a namesake elsewhere

    const BandsOutcome out = run(Selection::ofStudent(QStringLiteral("3班"), QStringLiteral("张三")));
    ASSERT_TRUE(out.done);
    ASSERT_TRUE(out.table);
    const CellTable &t = *out.table;
    EXPECT_EQ(t.header(), QStringList({"张三3", "100%段", "80-99%段", "60-79%段", "40-59%段", "40%下段",
                                       "实考", "缺考"}));
    // The table has a header plus one row per subject. 语文 scores of 150, 120 and 119.99 fall into
    // bands 0, 1 and 2. 数学 has 100 in band 0 and 100.5 in none, and is sat twice with no absence,
    // because the blank counts as neither sat nor absent.
    ASSERT_EQ(t.rowCount(), 3);
    const QStringList expected[] = {{"语文", "1", "1", "1", "0", "0", "3", "0"},
                                    {"数学", "1", "0", "0", "0", "0", "2", "0"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(t.text(r + 1, c), expected[r][c]) << r + 1 << "," << c;
    // The pies' data: the same counts and the caption's words.
    EXPECT_EQ(out.report.caption(), QStringLiteral("张三3"));
    // counts is indexed by subject and then band, so counts[1][4] is 数学 below 40%.
    EXPECT_EQ(out.report.counts[1][4], 0);

    // The pies say what they count in a teacher's words; the grid's caption keeps the tree's.
    EXPECT_EQ(pieTitle(out.report, QStringLiteral("语文")), QStringLiteral("3班 张三 历次考试 语文\n3人/次"));
    const BandsOutcome grade = run(Selection::grade(QStringLiteral("一")));
    // Exam 一 has two rows in the grade, one in 3班 and one in 4班, and both have a 数学 score.
    EXPECT_EQ(pieTitle(grade.report, QStringLiteral("数学")), QStringLiteral("年级 一 数学\n2人/次"));
    EXPECT_EQ(pieTitle(run(Selection::ofClass(QStringLiteral("4班"), QStringLiteral("一"))).report,
                       QStringLiteral("语文")),
              QStringLiteral("4班 一 语文\n1人/次"));

    // The grade and a class: the rows of that exam.
    EXPECT_EQ(grade.table->header().first(), QStringLiteral("年级显示2"));
    // 4班's only 语文 score, 10 of 150, lands in column 5, below 40%.
    EXPECT_EQ(run(Selection::ofClass(QStringLiteral("4班"), QStringLiteral("一"))).table->text(1, 5),
              QStringLiteral("1"));
    const QStringList subjects = g.subjectList();
    // The header-only table lists the subjects one per row under its 学科 header, so row 2 is the
    // second subject.
    EXPECT_EQ(scoreBandHeaderTable(subjects).header().first(), QStringLiteral("学科"));
    EXPECT_EQ(scoreBandHeaderTable(subjects).text(2, 0), QStringLiteral("数学"));
}

// The remark is the exam's name for a grade with an exam. It is examCount followed by 次考试 for a
// class or grade without one, and 历次考试 for a student even when an exam is named.
TEST(Extremes, Remarks)
{
    const struct
    {
        NodeLevel level;
        const char *exam;
        const char *remark;
    } cases[] = {{NodeLevel::Grade, "期中考试", "期中考试"},
                 {NodeLevel::Class, "", "3次考试"},
                 {NodeLevel::Grade, "", "3次考试"},
                 {NodeLevel::Student, "期中考试", "历次考试"}};
    for (const auto &c : cases) {
        ExtremeInput in;
        in.level = c.level;
        in.exam = QString::fromUtf8(c.exam);
        in.examCount = 3;
        EXPECT_EQ(extremeRemark(in), QString::fromUtf8(c.remark));
    }
}

class ExtremeGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("数学")}));
        // 1'班 张三 sits all three exams, while 李四 sits only 一 and has no 数学 score. A namesake in 2班
        // sits 一.
        const struct
        {
            const char *exam, *cls, *name;
            double chinese;
            QVariant maths;
        } rows[] = {
            {"一", "1'班", "张三", 85.0111, 3825.5}, {"一", "1'班", "李四", 60, QVariant()},
            {"二", "1'班", "张三", 90, 1},           {"三", "1'班", "张三", 70, 2},
            {"一", "2班", "张三", 10, 10}, // a namesake in another class
        };
        for (const auto &r : rows)
            ASSERT_TRUE(g.addRow(QString::fromUtf8(r.exam), QString::fromUtf8(r.cls), QStringLiteral("01"),
                                 QString::fromUtf8(r.name),
                                 {{QStringLiteral("语文"), r.chinese}, {QStringLiteral("数学"), r.maths}}));
    }
    CellTable run(const Selection &selection)
    {
        // Every selection here is expected to compute without notices; a missing table becomes an
        // empty one.
        const PageOutcome out = extremesPage(g.store, {g.where(), g.lists()}, selection);
        EXPECT_TRUE(out.done);
        EXPECT_TRUE(out.notices.isEmpty());
        return out.table.value_or(CellTable());
    }
    void expectRows(const CellTable &t, const QList<QStringList> &rows)
    {
        // The rows are 参考数, 总分, 平均分, 最高分, 最低分 and 缺考数, and only the label of 缺考数 is checked. The
        // columns are item, remark and one per subject.
        ASSERT_EQ(t.rowCount(), 7);
        EXPECT_EQ(t.header(), QStringList({"项目", "备注", "语文", "数学"}));
        EXPECT_EQ(t.text(6, 0), QStringLiteral("缺考数"));
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(t.text(r + 1, c), rows[r][c]) << r + 1 << "," << c;
    }
    TestGrade g;
};

TEST_F(ExtremeGrade, StudentCoversOnlyThatClassOverEveryExam)
{
    // The selection names exam 一, yet the figures cover all three exams of 1'班 张三 and leave out
    // the 2班 namesake. 语文 is 85.0111 + 90 + 70 = 245.0111, shown as 245.01 with a mean of 81.67.
    // 数学 is 3825.5 + 1 + 2 = 3828.5, with a mean of 1276.17.
    expectRows(
        run(Selection::ofStudent(QStringLiteral("1'班"), QStringLiteral("张三"), QStringLiteral("一"))),
        {{"参考数", "历次考试", "3", "3"},
         {"总分", "历次考试", "245.01", "3828.5"},
         {"平均分", "历次考试", "81.67", "1276.17"},
         {"最高分", "历次考试", "90", "3825.5"},
         {"最低分", "历次考试", "70", "1"}});
}

TEST_F(ExtremeGrade, ClassWithoutExamCoversEveryExam)
{
    // 李四's 60 gives 语文 four scores, and 305.01 / 4 = 76.25. 李四's blank 数学 leaves that subject with
    // three.
    expectRows(run(Selection::ofClass(QStringLiteral("1'班"))), {{"参考数", "3次考试", "4", "3"},
                                                                 {"总分", "3次考试", "305.01", "3828.5"},
                                                                 {"平均分", "3次考试", "76.25", "1276.17"},
                                                                 {"最高分", "3次考试", "90", "3825.5"},
                                                                 {"最低分", "3次考试", "60", "1"}});
}

TEST_F(ExtremeGrade, GradeWithExamAndEmptySelections)
{
    // Over the whole grade in exam 一, 语文 scores of 85.0111, 60 and 10 sum to 155.01 with a mean of
    // 51.67. 数学 scores of 3825.5 and 10 give 3835.5 and 1917.75.
    expectRows(run(Selection::grade(QStringLiteral("一"))), {{"参考数", "一", "3", "2"},
                                                             {"总分", "一", "155.01", "3835.5"},
                                                             {"平均分", "一", "51.67", "1917.75"},
                                                             {"最高分", "一", "85.01", "3825.5"},
                                                             {"最低分", "一", "10", "10"}});
    // An exam nobody sat: counts 0 and no values, shown as 0.
    expectRows(run(Selection::grade(QStringLiteral("无"))), {{"参考数", "无", "0", "0"},
                                                             {"总分", "无", "0", "0"},
                                                             {"平均分", "无", "0", "0"},
                                                             {"最高分", "无", "0", "0"},
                                                             {"最低分", "无", "0", "0"}});
}

TEST_F(ExtremeGrade, NoClassesGivesTheNoDataNotice)
{
    // Empty GradeLists stand for a grade with no classes, even though the store holds rows.
    const PageOutcome out = extremesPage(g.store, {g.where(), GradeLists{}}, Selection::grade());
    EXPECT_FALSE(out.done);
    EXPECT_FALSE(out.table); // the grid is untouched
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
}

} // namespace
