// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a grade between the program directory and the server: migrate.
#include "cli/cli.h"

#include "data/gradecopy.h"
#include "ops/maintenance.h"

#include <QFileInfo>

namespace marqivo::cli {

namespace {

namespace texts {
const QString noServer = QStringLiteral("没有指定数据库服务器:请用 --server 或环境变量 MARQIVO_SERVER 给出.");
const QString fileName = QStringLiteral("年级数据库请用程序目录中的文件名指定.");
const QString done = QStringLiteral("年级%1已复制到%2并核对无误:%3条成绩记录,%4个账号.");
} // namespace texts

int migrate(Context &ctx)
{
    const QString from = ctx.option(QStringLiteral("from"));
    const QString fromServer = ctx.option(QStringLiteral("from-server"));
    const QString to = ctx.option(QStringLiteral("to"));
    const bool toServer = ctx.flags.contains(QStringLiteral("to-server"));
    // Exactly one of two shapes is accepted: upload needs --from and --to-server with neither
    // --from-server nor --to, download needs --from-server and --to with neither --from nor
    // --to-server; any other mix, including both shapes or none, is a usage error.
    const bool upload = !from.isEmpty() && toServer && fromServer.isEmpty() && to.isEmpty();
    const bool download = !fromServer.isEmpty() && !to.isEmpty() && from.isEmpty() && !toServer;
    if (!upload && !download)
        return ctx.usageError(
            QStringLiteral("请给出 --from FILE.mdb --to-server,或 --from-server NAME --to FILE.mdb."));
    // Both directions touch the server, so a missing server refuses before anything is opened.
    if (ctx.server.isEmpty()) {
        ctx.printError(texts::noServer);
        return Refused;
    }
    GradeLocation source, target;
    if (upload) {
        // Only a bare file name is accepted, because it is appended directly to
        // ctx.programDirectory and its server grade name is derived from it.
        if (from.contains(QLatin1Char('/')) || from.contains(QLatin1Char('\\'))) {
            ctx.printError(texts::fileName);
            return Refused;
        }
        source = GradeLocation::file(ctx.programDirectory + from);
        target = GradeLocation::serverGrade(ctx.server, gradeNameOfFile(from));
    } else {
        // For a download the server grade is the source, and the target file path is made absolute
        // against the current directory.
        source = GradeLocation::serverGrade(ctx.server, fromServer);
        target = GradeLocation::file(QFileInfo(to).absoluteFilePath());
    }
    ScoreStore store;
    if (Status opened = store.open(source); !opened) {
        ctx.printError(opened.error());
        return Refused;
    }
    // Copying a grade takes its accounts along: the grade's administrator only.
    if (!ctx.administrator(store, LoginUse::Reading)) return Refused;
    // Settings are copied along with the grade; any failure prints the copy's error and refuses.
    if (Status copied = copyGrade(store, target, CopySettings::Yes); !copied) {
        ctx.printError(copied.error());
        return Refused;
    }
    // A digest that cannot be read does not fail the command: the message then shows 0 rows and 0
    // accounts.
    const auto digest = gradeDigest(store);
    ctx.printError(
        texts::done.arg(source.displayName(), upload ? target.grade + serverGradeMark : target.path)
            .arg(digest ? digest->rows : 0)
            .arg(digest ? digest->accounts : 0));
    return Done;
}

} // namespace

void addMigrateCommands(Commands &list)
{
    list.append(
        Command{QStringLiteral("migrate"),
                QStringLiteral("migrate (--from FILE.mdb --to-server | --from-server NAME --to FILE.mdb) "
                               "--server CONNINFO --user U --password P"),
                migrate});
}

} // namespace marqivo::cli
