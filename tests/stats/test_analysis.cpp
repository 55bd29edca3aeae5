// SPDX-License-Identifier: GPL-3.0-or-later
// The five analysis views on a small grade computed by hand (see analysisgrade.h), their checks
// of the options, and the figures they rest on.
#include <gtest/gtest.h>

#include "analysisgrade.h"
#include "ops/analysis.h"
#include "stats/analysiscommon.h"
#include "stats/descriptive.h"

#include <cmath>

using namespace marqivo;
using marqivo::testing::TestGrade;

namespace {

QString csv(const CellTable &t)
{
    return QString::fromUtf8(toCsv(t));
}

// The expected sizes match 27% of the count rounded to nearest, with a floor of one for any
// nonempty count: 50 × 0.27 = 13.5 gives 14, 8 × 0.27 = 2.16 gives 2, 1 × 0.27 is raised to 1, and
// 0 stays 0.
TEST(Descriptive, GroupSizeOfTheDiscriminationIndex)
{
    const struct
    {
        int count, k;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {8, 2}, {50, 14}, {100, 27}};
    for (const auto &c : cases)
        EXPECT_EQ(extremeGroupSize(c.count), c.k) << c.count;
}

TEST(Descriptive, MediansQuartilesAndDeviation)
{
    const struct
    {
        std::vector<double> sorted;
        double median, lower, upper, deviation;
    } cases[] = {
        {{70, 80, 90}, 80, 75, 85, std::sqrt(200.0 / 3)},          // odd
        {{60, 80, 85, 100}, 82.5, 75, 88.75, std::sqrt(204.6875)}, // even
        {{70}, 70, 70, 70, 0},                                     // one score
        {{0.1, 0.1, 0.1}, 0.1, 0.1, 0.1, 0},                       // equal: exactly 0, not rounding noise
    };
    for (const auto &c : cases) {
        // summarize is handed scores that are already sorted ascending, as every case lists them.
        const ScoreSummary s = summarize(c.sorted);
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.lowerQuartile, c.lower);
        EXPECT_DOUBLE_EQ(s.upperQuartile, c.upper);
        EXPECT_DOUBLE_EQ(s.deviation, c.deviation);
    }
    // An empty list yields a summary with a count of zero, and the other figures are not checked.
    EXPECT_EQ(summarize({}).count, 0);
}

// 80.125 and 0.125 are exact in binary: rounding half to even (or printf's) would show 80.12 and
// 0.12; the views round half up on the magnitude, as the averages do, so a negative figure keeps
// its sign and its digits.
TEST(Analysis, FiguresRoundHalfUpOnTheMagnitude)
{
    // The rows are parallel lists, one entry per student: exam holds an index into exams, and
    // classes, numbers, names and values line up with it.
    ExamRowSet rows;
    rows.exams = {QStringLiteral("期中")};
    rows.columns = {QStringLiteral("语文")};
    for (double v : {80.25, 80.0}) {
        rows.exam.push_back(0);
        rows.classes << QStringLiteral("1班");
        rows.numbers << QString();
        rows.names << QString();
        rows.values.push_back(v);
    }
    // section('\n', 1, 1) skips the header and keeps the first data row, the 语文 row of 1班.
    const QString row =
        csv(qualityTable(computeQuality(rows, {QStringLiteral("1班")}, {0}))).section('\n', 1, 1);
    // Mean and median are 80.125, shown as 80.13. The deviation is 0.125, since each score is
    // 0.125 from the mean, and it is shown as 0.13. 超均率 is 0% because the class is the whole
    // grade, and the last two figures are empty.
    EXPECT_EQ(row, QStringLiteral("语文,1班,2,80.13,0.13,80.13,80.25,80,0%,,"));
    EXPECT_EQ(cellText(figureCell(-2.125)), QStringLiteral("-2.13"));
    EXPECT_EQ(cellText(percentCell(-0.125)), QStringLiteral("-0.13%"));
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(cellText(figureCell(-0.001)), QStringLiteral("0")); // no "-0"
}

TEST(Analysis, OptionTexts)
{
    // Spaces and a full-width comma are accepted, the duplicate 10 is dropped, and the bands come
    // back sorted ascending.
    EXPECT_EQ(parseRankBands(QStringLiteral("200, 10,50，10")).valueOr({}), (QList<int>{10, 50, 200}));
    // A letter, an empty item, zero, a negative number, an empty text and a decimal are all
    // refused, and the message repeats the text as typed.
    for (const char *bad : {"10,abc", "10,,50", "0,10", "-5", "", "10.5"})
        EXPECT_EQ(parseRankBands(QString::fromUtf8(bad)).error(),
                  QStringLiteral("名次段必须是用逗号分开的正整数(例如 10,50,100,200):%1")
                      .arg(QString::fromUtf8(bad)));
    // Full-width digits are read like ASCII ones, so "１２0.5" is 120.5.
    EXPECT_EQ(parseScoreLine(QStringLiteral("１２0.5")).valueOr(0), 120.5);
    EXPECT_EQ(parseScoreLine(QStringLiteral("abc")).error(), QStringLiteral("分数线必须是数字:abc"));
    EXPECT_EQ(parseTopCount(QStringLiteral("2.5")).error(), QStringLiteral("名次必须是正整数:2.5"));
    EXPECT_EQ(parseTopCount(QStringLiteral("0")).error(), QStringLiteral("名次必须是正整数:0"));
    // The parser keeps the sign; the refusal of a negative margin happens when the view checks its
    // options.
    EXPECT_EQ(parseMargin(QStringLiteral("-3")).valueOr(0), -3); // refused by the view, with its own words
}

// Both front ends hand their typed texts to one assembly: a view reads only its own inputs, so
// a stray text of another view's input never stops it, and its own bad text does.
TEST(Analysis, EachViewTakesOnlyItsOwnInputs)
{
    // Every text is filled in, and line, top, margin and bands are all invalid, so a view passes
    // only if it ignores the inputs it does not use.
    AnalysisInputs every;
    every.subject = QStringLiteral("语文");
    every.fromExam = QStringLiteral("期中");
    every.line = QStringLiteral("abc");
    every.top = QStringLiteral("2.5");
    every.margin = QStringLiteral("x");
    every.bands = QStringLiteral("10,,50");
    struct Case
    {
        AnalysisView view;
        QString subject;
        QString fromExam;
        QString error;
    };
    // Borderline reports the line's error even though top is also bad, which shows the line is
    // read before the N-th score.
    const Case cases[] = {
        {AnalysisView::Quality, QStringLiteral("语文"), {}, {}},
        {AnalysisView::ZScores, {}, {}, {}},
        {AnalysisView::Progress, QStringLiteral("语文"), QStringLiteral("期中"), {}},
        {AnalysisView::Borderline, {}, {}, QStringLiteral("分数线必须是数字:abc")},
        {AnalysisView::RankBands,
         {},
         {},
         QStringLiteral("名次段必须是用逗号分开的正整数(例如 10,50,100,200):10,,50")},
    };
    for (const Case &c : cases) {
        // SCOPED_TRACE labels any failure with the view's table name.
        SCOPED_TRACE(analysisTableName(c.view).toStdString());
        const auto o = analysisOptions(c.view, every);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(o.error(), c.error);
            continue;
        }
        ASSERT_TRUE(o.ok());
        EXPECT_EQ(o->subject, c.subject);
        EXPECT_EQ(o->fromExam, c.fromExam);
        // A view that reads no line, top or margin leaves all three unset.
        EXPECT_FALSE(o->line || o->top || o->margin);
        EXPECT_TRUE(o->bands.isEmpty());
    }

    // The line or the N-th score, then the margin, in that order; a text not given stays unset.
    AnalysisInputs borderline;
    borderline.top = QStringLiteral("3");
    borderline.margin = QStringLiteral("x");
    // With no line given, top 3 is accepted, so the first error is the margin's.
    EXPECT_EQ(analysisOptions(AnalysisView::Borderline, borderline).error(),
              QStringLiteral("临界幅度必须是数字:x"));
    borderline.margin = QStringLiteral("5");
    const auto o = analysisOptions(AnalysisView::Borderline, borderline);
    ASSERT_TRUE(o.ok());
    EXPECT_FALSE(o->line);
    EXPECT_EQ(o->top, 3);
    EXPECT_EQ(o->margin, 5.0);
    AnalysisInputs bands;
    bands.bands = QStringLiteral("50,10");
    // The bands come back ascending, whatever their typed order.
    EXPECT_EQ(analysisOptions(AnalysisView::RankBands, bands)->bands, (QList<int>{10, 50}));
}

// SetUp builds the hand-computed grade before each test. run checks that the window's path, with
// every list loaded, and the command line's path, with only the view's lists, agree.
class AnalysisGrade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed build stops the test here and prints the grade's last error.
        ASSERT_TRUE(marqivo::testing::buildAnalysisGrade(g)) << g.lastError().toStdString();
    }

    // The window's view of the grade: its location plus every list it holds.
    Grade grade() { return {g.where(), g.lists()}; }
    PageOutcome run(AnalysisView v, const Selection &s, const AnalysisOptions &o = {})
    {
        // The result of this path is the one returned to the caller.
        PageOutcome window = analysisPage(g.store, grade(), v, s, o);
        // The command line reads only the lists the view needs, and must come to the same.
        const auto lists = loadGradeLists(g.store, analysisTree(v, s));
        // EXPECT, not ASSERT: gtest's fatal assertions return from the enclosing function, and run
        // must return a PageOutcome.
        EXPECT_TRUE(lists);
        if (lists) {
            const PageOutcome cli = analysisPage(g.store, Grade{g.where(), *lists}, v, s, o);
            EXPECT_EQ(csv(cli), csv(window));
            EXPECT_EQ(texts(cli.notices), texts(window.notices));
            EXPECT_EQ(cli.done, window.done);
        }
        return window;
    }
    // ::csv reaches the file-level helper, which this static member of the same name would
    // otherwise hide. A missing table compares as an empty text.
    static QString csv(const PageOutcome &out) { return out.table ? ::csv(*out.table) : QString(); }
    // Notices are compared by their texts only.
    static QStringList texts(const Notices &notices)
    {
        QStringList out;
        for (const Notice &n : notices)
            out << n.text;
        return out;
    }

    TestGrade g;
    // The grade-level selection of 期中, shared by most of the tests below.
    const Selection midterm = Selection::grade(QStringLiteral("期中"));
};

TEST_F(AnalysisGrade, QualityPerSubjectAndClass)
{
    // qualityPage is called directly here to reach the report, so this call skips run's comparison
    // with the command line.
    const QualityOutcome out = qualityPage(g.store, grade(), midterm, {});
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.notices.isEmpty());
    // 超均率 is (class mean − grade mean) / grade mean: (80 − 79.375) / 79.375 = 0.79%. 难度 is the
    // mean over the full mark, 80 / 100 = 0.8. 区分度 for the 8 语文 scores uses groups of 2: (95 − 65)
    // / 100 = 0.3.
    EXPECT_EQ(csv(out),
              QStringLiteral("学科,班级,人数,平均分,标准差,中位数,最高分,最低分,超均率,难度,区分度\n"
                             "语文,1班,3,80,8.16,80,90,70,0.79%,0.8,0.2\n"
                             "语文,2班,4,81.25,14.31,82.5,100,60,2.36%,0.81,0.4\n"
                             "语文,3班,1,70,0,70,70,70,-11.81%,0.7,0\n"
                             "语文,年级,8,79.38,11.84,80,100,60,,0.79,0.3\n"
                             // 李四 has no 数学 and 周九's is text; 王五's 0 counts. No full mark.
                             "数学,1班,2,40,40,40,80,0,-36%,,\n"
                             "数学,2班,3,73.33,12.47,70,90,60,17.33%,,\n"
                             "数学,3班,1,75,0,75,75,75,20%,,\n"
                             "数学,年级,6,62.5,29.4,72.5,90,0,,,\n"
                             "总分,1班,3,106.67,44.97,80,170,70,-15.51%,0.53,0.5\n"
                             "总分,2班,4,136.25,25.34,137.5,170,100,7.92%,0.68,0.35\n"
                             "总分,3班,1,145,0,145,145,145,14.85%,0.73,0\n"
                             "总分,年级,8,126.25,36.29,137.5,170,70,,0.63,0.48\n"));
    // The boxes of the chart: classes, then the grade.
    EXPECT_EQ(out.report.groups, (QStringList{"1班", "2班", "3班", "年级"}));
    // rows[1] is 语文 of 2班, whose sorted scores 60 80 85 100 are the even case checked above.
    const ScoreSummary &second = out.report.rows[1].summary;
    EXPECT_DOUBLE_EQ(second.lowerQuartile, 75);
    EXPECT_DOUBLE_EQ(second.upperQuartile, 88.75);
    // The node does not narrow the view: every class is a row of it.
    EXPECT_EQ(
        csv(run(AnalysisView::Quality, Selection::ofClass(QStringLiteral("2班"), QStringLiteral("期中")))),
        csv(out));

    // In 补考 only one 1班 student has a 数学 score. Classes without a score keep a row, with a count
    // of 0 and empty figures.
    AnalysisOptions maths;
    maths.subject = QStringLiteral("数学");
    EXPECT_EQ(csv(run(AnalysisView::Quality, Selection::grade(QStringLiteral("补考")), maths)),
              QStringLiteral("学科,班级,人数,平均分,标准差,中位数,最高分,最低分,超均率,难度,区分度\n"
                             "数学,1班,1,88,0,88,88,88,0%,,\n"
                             "数学,2班,0,,,,,,,,\n"
                             "数学,3班,0,,,,,,,,\n"
                             "数学,年级,1,88,0,88,88,88,,,\n"));
}

TEST_F(AnalysisGrade, StandardScoresAgainstTheWholeGrade)
{
    // The ranks count against all 8 students even when fewer rows are shown.
    const QString header = QStringLiteral("班级,学号,姓名,语文Z,数学Z,Z合计,标准分名次\n");
    const PageOutcome out = run(AnalysisView::ZScores, midterm);
    ASSERT_TRUE(out.done);
    // Each Z uses the grade's mean and its deviation divided by n: 周九 gets (100 − 79.375) / 11.84
    // = 1.74. Z合计 adds only the subjects a student has, so 周九's total is his 语文 Z alone. Rows are
    // sorted by total, descending.
    EXPECT_EQ(csv(out), header + QStringLiteral("2班,07,周九,1.74,,1.74,1\n"
                                                "1班,01,张三,0.9,0.6,1.49,2\n"
                                                "2班,05,钱七,0.05,0.94,0.99,3\n"
                                                "2班,04,赵六,0.48,-0.09,0.39,4\n"
                                                "1班,02,李四,0.05,,0.05,5\n"
                                                "3班,08,吴十,-0.79,0.43,-0.37,6\n"
                                                "2班,06,孙八,-1.64,0.26,-1.38,7\n"
                                                "1班,03,王五,-0.79,-2.13,-2.92,8\n"));
    // A class, and a student node of it, keep the grade's means, deviations and ranks.
    const QString firstClass = header + QStringLiteral("1班,01,张三,0.9,0.6,1.49,2\n"
                                                       "1班,02,李四,0.05,,0.05,5\n"
                                                       "1班,03,王五,-0.79,-2.13,-2.92,8\n");
    EXPECT_EQ(
        csv(run(AnalysisView::ZScores, Selection::ofClass(QStringLiteral("1班"), QStringLiteral("期中")))),
        firstClass);
    EXPECT_EQ(
        csv(run(AnalysisView::ZScores,
                Selection::ofStudent(QStringLiteral("1班"), QStringLiteral("李四"), QStringLiteral("期中")))),
        firstClass);
    // One student: every deviation is 0 and so is every Z.
    EXPECT_EQ(csv(run(AnalysisView::ZScores, Selection::grade(QStringLiteral("补考")))),
              header + QStringLiteral("1班,01,张三,0,0,0,1\n"));
}

// Mean 83.33 and deviation 9.43 give (90 − 83.33) / 9.43 = 0.71. Equal totals share a rank, and
// the next rank skips to 3. A student with no score gets no Z and no rank, and is listed last.
TEST(ZScores, AStudentWithoutAnyScoreIsNotRanked)
{
    ExamRowSet rows;
    rows.exams = {QStringLiteral("期中")};
    rows.columns = {QStringLiteral("语文")};
    // NaN stands for a missing score.
    const double none = std::nan("");
    for (const auto &[name, v] : {std::pair{"甲", 90.0}, {"乙", none}, {"丙", 90.0}, {"丁", 70.0}}) {
        rows.exam.push_back(0);
        rows.classes << QStringLiteral("1班");
        rows.numbers << QString();
        rows.names << QString::fromUtf8(name);
        rows.values.push_back(v);
    }
    EXPECT_EQ(csv(zScoreTable(computeZScores(rows, {}))),
              QStringLiteral("班级,学号,姓名,语文Z,Z合计,标准分名次\n"
                             "1班,,甲,0.71,0.71,1\n"
                             "1班,,丙,0.71,0.71,1\n"
                             "1班,,丁,-1.41,-1.41,3\n"
                             "1班,,乙,,,\n"));
}

TEST_F(AnalysisGrade, ProgressBetweenTwoExams)
{
    // fromExam is the earlier exam; the selection names the later one.
    AnalysisOptions o;
    o.fromExam = QStringLiteral("期中");
    const ProgressOutcome out = progressPage(g.store, grade(), Selection::grade(QStringLiteral("期末")), o);
    ASSERT_TRUE(out.done);
    // 李四 has no 学号 in 期末 and is matched by class and name; 王五 and 郑一 sat one exam only.
    EXPECT_EQ(texts(out.notices), QStringList{"有1名学生只参加了期中,1名学生只参加了期末,未列入进退步."});
    // 名次变化 is the earlier rank minus the later one: 李四 goes from 7 to 3, which is +4, and 钱七 from
    // 1 to 6, which is −5. Rows run from the largest gain to the largest loss.
    EXPECT_EQ(
        csv(out),
        QStringLiteral("班级,学号,姓名,期中总分,期中年级名次,期末总分,期末年级名次,名次变化,期中班级名次,"
                       "期末班级名次,班级名次变化\n"
                       "1班,02,李四,80,7,160,3,4,2,2,0\n"
                       "2班,06,孙八,130,5,190,1,4,3,1,2\n"
                       "2班,04,赵六,145,3,160,3,0,2,2,0\n"
                       "3班,08,吴十,145,3,160,3,0,1,1,0\n"
                       "1班,01,张三,170,1,180,2,-1,1,1,0\n"
                       "2班,07,周九,100,6,120,7,-1,4,4,0\n"
                       "2班,05,钱七,170,1,140,6,-5,1,3,-2\n"));
    // The report holds one row per listed student, matching the table.
    EXPECT_EQ(out.report.rows.size(), 7);

    // With a subject, the ranks are those of that subject, and the class node narrows both the
    // rows and the notice's counts.
    o.subject = QStringLiteral("语文");
    const PageOutcome cls =
        run(AnalysisView::Progress, Selection::ofClass(QStringLiteral("3班"), QStringLiteral("期末")), o);
    EXPECT_EQ(texts(cls.notices), QStringList{"有0名学生只参加了期中,1名学生只参加了期末,未列入进退步."});
    EXPECT_EQ(csv(cls), QStringLiteral("班级,学号,姓名,期中语文,期中年级名次,期末语文,期末年级名次,名次变化,"
                                       "期中班级名次,期末班级名次,班级名次变化\n"
                                       "3班,08,吴十,70,6,80,3,3,1,1,0\n"));
}

TEST_F(AnalysisGrade, ProgressOfOneStudentOverConsecutiveExams)
{
    // A student node needs no exam and no earlier exam: every pair the student sat.
    const PageOutcome out =
        run(AnalysisView::Progress, Selection::ofStudent(QStringLiteral("1班"), QStringLiteral("张三")));
    ASSERT_TRUE(out.done);
    EXPECT_TRUE(out.notices.isEmpty());
    EXPECT_EQ(csv(out),
              QStringLiteral("前次考试,本次考试,班级,学号,姓名,前次总分,前次年级名次,本次总分,本次年级名次,"
                             "名次变化,前次班级名次,本次班级名次,班级名次变化\n"
                             "期中,期末,1班,01,张三,170,1,180,2,-1,1,1,0\n"
                             "期末,补考,1班,01,张三,180,2,176,1,1,1,1,0\n"));
    // 郑一 has a single exam, so the view still counts as done but has no rows and explains why.
    const PageOutcome single =
        run(AnalysisView::Progress, Selection::ofStudent(QStringLiteral("3班"), QStringLiteral("郑一")));
    EXPECT_TRUE(single.done);
    EXPECT_EQ(single.table->dataRowCount(), 0);
    EXPECT_EQ(texts(single.notices), QStringList{"该学生只有一次考试的成绩,无法比较进退步."});
}

TEST_F(AnalysisGrade, BorderlineAroundALineOrTheNthScore)
{
    // 距线 is the score minus the line.
    const QString header = QStringLiteral("班级,学号,姓名,分数,年级名次,距线\n");
    const struct
    {
        // Either a line or a top count is set; margin is the half-width of the band around the
        // chosen line.
        std::optional<double> line;
        std::optional<int> top;
        double margin;
        QString rows;
    } cases[] = {
        // [145, 175): the lower edge is in, 170 above the line, the upper edge out.
        {160,
         {},
         15,
         "1班,01,张三,170,1,10\n2班,05,钱七,170,1,10\n2班,04,赵六,145,3,-15\n3班,08,吴十,145,3,-15\n"},
        // The 3rd score of 170 170 145 145 … is 145.
        {{}, 3, 20, "2班,04,赵六,145,3,0\n3班,08,吴十,145,3,0\n2班,06,孙八,130,5,-15\n"},
        {{}, 1, 0, ""},
    };
    for (const auto &c : cases) {
        AnalysisOptions o;
        o.line = c.line;
        o.top = c.top;
        o.margin = c.margin;
        const PageOutcome out = run(AnalysisView::Borderline, midterm, o);
        EXPECT_TRUE(out.done);
        EXPECT_EQ(csv(out), header + c.rows);
    }
}

// Each band counts the students whose stored rank is at most the band, so the two students tied at
// rank 1 both fall in 前1名.
TEST_F(AnalysisGrade, RankBandsCountTheStoredRanks)
{
    AnalysisOptions o;
    // Band 10 is dropped from the columns, since it exceeds the grade's 8 students.
    o.bands = {1, 3, 8, 10}; // 10 is larger than the grade of 8
    const RankBandsOutcome out = rankBandsPage(g.store, grade(), midterm, o);
    ASSERT_TRUE(out.done);
    // Each 占比 is the count divided by the class size: 1 of 3 is 33.33%.
    EXPECT_EQ(csv(out), QStringLiteral("班级,人数,前1名,前1名占比,前3名,前3名占比,前8名,前8名占比\n"
                                       "1班,3,1,33.33%,1,33.33%,3,100%\n"
                                       "2班,4,1,25%,2,50%,4,100%\n"
                                       "3班,1,0,0%,1,100%,1,100%\n"
                                       "年级,8,2,25%,4,50%,8,100%\n"));
    // The slices split each class between consecutive bands: 2班's ranks 1, 3, 5 and 6 give 1, 1
    // and 2.
    EXPECT_EQ(bandSlices(out.report.rows[1]), (QList<int>{1, 1, 2}));
    EXPECT_EQ(bandSliceNames(out.report.bands), (QStringList{"前1名", "2-3名", "4-8名"}));
    // The default bands are all larger than this grade.
    EXPECT_EQ(csv(run(AnalysisView::RankBands, midterm)).section('\n', 0, 0), QStringLiteral("班级,人数"));
}

TEST_F(AnalysisGrade, BadOptionsStopWithTheReason)
{
    // The lambda builds Borderline options from the three optional values, leaving everything else
    // at its default.
    auto borderline = [](std::optional<double> line, std::optional<int> top, std::optional<double> margin) {
        AnalysisOptions o;
        o.line = line;
        o.top = top;
        o.margin = margin;
        return o;
    };
    AnalysisOptions fromMidterm;
    fromMidterm.fromExam = QStringLiteral("期中");
    AnalysisOptions physics;
    physics.subject = QStringLiteral("物理");
    const struct
    {
        AnalysisView view;
        Selection selection;
        AnalysisOptions options;
        QString text;
    } cases[] = {
        {AnalysisView::Quality,
         Selection::grade(QStringLiteral("月考")),
         {},
         "考试月考不存在,请检查考试名称."},
        {AnalysisView::RankBands, Selection::grade(), {}, "请先选择考试名称."},
        {AnalysisView::Progress, midterm, fromMidterm, "进退步要比较两次不同的考试,请选择另一次考试."},
        {AnalysisView::Progress, midterm, {}, "请选择要对比的前一次考试."},
        {AnalysisView::Borderline, midterm, borderline({}, {}, 5), "请给出分数线或名次(前N名)."},
        {AnalysisView::Borderline, midterm, borderline(100, 3, 5), "分数线和名次只能给出其中一个."},
        {AnalysisView::Borderline, midterm, borderline(100, {}, {}), "请给出临界幅度."},
        {AnalysisView::Borderline, midterm, borderline(100, {}, -1), "临界幅度不能为负数."},
        {AnalysisView::Borderline, midterm, borderline({}, 9, 5), "这次考试只有8名学生有成绩,名次不能超过8."},
        {AnalysisView::Quality, midterm, physics, "科目物理不存在,请检查科目名称."},
        {AnalysisView::ZScores,
         Selection::ofClass(QStringLiteral("9班"), QStringLiteral("期中")),
         {},
         "班级9班不存在,请检查班级名称."},
        {AnalysisView::Progress,
         Selection::ofStudent(QStringLiteral("1班"), QStringLiteral("郑一")),
         {},
         "班级1班中没有学生郑一."},
    };
    // Each refusal goes through run, so the command-line path must refuse with the same text.
    for (const auto &c : cases) {
        const PageOutcome out = run(c.view, c.selection, c.options);
        EXPECT_FALSE(out.done) << c.text.toStdString();
        EXPECT_EQ(texts(out.notices), QStringList{c.text});
        // The grid is cleared to the view's header.
        ASSERT_TRUE(out.table);
        // A refused view still returns a table that has the view's columns and no data rows.
        EXPECT_EQ(out.table->dataRowCount(), 0);
        EXPECT_GT(out.table->columnCount, 0);
    }
}

TEST(Analysis, AnEmptyGradeSaysSo)
{
    // A TestGrade without buildAnalysisGrade has no scores.
    TestGrade g;
    ASSERT_TRUE(g.ok);
    const Grade grade{g.where(), g.lists()};
    // The loop walks every view by casting the indices 0 to analysisViewCount − 1.
    for (int v = 0; v < analysisViewCount; ++v) {
        const PageOutcome out =
            analysisPage(g.store, grade, AnalysisView(v), Selection::grade(QStringLiteral("期中")), {});
        EXPECT_FALSE(out.done);
        ASSERT_EQ(out.notices.size(), 1);
        EXPECT_EQ(out.notices[0].text, QStringLiteral("尚无成绩数据,无法计算;请先导入成绩."));
    }
}

} // namespace
