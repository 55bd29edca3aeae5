// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "data/config.h"
#include "update/updatecheck.h"

#include <QEventLoop>

namespace marqivo::cli {

namespace {

// The manual update check: prints what the window would show. Exit 0 when an answer came
// (up to date or a newer version), 1 when the check failed, found no connection, or the page
// told the program to end.
int checkUpdate(Context &ctx)
{
    const SystemSettings settings = loadSystemSettings(ctx.programDirectory);
    const QString url =
        ctx.has(QStringLiteral("url")) ? ctx.option(QStringLiteral("url")) : settings.announcementUrl;
    if (url.trimmed().isEmpty()) return ctx.usage();

    UpdateChecker checker;
    checker.setConfiguredUrl(settings.announcementUrl);
    QEventLoop loop;
    UpdateReport report;
    checker.check(url, [&](const UpdateReport &r) {
        report = r;
        loop.quit();
    });
    loop.exec();

    const UpdateAction action = decideAction(report, false);
    switch (action.kind) {
    case UpdateAction::Kind::Message:
    case UpdateAction::Kind::AskUpgrade:
        ctx.printNotice(action.notice);
        break;
    case UpdateAction::Kind::Nothing:
    case UpdateAction::Kind::EndProgram:
        break;
    }
    const bool answered =
        report.outcome == UpdateReport::Outcome::Current || report.outcome == UpdateReport::Outcome::Newer;
    return answered ? Done : Refused;
}

} // namespace

void addUpdateCommands(Commands &list)
{
    list.append(
        Command{QStringLiteral("check-update"), QStringLiteral("check-update --url URL"), checkUpdate});
}

} // namespace marqivo::cli
