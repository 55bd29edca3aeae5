// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli: the program's operations without a display, on the same files as the windows.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "cli/cli.h"
#include "data/login.h"

using namespace marqivo;
using namespace marqivo::cli;

namespace {

const QSet<QString> flagOptions = {QStringLiteral("ascending"), QStringLiteral("all-exams")};

int printUsage()
{
    QString text = QStringLiteral("用法: marqivo-cli [--dir DIR] 命令 [参数] [选项]\n命令:\n");
    for (const Command &c : commands())
        text += QStringLiteral("  %1\n").arg(c.usage);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    return Usage;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerAccountCommands();
    registerBrowseCommands();
    registerImportCommands();
    registerStatsCommands();
    registerOutputCommands();
    registerUpdateCommands();

    Context ctx;
    QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            const QString name = a.mid(2);
            if (flagOptions.contains(name)) {
                ctx.flags.insert(name);
            } else {
                if (i + 1 >= args.size())
                    return printUsage();
                ctx.options.insert(name, args[++i]);
            }
        } else if (ctx.command.isEmpty()) {
            ctx.command = a;
        } else {
            ctx.positional.append(a);
        }
    }
    ctx.programDirectory = withTrailingSlash(ctx.options.contains(QStringLiteral("dir"))
                                                 ? QDir(ctx.option(QStringLiteral("dir"))).absolutePath()
                                                 : QCoreApplication::applicationDirPath());
    for (const Command &c : commands()) {
        if (c.name == ctx.command) {
            ctx.usageText = c.usage;
            return c.run(ctx);
        }
    }
    return printUsage();
}
