// SPDX-License-Identifier: GPL-3.0-or-later
// quality, zscores, progress, borderline, rank-bands: the views of the page "学情分析", with the
// options the view's inputs take in the window.
#include "cli/pagetables.h"

namespace marqivo::cli {

std::optional<AnalysisOptions> analysisOptions(Context &ctx, AnalysisView view)
{
    AnalysisOptions o;
    if (view != AnalysisView::ZScores) o.subject = ctx.option(QStringLiteral("subject"));
    if (view == AnalysisView::Progress) o.fromExam = ctx.option(QStringLiteral("from"));
    auto refuse = [&](const QString &why) -> std::optional<AnalysisOptions> {
        ctx.printError(why);
        return std::nullopt;
    };
    if (view == AnalysisView::Borderline) {
        if (ctx.has(QStringLiteral("line"))) {
            const auto line = parseScoreLine(ctx.option(QStringLiteral("line")));
            if (!line) return refuse(line.error());
            o.line = *line;
        }
        if (ctx.has(QStringLiteral("top"))) {
            const auto top = parseTopCount(ctx.option(QStringLiteral("top")));
            if (!top) return refuse(top.error());
            o.top = *top;
        }
        if (ctx.has(QStringLiteral("margin"))) {
            const auto margin = parseMargin(ctx.option(QStringLiteral("margin")));
            if (!margin) return refuse(margin.error());
            o.margin = *margin;
        }
    }
    if (view == AnalysisView::RankBands && ctx.has(QStringLiteral("bands"))) {
        const auto bands = parseRankBands(ctx.option(QStringLiteral("bands")));
        if (!bands) return refuse(bands.error());
        o.bands = *bands;
    }
    return o;
}

namespace {

int printAnalysis(Context &ctx, AnalysisView view)
{
    if (ctx.db().isEmpty()) return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto table = analysisTable(ctx, store, view);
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
    const auto options = analysisOptions(ctx, view);
    if (!options) return std::nullopt;
    const Selection selection = analysisSelection(ctx, view);
    const GradeLoad load = loadGrade(store, analysisTree(view, selection));
    ctx.printNotices(load.notices);
    if (!load.grade) return std::nullopt;
    PageOutcome out = analysisPage(store, *load.grade, view, selection, *options);
    ctx.printNotices(out.notices);
    if (!out.done || !out.table) return std::nullopt;
    return std::move(out.table);
}

void addAnalysisCommands(Commands &list)
{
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
