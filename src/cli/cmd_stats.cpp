// SPDX-License-Identifier: GPL-3.0-or-later
// three-rate, averages, bands, extremes: the statistics grids as the window shows them after the
// same command, from the lists a full load of the score grid would build.
#include "cli/pagetables.h"

namespace marqivo::cli {

namespace {

int threeRate(Context &ctx)
{
    return printPageTable(ctx, Page::ThreeRate);
}
int averages(Context &ctx)
{
    return printPageTable(ctx, Page::Averages);
}
int bands(Context &ctx)
{
    return printPageTable(ctx, Page::Bands);
}
int extremes(Context &ctx)
{
    return printPageTable(ctx, Page::Extremes);
}

} // namespace

void addStatsCommands(Commands &list)
{
    list.append(
        Command{QStringLiteral("three-rate"), QStringLiteral("three-rate --db D [--exam E]"), threeRate});
    list.append(Command{QStringLiteral("averages"), QStringLiteral("averages --db D [--exam E]"), averages});
    list.append(Command{QStringLiteral("bands"),
                        QStringLiteral("bands --db D [--exam E] [--class C [--student S]]"), bands});
    list.append(Command{QStringLiteral("extremes"),
                        QStringLiteral("extremes --db D [--exam E] [--class C [--student S]]"), extremes});
}

} // namespace marqivo::cli
