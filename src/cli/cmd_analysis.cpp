// SPDX-License-Identifier: GPL-3.0-or-later
// quality, zscores, progress, borderline, rank-bands: the views of the page "学情分析", with the
// options the view's inputs take in the window.
#include "cli/pagetables.h"

namespace marqivo::cli {

std::optional<AnalysisOptions> analysisOptions(Context &ctx, AnalysisView view)
{
    AnalysisInputs in;
    // Subject and --from are plain strings, empty when not given.
    in.subject = ctx.option(QStringLiteral("subject"));
    in.fromExam = ctx.option(QStringLiteral("from"));
    // Keeps "not given" apart from "given empty": `--line` given as a bare flag makes has() true
    // while option() is empty, so the optional holds an empty string rather than nullopt.
    auto given = [&](const QString &name) {
        return ctx.has(name) ? std::optional<QString>(ctx.option(name)) : std::nullopt;
    };
    in.line = given(QStringLiteral("line"));
    in.top = given(QStringLiteral("top"));
    in.margin = given(QStringLiteral("margin"));
    in.bands = given(QStringLiteral("bands"));
    // Checking and converting the values is left to marqivo::analysisOptions; its message is
    // printed and nothing is returned.
    auto options = marqivo::analysisOptions(view, in);
    if (!options) {
        ctx.printError(options.error());
        return std::nullopt;
    }
    return *options;
}

namespace {

int printAnalysis(Context &ctx, AnalysisView view)
{
    // --db is required; without it the usage is printed and Usage returned before anything is
    // opened.
    if (ctx.db().isEmpty()) return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto table = analysisTable(ctx, store, view);
    // analysisTable has already printed its reasons, so only the exit code is left to give.
    if (!table) return Refused;
    ctx.printTable(*table);
    return Done;
}

} // namespace

Selection analysisSelection(const Context &ctx, AnalysisView view)
{
    Selection s = ctx.selection();
    // 进退步 compares --from with --to, the exam the selector would show.
    if (view == AnalysisView::Progress) s.exam = ctx.option(QStringLiteral("to"));
    return s;
}

std::optional<CellTable> analysisTable(Context &ctx, ScoreStore &store, AnalysisView view)
{
    // Options are checked first, so a bad value fails before any data is loaded.
    const auto options = analysisOptions(ctx, view);
    if (!options) return std::nullopt;
    const Selection selection = analysisSelection(ctx, view);
    // analysisTree decides from the view and selection which part of the grade is loaded.
    const GradeLoad load = loadGrade(store, analysisTree(view, selection));
    // Load notices are printed even when the load succeeds.
    ctx.printNotices(load.notices);
    if (!load.grade) return std::nullopt;
    PageOutcome out = analysisPage(store, *load.grade, view, selection, *options);
    ctx.printNotices(out.notices);
    // A page that finished without a table counts as failure, just as one that did not finish.
    if (!out.done || !out.table) return std::nullopt;
    return std::move(out.table);
}

void addAnalysisCommands(Commands &list)
{
    // Each command binds its view to printAnalysis in a lambda; all five share the same flow.
    list.append(Command{QStringLiteral("quality"), QStringLiteral("quality --db D --exam E [--subject S]"),
                        [](Context &ctx) { return printAnalysis(ctx, AnalysisView::Quality); }});
    list.append(Command{QStringLiteral("zscores"), QStringLiteral("zscores --db D --exam E [--class C]"),
                        [](Context &ctx) { return printAnalysis(ctx, AnalysisView::ZScores); }});
    list.append(
        Command{QStringLiteral("progress"),
                QStringLiteral("progress --db D (--from E1 --to E2 [--class C] | --class C --student S) "
                               "[--subject S]"),
                [](Context &ctx) { return printAnalysis(ctx, AnalysisView::Progress); }});
    list.append(
        Command{QStringLiteral("borderline"),
                QStringLiteral("borderline --db D --exam E (--line L | --top N) --margin M [--subject S]"),
                [](Context &ctx) { return printAnalysis(ctx, AnalysisView::Borderline); }});
    list.append(Command{QStringLiteral("rank-bands"),
                        QStringLiteral("rank-bands --db D --exam E [--bands N1,N2,...] [--subject S]"),
                        [](Context &ctx) { return printAnalysis(ctx, AnalysisView::RankBands); }});
}

} // namespace marqivo::cli
