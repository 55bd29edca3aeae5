// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/pages.h"

#include "data/config.h"
#include "data/gradesettings.h"
#include "data/lazyrows.h"
#include "data/scorecounting.h"
#include "data/statsqueries.h"
#include "stats/averages.h"
#include "stats/extremes.h"
#include "stats/threerate.h"

#include <functional>

namespace marqivo {

namespace {

// Indexed by int(Page), so the order here must follow the enum's tab order; pageCaption checks the
// index before it reads the array.
const QString captions[pageCount] = {QStringLiteral("成绩汇总窗口"),   QStringLiteral("三率统计窗口"),
                                     QStringLiteral("平均分统计窗口"), QStringLiteral("各班各科柱形图"),
                                     QStringLiteral("学生成绩趋势图"), QStringLiteral("分数段饼形图表"),
                                     QStringLiteral("极值查询窗口"),   QStringLiteral("学情分析")};

// The words the tree shows for a selection: its node and the node above it. Captions and titles
// are made of them; nothing compares them.
struct NodeWords
{
    QString item;
    QString parent;
};

// A class has the grade root above it and a student has its class; the grade itself has no parent
// and gives an empty one, so rankChartPage's title for the grade starts with the root's words.
NodeWords nodeWords(const Selection &s)
{
    switch (s.level) {
    case NodeLevel::Class:
        return {s.className, statstexts::gradeRoot};
    case NodeLevel::Student:
        return {s.student, s.className};
    case NodeLevel::Grade:
        // The grade, and any level the cases do not name, leaves the switch and takes the root
        // below.
        break;
    }
    return {statstexts::gradeRoot, QString()};
}

int subjectCount(const Grade &grade)
{
    return int(grade.lists.subjectList.size());
}

Notice noData()
{
    return Notice::timed(statstexts::noData);
}

// Each class's size in the exam (per exam over every exam), in ClassList order: the size the
// rates, averages and rank bands share.
Result<QList<int>> classSizesOf(ScoreStore &store, const GradeLists &lists, const QString &exam)
{
    // The exam count goes along with the exam, and a failed read is passed back unchanged as this
    // result's failure.
    const auto sizes = examClassSizes(store, exam, int(lists.examList.size()));
    if (!sizes) return sizes.failure();
    QList<int> out;
    // There is one size per class of ClassList, in its order, whether or not the read named the
    // class. A class the read left out gets the lookup's default value, e.g. classes 1班 and 2班
    // with a size read only for 1班 give {size of 1班, 0}.
    for (const QString &c : lists.classList)
        out.append(sizes->value(c));
    return out;
}

} // namespace

QString pageCaption(Page page)
{
    // Any number outside 0..pageCount-1 gets an empty caption rather than a read past the array.
    const int i = int(page);
    return i >= 0 && i < pageCount ? captions[i] : QString();
}

GradeLoad loadGrade(ScoreStore &store, Tree tree)
{
    GradeLoad out;
    auto lists = loadGradeLists(store, tree);
    // A failed read gives only its reason; grade stays empty, which is how callers tell the
    // failure apart.
    if (!lists) {
        out.notices << readFailure(lists.error());
        return out;
    }
    // A tree that stopped early is not a failure: the notice is added and the grade is still
    // returned.
    if (lists->stopped) out.notices << addFailedNotice();
    out.grade = Grade{store.location(), std::move(*lists)};
    return out;
}

GradeCheck checkGrade(ScoreStore &store)
{
    GradeCheck out;
    const auto stops = treeStopsEarly(store);
    // Only a successful read sets ok; a tree that stops early still counts as ok, with its notice.
    if (!stops.ok()) {
        out.notices << readFailure(stops.error());
        return out;
    }
    if (*stops) out.notices << addFailedNotice();
    out.ok = true;
    return out;
}

ScoresOutcome scoresPage(ScoreStore &store, const std::optional<Selection> &selection)
{
    ScoresOutcome out;
    auto view = selection ? loadSelectionIds(store, *selection) : loadFullIds(store);
    if (!view) {
        out.notices << readFailure(view.error());
        return out;
    }
    out.view = std::move(*view);
    out.done = true;
    return out;
}

namespace {

// The one-click pages: the grid is cleared to its header first; a grade without classes keeps the
// header with the notice; without an exam every exam counts, which is said first. `compute`
// gives the table and may add notices of its own.
PageOutcome oneClickPage(const GradeLists &lists, const Selection &selection, const QStringList &header,
                         const std::function<Result<CellTable>(Notices &)> &compute)
{
    PageOutcome out;
    // The header-only table is set before any check, so a grade without classes and a failed
    // compute both leave the grid cleared to its header; only the failure returns with done false.
    out.table = CellTable(header);
    if (!lists.haveClasses()) {
        out.notices << noData();
        out.done = true;
        return out;
    }
    // This notice is added before compute runs, so it comes ahead of any notice compute adds.
    if (selection.allExams()) out.notices << Notice::timed(statstexts::allExams);
    auto table = compute(out.notices);
    // Notices that compute already added stay in out.notices, followed by the read failure.
    if (!table) {
        out.notices << readFailure(table.error());
        return out;
    }
    out.table = std::move(*table);
    out.done = true;
    return out;
}

} // namespace

PageOutcome threeRatePage(ScoreStore &store, const Grade &grade, const Selection &selection)
{
    const GradeLists &lists = grade.lists;
    return oneClickPage(
        lists, selection, threeRateHeader(lists.subjectList), [&](Notices &notices) -> Result<CellTable> {
            // Each read below returns its failure straight away; oneClickPage turns that failure
            // into a read-failure notice, and the grid keeps only its header.
            ThreeRateInput in;
            in.classList = lists.classList;
            auto sizes = classSizesOf(store, lists, selection.exam);
            if (!sizes) return sizes.failure();
            in.classSizes = std::move(*sizes);
            in.subjectList = lists.subjectList;
            const auto asZero = absentAsZero(GradeSettings(store));
            if (!asZero.ok()) return asZero.failure();
            in.absentAsZero = *asZero;
            auto fullMarks = loadFullMarkTableTruncated(GradeSettings(store), subjectCount(grade));
            if (!fullMarks) return fullMarks.failure();
            in.fullMarks = std::move(*fullMarks);
            in.examCount = int(lists.examList.size());
            in.exam = selection.exam;
            const auto report = computeThreeRates(store, in);
            if (!report) return report.failure();
            // The missing-full-mark notice is added only once the rates were computed, and only
            // when it has text.
            if (const Notice n = noFullMarkNotice(subjectsWithoutFullMark(in)); !n.text.isEmpty())
                notices << n;
            return threeRateTable(lists.subjectList, *report);
        });
}

PageOutcome averagesPage(ScoreStore &store, const Grade &grade, const Selection &selection)
{
    const GradeLists &lists = grade.lists;
    return oneClickPage(
        lists, selection, averageHeader(lists.subjectList), [&](Notices &notices) -> Result<CellTable> {
            auto sizes = classSizesOf(store, lists, selection.exam);
            if (!sizes) return sizes.failure();
            const auto report =
                computeAverages(store, {lists.subjectList, selection.exam, lists.classList, *sizes});
            if (!report) return report.failure();
            // One notice is added per entry whose class size is zero, so two such classes give the
            // same notice twice; the table is still built.
            for (const AverageEntry &e : report->entries)
                if (!e.classSize) notices << Notice::timed(statstexts::unknownClass);
            return averageTable(lists.subjectList, *report);
        });
}

BandsOutcome bandsPage(ScoreStore &store, const Grade &grade, const Selection &selection)
{
    const GradeLists &lists = grade.lists;
    BandsOutcome out;
    // Unlike the one-click pages, these stops set no table, so the grid keeps what it showed.
    if (!lists.haveClasses()) {
        out.notices << noData();
        return out;
    }
    // A student covers every exam; the grade and a class need one.
    if (selection.level != NodeLevel::Student && selection.allExams()) {
        out.notices << Notice::timed(statstexts::noExamForBands);
        return out;
    }
    const auto records = selectionScores(store, lists.subjectList, selection);
    if (!records) {
        out.notices << readFailure(records.error());
        return out;
    }
    const int n = subjectCount(grade);
    // This takes loadFullMarkTable for n subjects, not the truncated read that threeRatePage uses.
    const auto fullMarks = loadFullMarkTable(GradeSettings(store), n);
    if (!fullMarks) {
        out.notices << readFailure(fullMarks.error());
        return out;
    }
    out.report.itemText = nodeWords(selection).item;
    // A student's bands cover every exam, so the exam words name all exams rather than
    // selection.exam; e.g. class X and student Y give the selection words "X Y".
    switch (selection.level) {
    case NodeLevel::Grade:
        out.report.selectionWords = QStringLiteral("年级");
        out.report.examWords = selection.exam;
        break;
    case NodeLevel::Class:
        out.report.selectionWords = selection.className;
        out.report.examWords = selection.exam;
        break;
    case NodeLevel::Student:
        out.report.selectionWords = selection.className + QLatin1Char(' ') + selection.student;
        out.report.examWords = QStringLiteral("历次考试");
        break;
    }
    out.report.recordCount = int(records->rows.size());
    out.report.subjects = lists.subjectList;
    out.report.counts = countBands(records->rows, n, *fullMarks);
    out.report.sat = records->sat;
    out.report.absent = records->absent;
    out.table = scoreBandTable(out.report);
    out.done = true;
    return out;
}

PageOutcome extremesPage(ScoreStore &store, const Grade &grade, const Selection &selection)
{
    const GradeLists &lists = grade.lists;
    PageOutcome out;
    // No table is set, so the grid keeps its old content beside the notice.
    if (!lists.haveClasses()) {
        out.notices << noData();
        return out;
    }
    ExtremeInput in;
    in.level = selection.level;
    in.className = selection.className;
    in.student = selection.student;
    in.exam = selection.exam;
    in.examCount = int(lists.examList.size());
    in.subjectList = lists.subjectList;
    const auto report = computeExtremes(store, in);
    if (!report) {
        out.notices << readFailure(report.error());
        return out;
    }
    out.table = extremeTable(lists.subjectList, *report);
    out.done = true;
    return out;
}

PageOutcome tablePage(ScoreStore &store, const Grade &grade, Page page,
                      const std::optional<Selection> &selection)
{
    // A missing selection becomes a default Selection for the statistics pages; only the Scores
    // case passes the optional itself, so there no selection means the full load.
    const Selection s = selection.value_or(Selection{});
    switch (page) {
    case Page::Scores: {
        ScoresOutcome scores = scoresPage(store, selection);
        PageOutcome out{std::move(scores.notices), scores.done, std::nullopt};
        // A failed load ends here with its notice and no table.
        if (!scores.done) return out;
        auto table = scoreRows(store, selection, std::move(scores.view)).toTable();
        if (!table) {
            out.notices << readFailure(table.error());
            // The load went through but building the table did not, so done is turned back to
            // false and the table stays empty.
            out.done = false;
            return out;
        }
        out.table = std::move(*table);
        return out;
    }
    case Page::ThreeRate:
        return threeRatePage(store, grade, s);
    case Page::Averages:
        return averagesPage(store, grade, s);
    case Page::Bands:
        return bandsPage(store, grade, s);
    case Page::Extremes:
        return extremesPage(store, grade, s);
    case Page::BarChart:
    case Page::RankLine:
    case Page::Analysis: // its views take their own options
        break;
    }
    // The chart and analysis pages end here with a default outcome: not done, with no notices and
    // no table.
    return {};
}

BarChartOutcome barChartPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                             const QString &subjectItem)
{
    BarChartOutcome out;
    if (!grade.lists.haveClasses()) {
        out.notices << noData();
        return out;
    }
    // The class-rank item has no bar chart; it is refused with a timed notice, and nothing is
    // drawn.
    if (subjectItem == charttexts::classRankItem) {
        out.notices << Notice::timed(charttexts::noClassRankBars, QStringLiteral("操作提示!"), 2000);
        return out;
    }
    out.combined = subjectItem == charttexts::combinedItem;
    // A combined view takes at most barSlotCount subjects from the front of the list, or fewer
    // when the grade has fewer; a single view takes just the chosen item.
    const QStringList wanted =
        out.combined ? grade.lists.subjectList.mid(0, barSlotCount) : QStringList{subjectItem};
    for (const QString &subject : wanted) {
        const auto averages = classAveragesRanked(store, subject, selection.exam);
        // The first failed read stops the loop: charts already built stay in the outcome, but done
        // stays false.
        if (!averages) {
            out.notices << readFailure(averages.error());
            return out;
        }
        out.charts << barSeries(selection.exam, subject, out.combined, *averages);
    }
    out.done = true;
    return out;
}

RankChartOutcome rankChartPage(ScoreStore &store, const Grade &grade, const Selection &selection,
                               const QString &subjectItem)
{
    RankChartOutcome out;
    if (!grade.lists.haveClasses()) {
        out.notices << noData();
        return out;
    }
    // The depth of the value axis: the average number of rows per exam.
    const qint64 exams = grade.lists.examList.size();
    const int depth = exams > 0 ? int(grade.lists.rowCount / exams) : 0;

    QList<StudentRankRow> ranks;
    const QStringList columns = rankChartColumns(subjectItem, grade.lists.subjectList);
    // Ranks are read only for a selected student with a non-empty column list; otherwise the model
    // is built from an empty list.
    if (selection.level == NodeLevel::Student && !columns.isEmpty()) {
        auto read = studentRankRows(store, columns, selection.student, selection.className);
        if (!read) {
            out.notices << readFailure(read.error());
            return out;
        }
        ranks = std::move(*read);
    }
    const NodeWords words = nodeWords(selection);
    // For example, student X in class C with subject item S gives "CXS排名曲线图"; for the grade the
    // parent is empty.
    const QString title = words.parent + words.item + subjectItem + QStringLiteral("排名曲线图");
    out.model = rankChartModel(title, subjectItem, grade.lists.subjectList, depth, ranks);
    // The hint is assigned after the model is built, so it replaces any hint rankChartModel set.
    if (selection.level != NodeLevel::Student)
        out.model.hint = QStringLiteral("名次曲线属于一名学生:请在左侧展开班级,点选一名学生.");
    out.done = true;
    return out;
}

} // namespace marqivo
