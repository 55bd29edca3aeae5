// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the main window's pages as the same command leaves them: what show, the
// statistics commands, export and print all print or write. Each comes from the page's pipeline
// in the core; this only supplies the selection of --exam, --class and --student.
#pragma once

#include "cli/cli.h"
#include "data/lazyrows.h"
#include "ops/analysis.h"
#include "ops/pages.h"

#include <memory>
#include <optional>

namespace marqivo::cli {

// A page's table as the commands write it: a statistics page's in memory, the score grid's read
// a block at a time, so that a grade of any size is written without being held.
class PageRows
{
public:
    explicit PageRows(CellTable table) : m_table(std::move(table)) {}
    explicit PageRows(std::unique_ptr<LazyRows> rows) : m_lazy(std::move(rows)) {}
    // Valid while this object lives.
    TableRows rows() { return m_lazy ? m_lazy->tableRows() : TableRows::of(m_table); }
    // Every row in one table.
    Result<CellTable> table() { return m_lazy ? m_lazy->toTable() : Result<CellTable>(m_table); }

private:
    CellTable m_table;
    std::unique_ptr<LazyRows> m_lazy;
};

// Runs the page for the command's selection (Scores without selection options: the full load),
// with what opening the grade says first. Prints the notices; nullopt when the page stops before
// a table or fails.
std::optional<PageRows> pageRows(Context &ctx, ScoreStore &store, Page page);

// A view of the page "学情分析" with the options of its command, through the view's pipeline in
// the core as the window runs it. Prints the notices; nullopt when an option's text is wrong or
// the view stops at a notice.
std::optional<CellTable> analysisTable(Context &ctx, ScoreStore &store, AnalysisView view);
// The view's options from the command line; prints the reason and gives nothing when an option's
// text is not what it must be.
std::optional<AnalysisOptions> analysisOptions(Context &ctx, AnalysisView view);
// The selection a view's command stands for: --exam (--to for progress), --class, --student.
Selection analysisSelection(const Context &ctx, AnalysisView view);

// Opens --db, prints the page's table, and returns the exit status.
int printPageTable(Context &ctx, Page page);

} // namespace marqivo::cli
