// SPDX-License-Identifier: GPL-3.0-or-later
// Counting as a school counts: a class of five where one student missed 语文 and one does not
// take 数学. The figures below are worked out by hand.
#include <gtest/gtest.h>

#include "../common/testgrade.h"
#include "data/absence.h"
#include "data/gradesettings.h"
#include "data/scorecounting.h"
#include "ops/pages.h"

using namespace marqivo;
using namespace marqivo::testing;

namespace {

class Counting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok) << g.error.toStdString();
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("数学")}));
        ASSERT_TRUE(g.setFullMarks({QStringLiteral("100"), QStringLiteral("100")}));
        const QVariant blank;
        const QVariant absent = QVariant(absence::storedRank(absence::codeOf(QStringLiteral("缺考"))));
        // 语文: 90 85 65 60 and 戊 absent; 数学: 80 70 60 50 and 丁 without the subject.
        const struct
        {
            const char *number, *name;
            QVariant chinese, chineseRank, maths;
        } rows[] = {
            {"01", "甲", 90, 1, 80},    {"02", "乙", 85, 2, 70},         {"03", "丙", 65, 3, 60},
            {"04", "丁", 60, 4, blank}, {"05", "戊", blank, absent, 50},
        };
        for (const auto &r : rows)
            ASSERT_TRUE(g.addRow(exam, cls, QString::fromUtf8(r.number), QString::fromUtf8(r.name),
                                 {{QStringLiteral("语文"), r.chinese},
                                  {QStringLiteral("语名"), r.chineseRank},
                                  {QStringLiteral("数学"), r.maths}}))
                << g.lastError().toStdString();
    }

    void countAbsentAsZero(bool on)
    {
        ASSERT_TRUE(saveAbsentAsZero(UserRole::Administrator, GradeSettings(g.where()), on, nullptr).ok());
    }
    Grade grade() { return {g.where(), g.lists()}; }
    QStringList row(const std::optional<CellTable> &t, int r)
    {
        QStringList out;
        for (int c = 0; t && c < t->columnCount; ++c)
            out << t->text(r, c);
        return out;
    }

    TestGrade g;
    const QString exam = QStringLiteral("期中"), cls = QStringLiteral("1班");
};

TEST_F(Counting, StatisticsCountThoseWhoSatUnlessTheGradeCountsAbsencesAsZero)
{
    const struct
    {
        bool absentAsZero;
        QStringList rates, averages, bands;
        QString sat, lowest, absent;
    } cases[] = {
        // Those who sat: 语文 75 over four, two excellent of four, no low score.
        {false,
         {"1班", "5", "", "2/0.5", "4/1", "0/0", "1/0.25", "3/0.75", "0/0", "4/1", "4/0"},
         {"1班", "5", "75", "65", "4/1", "4/0"},
         {"语文", "0", "2", "2", "0", "0", "4", "1"},
         "4",
         "60",
         "1"},
        // The old counting: the absentee is a 0 among five; the blank 数学 still counts nowhere.
        {true,
         {"1班", "5", "", "2/0.4", "4/0.8", "1/0.2", "1/0.25", "3/0.75", "0/0", "4/1", "4/0"},
         {"1班", "5", "60", "65", "4/1", "4/0"},
         {"语文", "0", "2", "2", "0", "1", "4", "1"},
         "5",
         "0",
         "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.absentAsZero ? "absences as 0" : "those who sat");
        countAbsentAsZero(c.absentAsZero);
        const PageOutcome rates = threeRatePage(g.store, grade(), Selection::grade(exam));
        ASSERT_TRUE(rates.done);
        EXPECT_EQ(row(rates.table, 1), c.rates);
        const PageOutcome averages = averagesPage(g.store, grade(), Selection::grade(exam));
        ASSERT_TRUE(averages.done);
        EXPECT_EQ(row(averages.table, 1), c.averages);
        const BandsOutcome bands = bandsPage(g.store, grade(), Selection::grade(exam));
        ASSERT_TRUE(bands.done);
        EXPECT_EQ(row(bands.table, 1), c.bands);
        const PageOutcome extremes = extremesPage(g.store, grade(), Selection::grade(exam));
        ASSERT_TRUE(extremes.done);
        EXPECT_EQ(extremes.table->text(1, 2), c.sat);    // 参考数 of 语文
        EXPECT_EQ(extremes.table->text(5, 2), c.lowest); // 最低分
        EXPECT_EQ(extremes.table->text(6, 2), c.absent); // 缺考数
        EXPECT_EQ(extremes.table->text(1, 3), QStringLiteral("4"));
    }
}

// A student who arrives in a later exam changes that exam's class size only; over every exam the
// size is the sum of each exam's sizes over the number of exams, rounded down.
TEST_F(Counting, EachExamHasItsOwnClassSize)
{
    const QString later = QStringLiteral("期末");
    for (const char *name : {"甲", "乙", "丙", "丁", "戊", "己"})
        ASSERT_TRUE(g.addRow(later, cls, QStringLiteral("09"), QString::fromUtf8(name),
                             {{QStringLiteral("语文"), 70}, {QStringLiteral("数学"), 70}}));
    const struct
    {
        QString exam;
        QString size;
    } cases[] = {{exam, QStringLiteral("5")}, {later, QStringLiteral("6")}, {QString(), QStringLiteral("5")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.exam.toStdString());
        const Selection s = c.exam.isEmpty() ? Selection::grade() : Selection::grade(c.exam);
        const PageOutcome rates = threeRatePage(g.store, grade(), s);
        ASSERT_TRUE(rates.done);
        EXPECT_EQ(rates.table->text(1, 1), c.size);
        const PageOutcome averages = averagesPage(g.store, grade(), s);
        ASSERT_TRUE(averages.done);
        EXPECT_EQ(averages.table->text(1, 1), c.size);
    }
}

// The grid shows an absence by its marker and no rank; a blank stays blank.
TEST_F(Counting, TheGridShowsTheMarkerOfAnAbsence)
{
    const auto view = loadSelectionView(g.store, Selection::ofClass(cls, exam));
    ASSERT_TRUE(view.ok());
    const CellTable &t = view->scores.table;
    EXPECT_EQ(t.text(5, layout::scoreAt(0)), QStringLiteral("缺考"));
    EXPECT_EQ(t.text(5, layout::rankAt(0)), QString());
    EXPECT_EQ(t.text(4, layout::scoreAt(1)), QString());
    EXPECT_EQ(t.text(1, layout::scoreAt(0)), QStringLiteral("90"));
}

} // namespace
