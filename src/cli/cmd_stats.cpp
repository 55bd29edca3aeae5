// SPDX-License-Identifier: GPL-3.0-or-later
// three-rate, averages, bands, extremes: the statistics grids as the window shows them after the
// same command, from the lists a full load of the score grid would build.
#include "cli/cli.h"

#include "data/config.h"
#include "data/navigation.h"
#include "data/scoreload.h"
#include "stats/averages.h"
#include "stats/extremes.h"
#include "stats/scorebands.h"
#include "stats/threerate.h"

namespace marqivo::cli {

namespace {

// What the main window holds after loading the grade: ExamList, ClassList, ClassSizes and
// SubjectList.
struct GradeLists
{
    NavigationLists navigation;
    QStringList subjectList;
};

std::optional<GradeLists> gradeLists(Context &ctx, ScoreStore &store)
{
    auto navigation = buildNavigationLists(store);
    const auto columns = navigation ? gridColumns(store) : std::nullopt;
    if (!navigation || !columns) {
        ctx.printNotice(readFailure(store.lastError()));
        return std::nullopt;
    }
    return GradeLists{std::move(*navigation), columns->subjectList};
}

// Prints the notices, then the table when the command got to a result.
int finish(Context &ctx, const Notices &notices, bool done, const CellTable &table)
{
    ctx.printNotices(notices);
    if (!done) return Refused;
    ctx.printTable(table);
    return Done;
}

int threeRate(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto lists = gradeLists(ctx, store);
    if (!lists) return Refused;
    ThreeRateInput in;
    in.classList = lists->navigation.classList;
    in.classSizes = lists->navigation.classSizes;
    in.subjectList = lists->subjectList;
    in.examCount = int(lists->navigation.examList.size());
    in.exam = ctx.option(QStringLiteral("exam"));
    in.fullMarks = loadFullMarkTableTruncated(ctx.programDirectory, ctx.db(), int(in.subjectList.size()));
    const ThreeRateOutcome out = runThreeRates(store, in);
    return finish(ctx, out.notices, out.done, out.table);
}

int averages(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto lists = gradeLists(ctx, store);
    if (!lists) return Refused;
    AverageInput in;
    in.subjectList = lists->subjectList;
    in.exam = ctx.option(QStringLiteral("exam"));
    in.classList = lists->navigation.classList;
    in.classSizes = lists->navigation.classSizes;
    const AverageOutcome out = runAverages(store, in);
    return finish(ctx, out.notices, out.done, out.table);
}

int bands(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto lists = gradeLists(ctx, store);
    if (!lists) return Refused;
    const Selection selection = ctx.selection();
    BandSelection node;
    node.exam = selection.exam;
    switch (selection.level) {
    case NodeLevel::Grade:
        node.itemText = statstexts::gradeRoot;
        break;
    case NodeLevel::Class:
        node.itemText = selection.className;
        node.parentText = statstexts::gradeRoot;
        break;
    case NodeLevel::Student:
        node.itemText = selection.student;
        node.parentText = selection.className;
        break;
    }
    // The rows the score grid holds after the refresh of this selection.
    CellTable rows;
    const bool needRows = !lists->navigation.classList.isEmpty() &&
                          !(selection.level != NodeLevel::Student && selection.exam.isEmpty());
    if (needRows) {
        const auto view = loadSelectionView(store, selection);
        if (!view) {
            ctx.printNotice(readFailure(store.lastError()));
            return Refused;
        }
        rows = view->scores.table;
    }
    const QStringList &subjects = lists->subjectList;
    const QList<double> fullMarks = loadFullMarkTable(ctx.programDirectory, ctx.db(), int(subjects.size()));
    const ScoreBandOutcome out =
        runScoreBands(!lists->navigation.classList.isEmpty(), node, rows, subjects, fullMarks);
    return finish(ctx, out.notices, out.done, out.done ? scoreBandTable(out.report) : CellTable());
}

int extremes(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto lists = gradeLists(ctx, store);
    if (!lists) return Refused;
    const Selection selection = ctx.selection();
    ExtremeInput in;
    in.level = selection.level;
    in.className = selection.className;
    in.student = selection.student;
    in.exam = selection.exam;
    in.examCount = int(lists->navigation.examList.size());
    in.subjectList = lists->subjectList;
    const ExtremeOutcome out = runExtremes(store, !lists->navigation.classList.isEmpty(), in);
    return finish(ctx, out.notices, out.done, out.table);
}

} // namespace

void registerStatsCommands()
{
    registerCommand(
        {QStringLiteral("three-rate"), QStringLiteral("three-rate --db D [--exam E]"), threeRate});
    registerCommand({QStringLiteral("averages"), QStringLiteral("averages --db D [--exam E]"), averages});
    registerCommand({QStringLiteral("bands"),
                     QStringLiteral("bands --db D [--exam E] [--class C [--student S]]"), bands});
    registerCommand({QStringLiteral("extremes"),
                     QStringLiteral("extremes --db D [--exam E] [--class C [--student S]]"), extremes});
}

} // namespace marqivo::cli
