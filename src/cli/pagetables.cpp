// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/pagetables.h"

namespace marqivo::cli {

std::optional<CellTable> pageTable(Context &ctx, ScoreStore &store, Page page)
{
    // Every page command loads the grade's lists as the window's full load does, and says so
    // when the tree would stop at an empty name.
    const GradeLoad load = loadGrade(store);
    ctx.printNotices(load.notices);
    if (!load.grade) return std::nullopt;
    const bool selected = ctx.has(QStringLiteral("exam")) || ctx.has(QStringLiteral("class"));
    const std::optional<Selection> selection =
        page == Page::Scores && !selected ? std::nullopt : std::optional<Selection>(ctx.selection());
    PageOutcome out = tablePage(store, *load.grade, page, selection);
    ctx.printNotices(out.notices);
    if (!out.done || !out.table) return std::nullopt;
    return std::move(out.table);
}

int printPageTable(Context &ctx, Page page)
{
    ScoreStore store;
    if (!ctx.openDatabase(store))
        return Refused;
    const auto table = pageTable(ctx, store, page);
    if (!table)
        return Refused;
    ctx.printTable(*table);
    return Done;
}

} // namespace marqivo::cli
