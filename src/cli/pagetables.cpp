// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/pagetables.h"

#include "stats/statsoutcome.h"

namespace marqivo::cli {

std::optional<PageRows> pageRows(Context &ctx, ScoreStore &store, Page page)
{
    const bool selected = ctx.has(QStringLiteral("exam")) || ctx.has(QStringLiteral("class"));
    if (page == Page::Scores) {
        // The score grid needs none of the grade's lists: only what opening it says.
        const GradeCheck check = checkGrade(store);
        ctx.printNotices(check.notices);
        if (!check.ok) return std::nullopt;
        const std::optional<Selection> selection =
            selected ? std::optional<Selection>(ctx.selection()) : std::nullopt;
        ScoresOutcome out = scoresPage(store, selection);
        ctx.printNotices(out.notices);
        if (!out.done) return std::nullopt;
        return PageRows(std::make_unique<LazyRows>(scoreRows(store, selection, std::move(out.view))));
    }
    // Every statistics page loads the grade's lists as the window's full load does, and says so
    // when the tree would stop at an empty name; none of them needs the students.
    const GradeLoad load = loadGrade(store, Tree::Omitted);
    ctx.printNotices(load.notices);
    if (!load.grade) return std::nullopt;
    PageOutcome out = tablePage(store, *load.grade, page, ctx.selection());
    ctx.printNotices(out.notices);
    if (!out.done || !out.table) return std::nullopt;
    return PageRows(std::move(*out.table));
}

int printPageTable(Context &ctx, Page page)
{
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    auto table = pageRows(ctx, store, page);
    if (!table) return Refused;
    if (Status printed = ctx.printRows(table->rows()); !printed) {
        ctx.printNotice(readFailure(printed.error()));
        return Refused;
    }
    return Done;
}

} // namespace marqivo::cli
