// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/pagetables.h"

#include "data/config.h"
#include "data/navigation.h"
#include "data/scoreload.h"
#include "stats/averages.h"
#include "stats/extremes.h"
#include "stats/scorebands.h"
#include "stats/threerate.h"

namespace marqivo::cli {

namespace {

std::optional<GradeLists> gradeLists(Context &ctx, ScoreStore &store)
{
    auto lists = loadGradeLists(store);
    if (!lists) {
        ctx.printNotice(readFailure(lists.error()));
        return std::nullopt;
    }
    return std::move(*lists);
}

} // namespace

std::optional<CellTable> pageTable(Context &ctx, ScoreStore &store, const QString &kind)
{
    const Selection selection = ctx.selection();
    if (kind == QLatin1String("scores")) {
        const bool selected = ctx.has(QStringLiteral("exam")) || ctx.has(QStringLiteral("class"));
        const auto view = selected ? loadSelectionView(store, selection) : loadFullView(store);
        if (!view) {
            ctx.printNotice(readFailure(view.error()));
            return std::nullopt;
        }
        return view->scores.table;
    }
    const auto lists = gradeLists(ctx, store);
    if (!lists)
        return std::nullopt;
    const bool haveClasses = !lists->classList.isEmpty();
    auto finish = [&](const Notices &notices, bool done, const CellTable &table) -> std::optional<CellTable> {
        ctx.printNotices(notices);
        if (!done)
            return std::nullopt;
        return table;
    };
    if (kind == QLatin1String("three-rate")) {
        ThreeRateInput in;
        in.classList = lists->classList;
        in.classSizes = lists->classSizes;
        in.subjectList = lists->subjectList;
        in.examCount = int(lists->examList.size());
        in.exam = selection.exam;
        in.fullMarks = loadFullMarkTableTruncated(ctx.programDirectory, ctx.db(), int(in.subjectList.size()));
        const ThreeRateOutcome out = runThreeRates(store, in);
        return finish(out.notices, out.done, out.table);
    }
    if (kind == QLatin1String("averages")) {
        AverageInput in;
        in.subjectList = lists->subjectList;
        in.exam = selection.exam;
        in.classList = lists->classList;
        in.classSizes = lists->classSizes;
        const AverageOutcome out = runAverages(store, in);
        return finish(out.notices, out.done, out.table);
    }
    if (kind == QLatin1String("bands")) {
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
        CellTable rows;
        if (haveClasses && !(selection.level != NodeLevel::Student && selection.exam.isEmpty())) {
            const auto view = loadSelectionView(store, selection);
            if (!view) {
                ctx.printNotice(readFailure(view.error()));
                return std::nullopt;
            }
            rows = view->scores.table;
        }
        const QList<double> fullMarks =
            loadFullMarkTable(ctx.programDirectory, ctx.db(), int(lists->subjectList.size()));
        const ScoreBandOutcome out = runScoreBands(haveClasses, node, rows, lists->subjectList, fullMarks);
        return finish(out.notices, out.done, out.done ? scoreBandTable(out.report) : CellTable());
    }
    ExtremeInput in;
    in.level = selection.level;
    in.className = selection.className;
    in.student = selection.student;
    in.exam = selection.exam;
    in.examCount = int(lists->examList.size());
    in.subjectList = lists->subjectList;
    const ExtremeOutcome out = runExtremes(store, haveClasses, in);
    return finish(out.notices, out.done, out.table);
}

int printPageTable(Context &ctx, const QString &kind)
{
    ScoreStore store;
    if (!ctx.openDatabase(store))
        return Refused;
    const auto table = pageTable(ctx, store, kind);
    if (!table)
        return Refused;
    ctx.printTable(*table);
    return Done;
}

} // namespace marqivo::cli
