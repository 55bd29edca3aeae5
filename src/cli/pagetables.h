// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the main window's pages as the same command leaves them: what show, the
// statistics commands, export and print all print or write.
#pragma once

#include "cli/cli.h"

#include <optional>

namespace marqivo::cli {

// kind: scores, three-rate, averages, bands, extremes. Prints the command's notices; nullopt
// when the command stops before a table.
std::optional<CellTable> pageTable(Context &ctx, ScoreStore &store, const QString &kind);

// Opens --db, prints the page's table, and returns the exit status.
int printPageTable(Context &ctx, const QString &kind);

} // namespace marqivo::cli
