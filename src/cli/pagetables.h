// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the main window's pages as the same command leaves them: what show, the
// statistics commands, export and print all print or write. Each comes from the page's pipeline
// in the core; this only supplies the selection of --exam, --class and --student.
#pragma once

#include "cli/cli.h"
#include "stats/pages.h"

#include <optional>

namespace marqivo::cli {

// Loads the grade's lists and runs the page for the command's selection (Scores without
// selection options: the full load). Prints the notices; nullopt when the page stops before a
// table or fails.
std::optional<CellTable> pageTable(Context &ctx, ScoreStore &store, Page page);

// Opens --db, prints the page's table, and returns the exit status.
int printPageTable(Context &ctx, Page page);

} // namespace marqivo::cli
