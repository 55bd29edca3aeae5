// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "../common/testgrade.h"
#include "charts/analysischartdata.h"
#include "charts/barchartdata.h"
#include "charts/rankchart.h"
#include "stats/pages.h"

using namespace marqivo;
using marqivo::testing::TestGrade;

namespace {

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
        const BarAxis a = barAxis(QString::fromUtf8(c.subject), c.combined);
        EXPECT_EQ(a.maximum, c.maximum) << c.subject << c.combined;
        EXPECT_EQ(a.step, c.step) << c.subject << c.combined;
    }
}

TEST(BarChart, BarValues)
{
    const struct
    {
        double average;
        int single, combined;
    } cases[] = {{85.67, 85, 86}, {85.996, 86, 86}, {85.5, 85, 86},
                 {85.49, 85, 85}, {92.4, 92, 92},   {0, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(singleBarValue(c.average), c.single) << c.average;
        EXPECT_EQ(combinedBarValue(c.average), c.combined) << c.average;
    }
}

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

TEST(BarChart, CombinedSlots)
{
    const QSize page(904, 605); // template 300 × 150; small charts 300 × 147
    const struct
    {
        int j, u, v;
    } cases[] = {{1, 0, 0}, {3, 2, 0},  {4, 0, 1},  {6, 2, 1}, {7, 0, 2},
                 {9, 2, 2}, {10, 0, 3}, {11, 1, 3}, {12, 2, 3}};
    for (const auto &c : cases) {
        const auto r = combinedBarRect(c.j, page);
        ASSERT_TRUE(r) << c.j;
        EXPECT_EQ(*r, QRect(c.u * 301, c.v * 149, 300, 147)) << c.j;
    }
    EXPECT_FALSE(combinedBarRect(13, page));
}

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
        int n = 0;
        for (const auto &c : classes) {
            for (double v : {c.a, c.b}) {
                ++n;
                ASSERT_TRUE(g.addRow(QStringLiteral("期'中"), QString::fromUtf8(c.cls), QString::number(n),
                                     QStringLiteral("生%1").arg(n),
                                     {{QStringLiteral("语文"), v}, {QStringLiteral("总分"), v * 5}}));
            }
        }
    }
    BarChartOutcome run(const QString &item, const QString &exam)
    {
        return barChartPage(g.store, {g.programDir, g.databaseName, g.lists()}, Selection::grade(exam), item);
    }
    TestGrade g;
};

TEST_F(BarGrade, SingleSubjectBestClassFirst)
{
    const BarChartOutcome out = run(QStringLiteral("语文"), QStringLiteral("期'中"));
    ASSERT_TRUE(out.done);
    ASSERT_FALSE(out.combined);
    ASSERT_EQ(out.charts.size(), 1);
    const BarSeries &s = out.charts[0];
    EXPECT_EQ(s.title, QStringLiteral("期'中语文"));
    EXPECT_EQ(s.labels, QStringList({"初一.2班", "初一.3班", "初一.1班"}));
    EXPECT_EQ(s.values, QList<int>({92, 88, 88}));
    EXPECT_EQ(s.axis.maximum, 150);
    EXPECT_EQ(s.axis.step, 10);
    EXPECT_EQ(s.colour, QColor(0, 0, 255));
}

TEST_F(BarGrade, CombinedViewOneSmallChartPerSubject)
{
    const BarChartOutcome out = run(QStringLiteral("综合"), QStringLiteral("期'中"));
    ASSERT_TRUE(out.done);
    ASSERT_TRUE(out.combined);
    ASSERT_EQ(out.charts.size(), 2);
    EXPECT_EQ(out.charts[0].labels, QStringList({"2", "3", "1"}));
    EXPECT_EQ(out.charts[0].values, QList<int>({92, 89, 88})); // 88.75 rounds up here
    EXPECT_EQ(out.charts[1].title, QStringLiteral("期'中总分"));
    EXPECT_EQ(out.charts[1].axis.maximum, 800);
    EXPECT_EQ(out.charts[1].axis.step, 10);
    EXPECT_EQ(out.charts[1].colour, QColor(96, 96, 96));
}

TEST_F(BarGrade, RefusalsAndEmptyExam)
{
    BarChartOutcome out = run(QStringLiteral("班名"), QStringLiteral("期'中"));
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("该项目无法按班名比较,请重新选择科目."));
    EXPECT_EQ(out.notices[0].title, QStringLiteral("操作提示!"));
    EXPECT_EQ(out.notices[0].timeoutMs, 2000);

    out = barChartPage(g.store, {g.programDir, g.databaseName, GradeLists{}},
                       Selection::grade(QStringLiteral("期'中")), QStringLiteral("语文"));
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
    EXPECT_EQ(out.notices[0].timeoutMs, 1000);

    out = run(QStringLiteral("语文"), QString());
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.charts[0].labels.isEmpty());
}

TEST(RankChart, Ticks)
{
    const struct
    {
        double range;
        int count, step, axisLeft;
    } cases[] = {{45, 22, 2, 34},   {50, 5, 10, 34},     {120, 12, 10, 51},   {80, 8, 10, 34},
                 {3, 3, 1, 17},     {1000, 10, 100, 68}, {1500, 15, 100, 48}, {0, 0, 0, 17},
                 {260, 13, 20, 51}, {99, 9, 11, 34}};
    for (const auto &c : cases) {
        const RankTicks t = rankTicks(0, -c.range);
        EXPECT_EQ(t.count, c.count) << c.range;
        EXPECT_EQ(t.step, c.step) << c.range;
        EXPECT_EQ(rankAxisLeft(t), c.axisLeft) << c.range;
    }
}

TEST(RankChart, LegendRows)
{
    const QList<RankLegendRow> &rows = rankLegend();
    ASSERT_EQ(rows.size(), 13);
    EXPECT_EQ(rows.first().text, QStringLiteral("语文——"));
    EXPECT_EQ(rows.first().y, 100);
    EXPECT_EQ(rows.first().colour, QColor(128, 224, 0));
    EXPECT_EQ(rows.last().text, QStringLiteral("班名——"));
    EXPECT_EQ(rows.last().y, 340);
    EXPECT_EQ(rows.last().colour, QColor(0, 136, 255));
}

class RankGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g.ok);
        // 数学 before 语文: the line colours still follow the legend by name.
        ASSERT_TRUE(g.addSubjects({QStringLiteral("数学"), QStringLiteral("语文")}));
        const QStringList exams = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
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
    RankChartOutcome run(const Selection &selection, const QString &subject)
    {
        return rankChartPage(g.store, {g.programDir, g.databaseName, g.lists()}, selection, subject);
    }
    TestGrade g;
};

TEST_F(RankGrade, SingleSubjectPointsInStorageOrder)
{
    const RankChartOutcome out =
        run(Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("语文"));
    ASSERT_TRUE(out.done);
    const RankChartModel &m = out.model;
    EXPECT_EQ(m.title, QStringLiteral("3'班张'三语文排名曲线图"));
    EXPECT_EQ(m.labels, QStringList({"一", "二", "三"}));
    EXPECT_EQ(m.minimum, -45); // 136 rows / 3 exams
    EXPECT_EQ(m.maximum, 0);
    ASSERT_EQ(m.lines.size(), 1);
    EXPECT_EQ(m.lines[0].values, QList<int>({-3, -7, -5}));
    EXPECT_EQ(m.lines[0].colour, QColor(255, 0, 0));
    EXPECT_FALSE(m.legend);
    const RankTicks t = rankTicks(m.maximum, m.minimum);
    EXPECT_EQ(t.count, 22);
    EXPECT_EQ(t.step, 2);
}

TEST_F(RankGrade, ClassRankSpansEightyAndClassNodeDrawsOnlyTheTitle)
{
    RankChartOutcome out =
        run(Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("班名"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.model.minimum, -80);
    EXPECT_EQ(out.model.lines[0].values, QList<int>({-1, -2, -3}));
    EXPECT_EQ(rankTicks(0, -80).count, 8);

    // The grade and a class draw the title only, whatever a student may be called.
    out = run(Selection::ofClass(QStringLiteral("3'班"), QStringLiteral("一")), QStringLiteral("语文"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.model.title, QStringLiteral("年级显示3'班语文排名曲线图"));
    EXPECT_FALSE(out.model.axes());
    out = run(Selection::grade(), QStringLiteral("综合"));
    ASSERT_TRUE(out.done);
    EXPECT_EQ(out.model.title, QStringLiteral("年级显示综合排名曲线图"));
    EXPECT_FALSE(out.model.axes());
}

TEST_F(RankGrade, CombinedLinesTakeTheirLegendColours)
{
    const RankChartOutcome out =
        run(Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("综合"));
    ASSERT_TRUE(out.done);
    const RankChartModel &m = out.model;
    EXPECT_TRUE(m.legend);
    ASSERT_EQ(m.lines.size(), 3);
    EXPECT_EQ(m.lines[0].name, QStringLiteral("语文"));
    EXPECT_EQ(m.lines[0].colour, QColor(128, 224, 0));
    EXPECT_EQ(m.lines[0].values, QList<int>({-3, -7, -5}));
    EXPECT_EQ(m.lines[1].name, QStringLiteral("数学"));
    EXPECT_EQ(m.lines[1].colour, QColor(128, 128, 128));
    EXPECT_EQ(m.lines[1].values, QList<int>({-10, -11, -12}));
    EXPECT_EQ(m.lines[2].name, QStringLiteral("班名"));
    EXPECT_EQ(m.lines[2].colour, QColor(0, 136, 255));
    EXPECT_EQ(m.minimum, -45);
}

TEST_F(RankGrade, NoClassesGivesTheNoDataNotice)
{
    const RankChartOutcome out = rankChartPage(
        g.store, {g.programDir, g.databaseName, GradeLists{}},
        Selection::ofStudent(QStringLiteral("3'班"), QStringLiteral("张'三")), QStringLiteral("语文"));
    EXPECT_FALSE(out.done);
    ASSERT_EQ(out.notices.size(), 1);
    EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
}

// Counts the pixels of one colour in a horizontal run of the image.
int pixelsInRow(const QImage &image, int y, int x0, int x1, QColor colour)
{
    int n = 0;
    for (int x = x0; x < x1; ++x)
        n += image.pixelColor(x, y) == colour;
    return n;
}

TEST(RankChart, PaintedGeometryAndColours)
{
    RankChartModel m;
    m.title = QStringLiteral("3班张三语文排名曲线图");
    m.labels = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    m.minimum = -50;
    m.lines << RankLine{QStringLiteral("语文"), {-3, -7, -5}, QColor(255, 0, 0)};
    const QSize size(800, 600);
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter p(&image);
        paintRankChart(p, m, size);
    }
    // R = 50: five ticks of 10; dy = 560 / 5 = 112; the axis sits at 34.
    const int h = size.height();
    const int x0 = 34;
    EXPECT_EQ(image.pixelColor(x0, 300), QColor(0, 0, 0));     // vertical axis
    EXPECT_EQ(image.pixelColor(400, h - 30), QColor(0, 0, 0)); // horizontal axis
    EXPECT_GT(pixelsInRow(image, h - (5 * 112 + 30), x0 + 1, 790, QColor(96, 96, 96)),
              100); // value 0, dashed grey
    EXPECT_GT(pixelsInRow(image, h - (1 * 112 + 30), x0 + 1, 790, QColor(192, 192, 192)),
              50); // dotted silver
    // Points: dx = (800 − 34 − 30) / 3 = 245; y = h − ((v + 50) / 10 × 112 + 30).
    const QPointF p1 = rankPoint(m, size, 1, -3);
    EXPECT_DOUBLE_EQ(p1.x(), 279);
    EXPECT_DOUBLE_EQ(p1.y(), 600 - (47.0 / 10 * 112 + 30));
    EXPECT_EQ(image.pixelColor(int(p1.x()), int(p1.y())), QColor(255, 0, 0));
    // The title is green and starts at 800 / 2 − 150.
    int green = 0;
    for (int y = 0; y < 30; ++y)
        green += pixelsInRow(image, y, 250, 600, QColor(0, 128, 0));
    EXPECT_GT(green, 50);
    image.save(QStringLiteral(MARQIVO_BUILD_DIR "/rankchart-single.png"));
}

} // namespace
