// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli: the program's operations without a display, on the same files as the windows.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <cstdio>
#include <memory>

#include "cli/cli.h"
#include "data/login.h"
#include "data/platform.h"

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

// The command word, found as the argument loop below finds it.
QByteArray commandWord(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--") && a.size() > 2) {
            if (!flagOptions.contains(QString::fromUtf8(a.mid(2))))
                ++i;
        } else {
            return a;
        }
    }
    return {};
}

// Qt's own diagnostics would mix with the program's messages on standard error; they are shown
// only when MARQIVO_DEBUG is set.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("MARQIVO_DEBUG")) {
        const QByteArray bytes = (message + QLatin1Char('\n')).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    }
}

} // namespace

int main(int argc, char **argv)
{
    platform::useLargePagesForHeap(argv);
    qInstallMessageHandler(quietMessages);
    // Painting a report to PDF (print) needs fonts and so a GUI application; it never opens a
    // display. Every other command keeps the plain core application.
    std::unique_ptr<QCoreApplication> app;
    if (commandWord(argc, argv) == "print") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    registerAccountCommands();
    registerBrowseCommands();
    registerImportCommands();
    registerStatsCommands();
    registerOutputCommands();
    registerUpdateCommands();

    Context ctx;
    QStringList args = QCoreApplication::arguments().mid(1);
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
