// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the main window's pages as the same command leaves them: what show, the
// statistics commands, export and print all print or write. Each comes from the page's pipeline
// in the core; this only supplies the selection of --exam, --class and --student.
#pragma once

#include "cli/cli.h"
#include "stats/analysis.h"
#include "stats/pages.h"

#include <optional>

namespace marqivo::cli {

// Loads the grade's lists and runs the page for the command's selection (Scores without
// selection options: the full load). Prints the notices; nullopt when the page stops before a
// table or fails.
std::optional<CellTable> pageTable(Context &ctx, ScoreStore &store, Page page);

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
