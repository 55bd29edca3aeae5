// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli: the program's operations without a display, on the same files as the windows.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "cli/cli.h"
#include "data/installation.h"
#include "data/platform.h"
#include "ops/login.h"

using namespace marqivo;
using namespace marqivo::cli;

namespace {

const QSet<QString> flagOptions = {QStringLiteral("ascending"),   QStringLiteral("all-exams"),
                                   QStringLiteral("help"),        QStringLiteral("version"),
                                   QStringLiteral("levels-only"), QStringLiteral("to-server"),
                                   QStringLiteral("dry-run")};

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int printUsage(const Commands &commands)
{
    write(stderr, programUsage(commands));
    return Usage;
}

// The program directory without --dir, as the help shows it (nothing is made for that).
QString defaultDirectoryText()
{
    const ProgramDirectory d = locateProgramDirectory(QString());
    return d.path.isEmpty() ? installtexts::noDataFolder : displayedDirectory(d.path);
}

// The command word, found as the argument loop below finds it.
QByteArray commandWord(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("--") && a.size() > 2) {
            if (!flagOptions.contains(QString::fromUtf8(a.mid(2)))) ++i;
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

// Splits the arguments into the command, its words, options and flags; false when an option
// lacks its value.
bool parseArguments(const QStringList &args, Context &ctx)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
            const QString name = a.mid(2);
            if (flagOptions.contains(name)) {
                ctx.flags.insert(name);
            } else {
                if (i + 1 >= args.size()) return false;
                ctx.options.insert(name, args[++i]);
            }
        } else if (ctx.command.isEmpty()) {
            ctx.command = a;
        } else {
            ctx.positional.append(a);
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray word = commandWord(argc, argv);
    // Only the large writes gain from the allocator's huge pages; a reading command would spend
    // more on the restart (a tenth of a second) than it could gain.
    if (word == "import" || word == "migrate") platform::useLargePagesForHeap(argv);
    qInstallMessageHandler(quietMessages);
    // Painting a report to PDF (print, slips, report cards) needs fonts and so a GUI application;
    // it never opens a display. Every other command keeps the plain core application.
    std::unique_ptr<QCoreApplication> app;
    if (word == "print" || word == "slips" || word == "report-cards") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const Commands commands = allCommands();
    setApplicationIdentity();

    Context ctx;
    // The password of the environment is read once and taken out of it, so that no program
    // started from here (a workbook reader, say) inherits it.
    if (!qEnvironmentVariableIsEmpty("MARQIVO_PASSWORD"))
        ctx.environmentPassword = qEnvironmentVariable("MARQIVO_PASSWORD");
    qunsetenv("MARQIVO_PASSWORD");
    if (!qEnvironmentVariableIsEmpty("MARQIVO_NEW_PASSWORD"))
        ctx.environmentNewPassword = qEnvironmentVariable("MARQIVO_NEW_PASSWORD");
    qunsetenv("MARQIVO_NEW_PASSWORD");
    if (!parseArguments(QCoreApplication::arguments().mid(1), ctx)) return printUsage(commands);
    if (ctx.flags.contains(QStringLiteral("version"))) {
        write(stdout, QStringLiteral("marqivo-cli (ZemviaMarqivo) %1\n").arg(programVersion()));
        return Done;
    }
    if (ctx.command.isEmpty() && ctx.flags.contains(QStringLiteral("help"))) {
        write(stdout, programHelp(commands, defaultDirectoryText()));
        return Done;
    }
    const Command *command = nullptr;
    for (const Command &c : commands)
        if (c.name == ctx.command) command = &c;
    if (!command) return printUsage(commands);
    ctx.usageText = command->usage;
    if (ctx.flags.contains(QStringLiteral("help"))) {
        write(stdout, commandHelp(*command, ctx.options.contains(QStringLiteral("dir"))
                                                ? displayedDirectory(
                                                      QDir(ctx.option(QStringLiteral("dir"))).absolutePath())
                                                : defaultDirectoryText()));
        return Done;
    }
    if (ctx.options.contains(QStringLiteral("password")) &&
        ctx.options.contains(QStringLiteral("password-file"))) {
        ctx.printError(clitexts::bothPasswords);
        return ctx.usage();
    }

    const ProgramDirectory directory = locateProgramDirectory(ctx.option(QStringLiteral("dir")));
    const PreparedDirectory prepared = prepareProgramDirectory(directory);
    if (!prepared.ok) {
        ctx.printNotice(prepared.notice);
        return Refused;
    }
    if (prepared.created) ctx.printError(installtexts::created.arg(displayedDirectory(directory.path)));
    ctx.programDirectory = directory.path;
    ctx.server = ctx.options.contains(QStringLiteral("server")) ? ctx.option(QStringLiteral("server"))
                                                                : qEnvironmentVariable("MARQIVO_SERVER");
    return command->run(ctx);
}
