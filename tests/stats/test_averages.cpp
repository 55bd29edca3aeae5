// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "../common/testgrade.h"
#include "ops/pages.h"
#include "stats/averages.h"

using namespace marqivo;
using marqivo::testing::TestGrade;

namespace {

// rankPositions ranks higher values first. Equal values share the best rank they reach, and the
// next rank then skips as many places as were tied. In {98, 95, 95, 90} both 95s take 2 and 90
// takes 4, not 3. An empty list gives no ranks.
TEST(Averages, RankRuleSharesTheBestRankAndSkips)
{
    const struct
    {
        QList<double> values;
        QList<int> ranks;
    } cases[] = {
        {{85.33, 85.33, 80}, {1, 1, 3}},
        {{98, 95, 95, 90}, {1, 2, 2, 4}},
        {{70, 90, 80}, {3, 1, 2}},
        {{0, 0}, {1, 1}},
        {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rankPositions(c.values), c.ranks);
}

// Averages as the database returns them, and what the grid shows.
TEST(Averages, ShownValuesAndRanksJudgedOnThem)
{
    // Each case pairs raw averages with the text the grid should show and with the ranks taken
    // from that shown text. The text is rounded to two decimals without trailing zeros, so 85.334
    // and 85.331 both show 85.33 and tie at rank 1.
    const struct
    {
        QList<double> averages;
        QStringList shown;
        QList<int> ranks;
    } cases[] = {
        {{256.0 / 3, 256.0 / 3, 80}, {"85.33", "85.33", "80"}, {1, 1, 3}},
        {{85.334, 85.331, 85.2}, {"85.33", "85.33", "85.2"}, {1, 1, 3}}, // tie on the shown value
        {{72.5, 90, 85.125}, {"72.5", "90", "85.13"}, {3, 1, 2}},
    };
    for (const auto &c : cases) {
        // Each case has one subject and one class per average, named 1班, 2班 and so on, each of
        // size 40. The groups list uses the same names in the same order as the class list.
        AverageInput in;
        in.subjectList = {QStringLiteral("语文")};
        QList<ClassAverages> groups;
        for (qsizetype i = 0; i < c.averages.size(); ++i) {
            const QString name = QStringLiteral("%1班").arg(i + 1);
            in.classList << name;
            in.classSizes << 40;
            groups << ClassAverages{name, {c.averages[i]}};
        }
        const CellTable t = averageTable(in.subjectList, averageReport(in, groups));
        // The table has a header row and then two rows per class: the average row at 1 + 2i and
        // the rank row just under it. Column 0 holds the class name, column 1 the size and column
        // 2 the first subject.
        ASSERT_EQ(t.rowCount(), 1 + 2 * int(c.averages.size()));
        for (qsizetype i = 0; i < c.averages.size(); ++i) {
            EXPECT_EQ(t.text(1 + 2 * int(i), 2), c.shown[i]);
            EXPECT_EQ(t.text(2 + 2 * int(i), 2), QString::number(c.ranks[i]));
            // Rank rows leave the name and size columns blank.
            EXPECT_EQ(t.text(2 + 2 * int(i), 0), QString());
            EXPECT_EQ(t.text(2 + 2 * int(i), 1), QString());
        }
    }
}

// Each test gets a fresh TestGrade with the subjects 语文 and 数学. SetUp stops the test if the grade
// did not open or the subjects could not be added.
class AverageGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("数学")}));
    }
    PageOutcome run(const QString &exam, const GradeLists &lists)
    {
        PageOutcome out = averagesPage(g.store, {g.where(), lists}, Selection::grade(exam));
        // A missing table is recorded as a failure and replaced by an empty CellTable, so the
        // tests can dereference out.table without crashing.
        EXPECT_TRUE(out.table.has_value());
        if (!out.table) out.table = CellTable();
        return out;
    }
    PageOutcome run(const QString &exam) { return run(exam, g.lists()); }
    // The name is passed as both the student number and the name. A failed assertion here only
    // leaves this helper, not the calling test.
    void add(const QString &exam, const QString &cls, const QString &name, QVariant chinese, QVariant maths)
    {
        ASSERT_TRUE(g.addRow(exam, cls, name, name,
                             {{QStringLiteral("语文"), chinese}, {QStringLiteral("数学"), maths}}));
    }
    TestGrade g;
};

TEST_F(AverageGrade, ClassPairsInClassListOrderWithRanks)
{
    // Classes first appear in the order 5班, 1班, 3班: the table keeps it.
    add(QStringLiteral("期中"), QStringLiteral("5班"), QStringLiteral("甲"), 90, 60);
    // 1班 gets two students, 乙 with 80/70 and 丁 with 70/80, so both its averages are 75 and its
    // size is 2.
    add(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("乙"), 80, 70);
    add(QStringLiteral("期中"), QStringLiteral("3班"), QStringLiteral("丙"), 85.125, 70);
    add(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("丁"), 70, 80);
    const PageOutcome out = run(QStringLiteral("期中"));
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.notices.isEmpty());
    // After the subjects comes one column per subject, headed by the subject's first character and
    // 实/缺. The checks below read only the first four columns.
    EXPECT_EQ(out.table->header(), QStringList({"班/名", "人/次", "语文", "数学", "语实/缺", "数实/缺"}));
    ASSERT_EQ(out.table->rowCount(), 7);
    const QStringList expected[] = {
        {"5班", "1", "90", "60"}, {"", "", "1", "3"},          {"1班", "2", "75", "75"},
        {"", "", "3", "1"},       {"3班", "1", "85.13", "70"}, {"", "", "2", "2"},
    };
    // Per subject, 语文 averages of 90, 75 and 85.13 rank 1, 3 and 2, and 数学 averages of 60, 75 and
    // 70 rank 3, 1 and 2.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(out.table->text(r + 1, c), expected[r][c]) << r + 1 << "," << c;
}

TEST_F(AverageGrade, AllExamsAverageEveryRowNotThePerExamAverages)
{
    add(QStringLiteral("一"), QStringLiteral("1班"), QStringLiteral("甲"), 90, 0);
    add(QStringLiteral("一"), QStringLiteral("1班"), QStringLiteral("乙"), 60, 0);
    add(QStringLiteral("二"), QStringLiteral("1班"), QStringLiteral("甲"), 30, 0);
    // An empty exam name selects every exam and brings a notice.
    const PageOutcome out = run(QString());
    ASSERT_TRUE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("没有选择考试名称,当前统计历次考试次数的成绩."));
    EXPECT_EQ(out.table->text(1, 2), QStringLiteral("60")); // (90 + 60 + 30) / 3, not (75 + 30) / 2
}

TEST_F(AverageGrade, ClassMissingFromClassListIsShownWithANotice)
{
    add(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("甲"), 90, 90);
    const GradeLists lists = g.lists();
    // 9班 is added after the lists were read, so it is absent from the class list passed to run.
    add(QStringLiteral("期中"), QStringLiteral("9班"), QStringLiteral("乙"), 80,
        80); // after the lists were read
    const PageOutcome out = run(QStringLiteral("期中"), lists);
    ASSERT_TRUE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("班级名称多余设定班级数."));
    // The table has a header plus two rows each for 1班 and 9班. The unlisted class follows the
    // listed one, shows a blank size, and ranks second with 80 against 90.
    ASSERT_EQ(out.table->rowCount(), 5);
    EXPECT_EQ(out.table->text(3, 0), QStringLiteral("9班"));
    EXPECT_EQ(out.table->text(3, 1), QString());
    EXPECT_EQ(out.table->text(3, 2), QStringLiteral("80"));
    EXPECT_EQ(out.table->text(4, 2), QStringLiteral("2"));
}

TEST_F(AverageGrade, FiveClassesGiveElevenRowsAndQuotedNamesWork)
{
    // The apostrophes in the exam and class names check that quoted names still work. Only 1'班
    // gets a 数学 score.
    for (int c = 1; c <= 5; ++c)
        add(QStringLiteral("期'中"), QStringLiteral("%1'班").arg(c), QStringLiteral("生%1").arg(c), 60 + c,
            c == 1 ? QVariant(70) : QVariant());
    const PageOutcome out = run(QStringLiteral("期'中"));
    ASSERT_TRUE(out.done);
    // Five classes give 1 + 5 × 2 = 11 rows. 语文 scores of 61 to 65 put 1'班 last at rank 5 and 5'班,
    // on row 10, first.
    EXPECT_EQ(out.table->rowCount(), 11);
    EXPECT_EQ(out.table->text(1, 0), QStringLiteral("1'班"));
    EXPECT_EQ(out.table->text(2, 2), QStringLiteral("5"));
    EXPECT_EQ(out.table->text(10, 2), QStringLiteral("1"));
    // A subject nobody in the class has a score in shows no average.
    EXPECT_EQ(out.table->text(1, 3), QStringLiteral("70"));
    EXPECT_EQ(out.table->text(3, 3), QString());
    // The class with no 数学 average is still expected to show rank 2, behind 1'班.
    EXPECT_EQ(out.table->text(4, 3), QStringLiteral("2"));
}

TEST_F(AverageGrade, EmptyGradeGivesTheHeaderWithTheNoDataNotice)
{
    const PageOutcome out = run(QStringLiteral("期中"));
    EXPECT_TRUE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
    // Only the header row remains.
    EXPECT_EQ(out.table->rowCount(), 1);
}

} // namespace
