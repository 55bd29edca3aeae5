// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSet>
#include <functional>

#include "../common/testgrade.h"
#include "charts/analysischartdata.h"
#include "charts/barchartdata.h"
#include "charts/rankchart.h"
#include "ops/pages.h"

using namespace marqivo;
using marqivo::testing::TestGrade;

namespace {

// Each case pairs a subject and whether the 综合 view is drawn with the axis barAxis must give. The
// flag changes only the totals: 总分 drops from 1000 to 800 and, like 主总, its step narrows from 50
// to 10. 主总 keeps 650 in both views, the three 150-point subjects keep 150 with step 10, and 物理
// and 科学 keep 100 with step 10.
TEST(BarChart, AxisBySubjectAndView)
{
    const struct
    {
        const char *subject;
        bool combined;
        int maximum, step;
    } cases[] = {{"总分", false, 1000, 50}, {"总分", true, 800, 10},  {"主总", false, 650, 50},
                 {"主总", true, 650, 10},   {"语文", false, 150, 10}, {"数学", true, 150, 10},
                 {"英语", false, 150, 10},  {"物理", false, 100, 10}, {"科学", true, 100, 10}};
    for (const auto &c : cases) {
        // The subject and the flag are streamed after each expectation so that a failure names its
        // case.
        const BarAxis a = barAxis(QString::fromUtf8(c.subject), c.combined);
        EXPECT_EQ(a.maximum, c.maximum) << c.subject << c.combined;
        EXPECT_EQ(a.step, c.step) << c.subject << c.combined;
    }
}

// Bars stay within what a chart can hold; inside that a bar is the averages page's figure.
TEST(BarChart, BarValueKeepsWithinTheChart)
{
    // barValue rounds to two places, with halves going up (86.125 gives 86.13, 85.996 gives 86).
    // It lifts negatives to 0 and caps large values, so 2e7 becomes 1e7.
    const struct
    {
        double average, bar;
    } cases[] = {{85.996, 86}, {85.5, 85.5}, {86.125, 86.13}, {0, 0}, {-3.5, 0}, {2e7, 1e7}};
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so a rounded 86.13 need not match the
    // literal bit for bit.
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(barValue(c.average), c.bar) << c.average;
}

// A short label is what lies between the first '.' and a closing 班. Both must be present, so "5班"
// and "初一.3" give an empty label. "初一.3.1班" gives "3.1", because only the first dot splits.
TEST(BarChart, ShortLabels)
{
    const struct
    {
        const char *name, *label;
    } cases[] = {{"初一.3班", "3"}, {"高二.10班", "10"}, {"初一.12班", "12"},   {"5班", ""},
                 {"实验班", ""},    {"初一.3", ""},      {"初一.3.1班", "3.1"}, {"班.2班", "2"}};
    for (const auto &c : cases)
        EXPECT_EQ(shortClassLabel(QString::fromUtf8(c.name)), QString::fromUtf8(c.label)) << c.name;
}

// compactClassLabels is all or nothing. If any two short forms coincide (1 and 1), or any class
// lacks one (3班), every class keeps its whole name.
TEST(AnalysisCharts, CompactClassLabelsOnlyWhenTheyStayApart)
{
    const struct
    {
        QStringList classes, labels;
    } cases[] = {
        {{"初一.1班", "初一.10班"}, {"1", "10"}},
        {{"初一.1班", "初二.1班"}, {"初一.1班", "初二.1班"}}, // two classes would share one box
        {{"初一.1班", "3班"}, {"初一.1班", "3班"}},           // one without a short form
    };
    for (const auto &c : cases)
        EXPECT_EQ(compactClassLabels(c.classes), c.labels) << c.classes.join(',').toStdString();
}

// The small charts' labels tell every class apart, however the school names its classes.
TEST(BarChart, CombinedLabelsStayApartAndAreNeverEmpty)
{
    // With the compact flag, classLabels drops a closing 班, any prefix the names share, and
    // brackets round a number, whether half-width or full-width. A single name loses only its 班
    // ("国际部A"), and a name that would become empty stays whole ("班"). Unlike compactClassLabels,
    // it falls back per name: only the labels that collide keep their whole names, so 初二.2班 still
    // becomes "2".
    const struct
    {
        QStringList names, labels;
    } cases[] = {
        {{"1班"}, {"1"}},
        {{"1班", "2班", "11班", "12班"}, {"1", "2", "11", "12"}},
        {{"1班", "11班", "111班"}, {"1", "11", "111"}},
        {{"初一.1班", "初一.12班"}, {"1", "12"}},
        {{"高三(1)班", "高三(12)班"}, {"1", "12"}},
        {{"高三（2）班"}, {"2"}},
        {{"国际部A班", "国际部B班"}, {"A", "B"}},
        {{"国际部A班"}, {"国际部A"}},
        {{"实验班", "普通班"}, {"实验", "普通"}},
        {{"班"}, {"班"}},
        // Repeated short labels keep the whole names.
        {{"初一.1班", "初二.1班", "初二.2班"}, {"初一.1班", "初二.1班", "2"}},
        {{"高一(1)班", "高二(1)班"}, {"高一(1)班", "高二(1)班"}},
        {{"初一.1班", "1"}, {"初一.1班", "1"}},
        {{"初一.1班", "1班"}, {"初一.1班", "1班"}},
    };
    for (const auto &c : cases) {
        // The compact flag asks for the small charts' labels; without it the names come back
        // unchanged, as the single chart shows them.
        EXPECT_EQ(classLabels(c.names, true), c.labels) << c.names.join(',').toStdString();
        EXPECT_EQ(classLabels(c.names, false), c.names);
    }
}

TEST(BarChart, CombinedSlots)
{
    // The slots sit three to a row in 300 × 147 boxes, 301 apart across and 149 apart down. Slot j
    // is at column (j-1)%3 and row (j-1)/3. For example, j=6 gives column 2, row 1, that is
    // QRect(602, 149, 300, 147). A 13th slot does not exist.
    const QSize page(904, 605); // template 300 × 150; small charts 300 × 147
    const struct
    {
        int j, u, v;
    } cases[] = {{1, 0, 0}, {3, 2, 0},  {4, 0, 1},  {6, 2, 1}, {7, 0, 2},
                 {9, 2, 2}, {10, 0, 3}, {11, 1, 3}, {12, 2, 3}};
    for (const auto &c : cases) {
        const auto r = combinedBarRect(c.j, page);
        // This is an ASSERT because the next line dereferences the optional.
        ASSERT_TRUE(r) << c.j;
        EXPECT_EQ(*r, QRect(c.u * 301, c.v * 149, 300, 147)) << c.j;
    }
    EXPECT_FALSE(combinedBarRect(13, page));
}

// Three classes of two students each, in 语文 and 总分, where 总分 is five times the 语文 score. The exam
// name carries an apostrophe, which must reach the chart title unchanged.
class BarGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("总分")}));
        // Averages in 语文: 初一.1班 88.2, 初一.2班 92.4, 初一.3班 88.75.
        const struct
        {
            const char *cls;
            double a, b;
        } classes[] = {{"初一.1班", 88, 88.4}, {"初一.2班", 92, 92.8}, {"初一.3班", 88.5, 89}};
        // A running counter gives each student a number and a name unique across the three
        // classes.
        int n = 0;
        for (const auto &c : classes) {
            // Each class's two scores average to the figure in the comment above, for example
            // (88.5 + 89) / 2 = 88.75.
            for (double v : {c.a, c.b}) {
                ++n;
                ASSERT_TRUE(g.addRow(QStringLiteral("期'中"), QString::fromUtf8(c.cls), QString::number(n),
                                     QStringLiteral("生%1").arg(n),
                                     {{QStringLiteral("语文"), v}, {QStringLiteral("总分"), v * 5}}));
            }
        }
    }
    // Selects the whole grade for the given exam, with the fixture's store, filter and lists.
    BarChartOutcome run(const QString &item, const QString &exam)
    {
        return barChartPage(g.store, {g.where(), g.lists()}, Selection::grade(exam), item);
    }
    TestGrade g;
};

// The single chart orders classes by average, highest first, and labels them with their whole
// names. It takes the 150/10 axis that 语文 gets outside the combined view, and draws in blue.
TEST_F(BarGrade, SingleSubjectBestClassFirst)
{
    const BarChartOutcome out = run(QStringLiteral("语文"), QStringLiteral("期'中"));
    ASSERT_TRUE(out.done);
    ASSERT_FALSE(out.combined);
    ASSERT_EQ(out.charts.size(), 1);
    const BarSeries &s = out.charts[0];
    EXPECT_EQ(s.title, QStringLiteral("期'中语文"));
    EXPECT_EQ(s.labels, QStringList({"初一.2班", "初一.3班", "初一.1班"}));
    EXPECT_EQ(s.values, QList<double>({92.4, 88.75, 88.2}));
    EXPECT_EQ(s.axis.maximum, 150);
    EXPECT_EQ(s.axis.step, 10);
    EXPECT_EQ(s.colour, QColor(0, 0, 255));
}

// 综合 yields one small chart per subject, in the order the subjects were added. The labels are
// short forms in the same best-first order. 总分 takes the combined 800/10 axis and a grey colour.
TEST_F(BarGrade, CombinedViewOneSmallChartPerSubject)
{
    const BarChartOutcome out = run(QStringLiteral("综合"), QStringLiteral("期'中"));
    ASSERT_TRUE(out.done);
    ASSERT_TRUE(out.combined);
    ASSERT_EQ(out.charts.size(), 2);
    EXPECT_EQ(out.charts[0].labels, QStringList({"2", "3", "1"}));
    EXPECT_EQ(out.charts[0].values, QList<double>({92.4, 88.75, 88.2}));
    EXPECT_EQ(out.charts[1].title, QStringLiteral("期'中总分"));
    EXPECT_EQ(out.charts[1].axis.maximum, 800);
    EXPECT_EQ(out.charts[1].axis.step, 10);
    EXPECT_EQ(out.charts[1].colour, QColor(96, 96, 96));
}

// 班名 cannot be compared as a bar, and the refusal notice lasts 2000 ms.
TEST_F(BarGrade, RefusalsAndEmptyExam)
{
    BarChartOutcome out = run(QStringLiteral("班名"), QStringLiteral("期'中"));
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("该项目无法按班名比较,请重新选择科目."));
    EXPECT_EQ(out.notices[0].title, QStringLiteral("操作提示!"));
    EXPECT_EQ(out.notices[0].timeoutMs, 2000);

    // Empty GradeLists stand for a grade with no classes, even though the store holds rows. This
    // gives the no-data notice, shown for 1000 ms.
    out = barChartPage(g.store, {g.where(), GradeLists{}}, Selection::grade(QStringLiteral("期'中")),
                       QStringLiteral("语文"));
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
    EXPECT_EQ(out.notices[0].timeoutMs, 1000);

    // An empty exam name is not refused: the chart is made, but no class has a bar.
    out = run(QStringLiteral("语文"), QString());
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.charts[0].labels.isEmpty());
}

// Averages with fractions: 初一.4班 averages 108.571… in 语文, which a truncating chart showed as
// 108 and a rounding one as 109; 初一.1班 has a half (86.5) and 初一.2班 a half hundredth (86.125).
class FractionGrade : public ::testing::Test
{
protected:
    // Per the cases below: 初一.4班 语文 is 760/7 = 108.571 → 108.57, and 数学 is 631/7 → 90.14. 初一.2班 语文
    // is 689/8 = 86.125 → 86.13, and 数学 is 561/8 = 70.125 → 70.13.
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        ASSERT_TRUE(g.addSubjects({QStringLiteral("语文"), QStringLiteral("数学")}));
        const struct
        {
            const char *cls;
            QList<double> chinese, maths;
        } classes[] = {
            {"初一.4班", {108, 109, 108, 109, 108, 109, 109}, {90, 90, 90, 90, 90, 90, 91}},
            {"初一.1班", {86, 87}, {99.5, 100}},
            {"初一.2班", {86, 86, 86, 86, 86, 86, 86, 87}, {70, 70, 70, 70, 70, 70, 70, 71}},
        };
        int n = 0;
        // Each class lists as many 数学 scores as 语文 scores, since the loop walks the 语文 list and
        // indexes both.
        for (const auto &c : classes)
            for (qsizetype i = 0; i < c.chinese.size(); ++i) {
                ++n;
                ASSERT_TRUE(g.addRow(
                    exam, QString::fromUtf8(c.cls), QString::number(n), QStringLiteral("生%1").arg(n),
                    {{QStringLiteral("语文"), c.chinese[i]}, {QStringLiteral("数学"), c.maths[i]}}));
            }
    }
    // A member initialiser, so the exam name is already set when SetUp runs.
    const QString exam = QStringLiteral("期中");
    TestGrade g;
};

// The single chart, the 综合 view's small chart and the averages page show one figure for a class
// and subject.
TEST_F(FractionGrade, EveryChartShowsTheAveragesPageFigure)
{
    // One Grade value serves the averages page and every chart call, so all of them read the same
    // lists.
    const Grade grade{g.where(), g.lists()};
    const PageOutcome page = averagesPage(g.store, grade, Selection::grade(exam));
    ASSERT_TRUE(page.table);
    const BarChartOutcome combined =
        barChartPage(g.store, grade, Selection::grade(exam), charttexts::combinedItem);
    ASSERT_TRUE(combined.done);
    ASSERT_EQ(combined.charts.size(), 2);

    const struct
    {
        const char *cls, *subject, *figure;
    } cases[] = {
        {"初一.4班", "语文", "108.57"}, {"初一.1班", "语文", "86.5"},  {"初一.2班", "语文", "86.13"},
        {"初一.4班", "数学", "90.14"},  {"初一.1班", "数学", "99.75"}, {"初一.2班", "数学", "70.13"},
    };
    for (const auto &c : cases) {
        const QString cls = QString::fromUtf8(c.cls), subject = QString::fromUtf8(c.subject);
        SCOPED_TRACE(std::string(c.cls) + " " + c.subject);
        const qsizetype s = g.lists().subjectList.indexOf(subject);
        ASSERT_GE(s, 0);

        // Row 0 of the averages table is its header, so the search starts at 1. If a name occurred
        // twice, the last match would win.
        int row = 0;
        for (int r = 1; r < page.table->rowCount(); ++r)
            if (page.table->text(r, 0) == cls) row = r;
        ASSERT_GT(row, 0);
        // In this table, subject columns start at 2, in subject-list order.
        const int column = 2 + int(s);
        EXPECT_EQ(page.table->text(row, column), QString::fromUtf8(c.figure));
        // The cell is read back as a number so that the bars are compared exactly with the figure
        // the page shows.
        const double shown = page.table->cell(row, column).toDouble();

        const BarChartOutcome single = barChartPage(g.store, grade, Selection::grade(exam), subject);
        ASSERT_TRUE(single.done);
        ASSERT_EQ(single.charts.size(), 1);
        const qsizetype at = single.charts[0].labels.indexOf(cls);
        ASSERT_GE(at, 0);
        EXPECT_EQ(single.charts[0].values.value(at), shown);

        // The combined outcome holds one small chart per subject in list order, so the subject's
        // index picks its chart.
        const BarSeries &small = combined.charts[s];
        EXPECT_EQ(small.subject, subject);
        // The small charts label classes by their short form, and 4, 1 and 2 do not collide here.
        const qsizetype smallAt = small.labels.indexOf(shortClassLabel(cls));
        ASSERT_GE(smallAt, 0);
        EXPECT_EQ(small.values.value(smallAt), shown);
    }
}

// The tick step grows as the plot gets shorter for its depth: 80 ranks take step 5 in 400 pixels
// but 10 in 200. The cases also fix whether the depth itself closes the list. 45 is added after 44
// at step 2, while 52 and 1203 end at their last multiple of the step.
TEST(RankChart, TicksStartAtRankOneAndReachTheDepth)
{
    const struct
    {
        int depth, plotHeight;
        QList<int> ticks;
    } cases[] = {
        {45, 500, {1, 5, 10, 15, 20, 25, 30, 35, 40, 45}},
        {45, 1000, {1,  2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 22,
                    24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 45}},
        {12, 300, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {80, 400, {1, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80}},
        {80, 200, {1, 10, 20, 30, 40, 50, 60, 70, 80}},
        {1, 300, {1}},
        {1203, 400, {1, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200}},
        {52, 200, {1, 10, 20, 30, 40, 50}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rankAxisTicks(c.depth, c.plotHeight), c.ticks) << c.depth << " in " << c.plotHeight;
}

// The distance is the sum of the channel differences, so every pair of the 14 colours must differ
// by more than 90 in all.
TEST(RankChart, FourteenLinesGetFourteenColoursThatStayApart)
{
    const QList<QColor> &palette = rankPalette();
    ASSERT_EQ(palette.size(), 14);
    for (qsizetype i = 0; i < palette.size(); ++i)
        for (qsizetype j = i + 1; j < palette.size(); ++j) {
            const int d = std::abs(palette[i].red() - palette[j].red()) +
                          std::abs(palette[i].green() - palette[j].green()) +
                          std::abs(palette[i].blue() - palette[j].blue());
            EXPECT_GT(d, 90) << i << " and " << j << " look alike";
        }
    // A subject keeps its colour whatever its place in the grade; others take what is left.
    const QStringList names = {"信息", "数学", "语文", "科学", "班名"};
    const QList<QColor> colours = rankColours(names);
    EXPECT_EQ(colours[2], rankColours({"语文"})[0]);
    EXPECT_EQ(colours[1], rankColours({"物理", "数学"})[1]);
    EXPECT_EQ(
        QSet<QRgb>({colours[0].rgb(), colours[1].rgb(), colours[2].rgb(), colours[3].rgb(), colours[4].rgb()})
            .size(),
        5);
    // Fourteen made-up names, none known to the palette, must still receive fourteen different
    // colours.
    QStringList fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen << QStringLiteral("科目%1").arg(i);
    QSet<QRgb> distinct;
    for (const QColor &c : rankColours(fourteen))
        distinct.insert(c.rgb());
    EXPECT_EQ(distinct.size(), 14);
}

// 45 students of 3'班 sit each of three exams. Student 1, 张'三, has his own ranks, and every other
// student's ranks equal his number. The 语名 and 数名 columns hold the ranks the chart reads for 语文
// and 数学, and 班名 holds the class rank.
class RankGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        // 数学 before 语文: the line colours still follow the legend by name.
        ASSERT_TRUE(g.addSubjects({QStringLiteral("数学"), QStringLiteral("语文")}));
        const QStringList exams = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
        // 张'三's 语名 in exams 一, 二 and 三.
        const int ranks[] = {3, 7, 5};
        for (int e = 0; e < 3; ++e) {
            for (int s = 1; s <= 45; ++s) {
                const bool me = s == 1;
                ASSERT_TRUE(g.addRow(exams[e], QStringLiteral("3'班"), QString::number(s),
                                     me ? QStringLiteral("张'三") : QStringLiteral("生%1").arg(s),
                                     {{QStringLiteral("语文"), 100 - s},
                                      {QStringLiteral("语名"), me ? ranks[e] : s},
                                      {QStringLiteral("数学"), 90},
                                      {QStringLiteral("数名"), me ? 10 + e : s},
                                      {QStringLiteral("班名"), me ? QString::number(e + 1) : QString()}}));
            }
        }
        // The namesake of another class is not the student of the selected node.
        ASSERT_TRUE(g.addRow(exams[0], QStringLiteral("4班"), QStringLiteral("99"), QStringLiteral("张'三"),
                             {{QStringLiteral("语文"), 1}, {QStringLiteral("语名"), 44}}));
    }
    // Unlike the bar fixture, the selection is passed in, so tests can choose a student, a class
    // or the grade.
    RankChartOutcome run(const Selection &selection, const QString &subject)
    {
        return rankChartPage(g.store, {g.where(), g.lists()}, selection, subject);
    }
    TestGrade g;
};

// The points follow the exams in stored order, so the 4班 namesake's row adds no fourth point. A
// single line is red and has no legend.
TEST_F(RankGrade, SingleSubjectPointsInStorageOrder)
{
    const RankChartOutcome out =
        run(Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("语文"));
    ASSERT_TRUE(out.done);
    const RankChartModel &m = out.model;
    EXPECT_EQ(m.title, QStringLiteral("3'班张'三语文排名曲线图"));
    EXPECT_EQ(m.labels, QStringList({"一", "二", "三"}));
    EXPECT_EQ(m.depth, 45); // 136 rows / 3 exams
    ASSERT_EQ(m.lines.size(), 1);
    EXPECT_EQ(m.lines[0].ranks, QList<int>({3, 7, 5}));
    EXPECT_EQ(m.lines[0].colour, QColor(255, 0, 0));
    EXPECT_FALSE(m.legend);
}

// For 班名 the axis depth is 80, whatever the grade's size, and the ranks come from the stored text
// "1", "2", "3". A student node needs no hint.
TEST_F(RankGrade, ClassRankSpansEightyAndClassNodeDrawsOnlyTheTitleAndAHint)
{
    RankChartOutcome out =
        run(Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("班名"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.model.depth, 80);
    EXPECT_EQ(out.model.lines[0].ranks, QList<int>({1, 2, 3}));
    EXPECT_TRUE(out.model.hint.isEmpty());

    // The grade and a class draw the title only, whatever a student may be called, and say
    // where the lines come from.
    out = run(Selection::ofClass(QStringLiteral("3'班"), QStringLiteral("一")), QStringLiteral("语文"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.model.title, QStringLiteral("年级显示3'班语文排名曲线图"));
    EXPECT_FALSE(out.model.axes());
    EXPECT_TRUE(out.model.hint.contains(QStringLiteral("点选一名学生")));
    out = run(Selection::grade(), QStringLiteral("综合"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.model.title, QStringLiteral("年级显示综合排名曲线图"));
    EXPECT_FALSE(out.model.axes());
    EXPECT_FALSE(out.model.hint.isEmpty());
}

// The lines follow the grade's subject list (数学 first, as added) and end with 班名. 语文 keeps its
// colour by name. The depth stays the grade's 45, not 班名's 80.
TEST_F(RankGrade, CombinedLinesAreTheGradesSubjectsAndTheClassRank)
{
    const RankChartOutcome out =
        run(Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("综合"));
    ASSERT_TRUE(out.done);
    const RankChartModel &m = out.model;
    EXPECT_TRUE(m.legend);
    ASSERT_EQ(m.lines.size(), 3);
    EXPECT_EQ(m.lines[0].name, QStringLiteral("数学"));
    EXPECT_EQ(m.lines[0].ranks, QList<int>({10, 11, 12}));
    EXPECT_EQ(m.lines[1].name, QStringLiteral("语文"));
    EXPECT_EQ(m.lines[1].ranks, QList<int>({3, 7, 5}));
    EXPECT_EQ(m.lines[1].colour, rankColours({"语文"})[0]);
    EXPECT_EQ(m.lines[2].name, QStringLiteral("班名"));
    EXPECT_EQ(m.lines[2].ranks, QList<int>({1, 2, 3}));
    EXPECT_EQ(m.depth, 45);
}

// A rank deeper than the grade's average size still lies on the axis; a missing rank breaks the
// line instead of plotting rank 0 above rank 1.
TEST(RankChart, TheAxisReachesTheDeepestRankAndMissingRanksAreLeftOut)
{
    // Each row is an exam and its rank texts. The empty rank of 二 becomes 0 in the line, which the
    // painter leaves out, and 61 deepens the axis from the given 45.
    QList<StudentRankRow> rows;
    for (const auto &[exam, rank] : {std::pair{"一", "3"}, {"二", ""}, {"三", "61"}})
        rows << StudentRankRow{QString::fromUtf8(exam), {QString::fromUtf8(rank)}};
    const RankChartModel m =
        rankChartModel(QStringLiteral("标题"), QStringLiteral("语文"), {QStringLiteral("语文")}, 45, rows);
    EXPECT_EQ(m.depth, 61);
    EXPECT_EQ(m.lines[0].ranks, QList<int>({3, 0, 61}));
}

TEST_F(RankGrade, NoClassesGivesTheNoDataNotice)
{
    const RankChartOutcome out = rankChartPage(
        g.store, {g.where(), GradeLists{}},
        Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("语文"));
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
}

// The area is clipped to the image first, so pixelColor is never asked for a point outside it.
// QRect's bottom and right are inclusive.
int pixelsOf(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    int n = 0;
    const QRect a = area.intersected(image.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += test(image.pixelColor(x, y));
    return n;
}

// Rank 1 at the top, every exam name whole inside the canvas, the title clear of the plot, the
// legend beside it: painted into a larger image, nothing may land outside the canvas.
TEST(RankChart, PaintedInsideTheCanvasWithRankOneAtTheTop)
{
    // Four canvas sizes, with one line or fourteen, and three to twelve exams. Long titles and
    // exam labels force the layout to fit text into small canvases.
    const struct
    {
        QSize canvas;
        bool combined;
        int exams;
    } cases[] = {
        {{800, 600}, false, 3}, {{640, 420}, true, 6}, {{1200, 700}, true, 12}, {{400, 300}, false, 8}};
    for (const auto &c : cases) {
        RankChartModel m;
        m.title = QStringLiteral("初一.3班欧阳娜娜综合排名曲线图");
        for (int e = 1; e <= c.exams; ++e)
            m.labels << QStringLiteral("2024学年第%1学期期末考试").arg(e);
        m.depth = 50;
        m.legend = c.combined;
        const QStringList names = c.combined
                                      ? QStringList{"语文", "数学", "英语", "物理", "化学", "政治", "历史",
                                                    "地理", "生物", "信息", "科学", "总分", "主总", "班名"}
                                      : QStringList{"语文"};
        const QList<QColor> colours = rankColours(names);
        for (qsizetype i = 0; i < names.size(); ++i) {
            RankLine line{names[i], {}, c.combined ? colours[i] : QColor(255, 0, 0)};
            for (int e = 0; e < c.exams; ++e)
                line.ranks << 1 + (e * 7 + int(i) * 3) % 50;
            m.lines << line;
        }
        // The image has a 100-pixel border of magenta on each side, and the painter is shifted by
        // that border. Any pixel that is not magenta must then lie inside the canvas, and the
        // count check also needs the chart to cover the whole canvas.
        QImage image(c.canvas + QSize(200, 200), QImage::Format_RGB32);
        const QColor outside(255, 0, 255);
        image.fill(outside);
        {
            QPainter p(&image);
            p.translate(100, 100);
            paintRankChart(p, m, c.canvas);
        }
        const QRect canvas(QPoint(100, 100), c.canvas);
        EXPECT_EQ(pixelsOf(image, image.rect(), [&](QColor px) { return px != outside; }),
                  c.canvas.width() * c.canvas.height())
            << c.canvas.width() << ": something is drawn outside the canvas";

        // The layout must keep the title at least 10 pixels above the plot and every exam label
        // inside the canvas and below the plot. In the combined view, the legend must stay clear
        // of the plot and within the canvas height.
        const RankLayout l = rankLayout(m, c.canvas);
        EXPECT_LE(l.title.bottom(), l.plot.top() - 10) << "the title stays above the plot";
        for (const QRectF &box : l.labelBoxes) {
            EXPECT_GE(box.left(), 0);
            EXPECT_LE(box.right(), c.canvas.width());
            EXPECT_LE(box.bottom(), c.canvas.height());
            EXPECT_GE(box.top(), l.plot.bottom());
        }
        if (c.combined) {
            EXPECT_FALSE(l.legend.intersects(l.plot));
            EXPECT_LE(l.legend.bottom(), c.canvas.height());
        }
        // The title's green lies in its own band.
        const auto green = [](QColor px) { return px.green() > 90 && px.red() < 60 && px.blue() < 60; };
        EXPECT_GT(pixelsOf(image, l.title.toRect().translated(100, 100), green), 50);
        EXPECT_EQ(l.ticks.first(), 1);
        // Rank 1 maps to the plot's top edge, and a rank equal to the depth, 50, maps to its
        // bottom edge.
        const QPointF top = rankPoint(m, c.canvas, 1, 1), deep = rankPoint(m, c.canvas, 1, 50);
        EXPECT_DOUBLE_EQ(top.y(), l.plot.top());
        EXPECT_DOUBLE_EQ(deep.y(), l.plot.bottom());
        const QPointF p = rankPoint(m, c.canvas, 1, m.lines[0].ranks[0]);
        // The pixel under the first line's first point must carry that line's colour.
        EXPECT_EQ(image.pixelColor(int(p.x()) + 100, int(p.y()) + 100), m.lines[0].colour);
        // The picture is written to the build directory for inspection; the test does not read it
        // back.
        image.save(QStringLiteral(MARQIVO_BUILD_DIR "/rankchart-%1x%2.png")
                       .arg(c.canvas.width())
                       .arg(c.canvas.height()));
    }
}

} // namespace
