// SPDX-License-Identifier: GPL-3.0-or-later
// marqivo-cli: the program's operations without a display, on the same files as the windows.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

#include "cli/arguments.h"
#include "cli/cli.h"
#include "cli/commandtable.h"
#include "data/config.h"
#include "data/gradelocation.h"
#include "data/installation.h"
#include "data/platform.h"
#include "ops/login.h"

using namespace marqivo;
using namespace marqivo::cli;

namespace {

void write(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The options of a command for the shell completion, one a line: "--name" for a flag,
// "--name VALUE" for an option that takes a value.
QString optionList(const QList<OptionRow> &options)
{
    QString text;
    for (const OptionRow &o : options)
        text += QStringLiteral("--") + o.name + (o.takesValue() ? QLatin1Char(' ') + o.value : QString()) +
                QLatin1Char('\n');
    return text;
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

// The command word of the raw arguments, before the application exists.
QString commandWord(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return commandWordOf(arguments);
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
    const QString word = commandWord(argc, argv);
    // Only the large writes gain from the allocator's huge pages; a reading command would spend
    // more on the restart (a tenth of a second) than it could gain.
    if (word == QLatin1String("import") || word == QLatin1String("migrate"))
        platform::useLargePagesForHeap(argv);
    qInstallMessageHandler(quietMessages);
    // Painting a report to PDF (print, slips, report cards) needs fonts and so a GUI application;
    // it never opens a display. Every other command keeps the plain core application.
    std::unique_ptr<QCoreApplication> app;
    if (word == QLatin1String("print") || word == QLatin1String("slips") ||
        word == QLatin1String("report-cards")) {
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
    const CommandLine line = parseCommandLine(QCoreApplication::arguments().mid(1));
    const Command *command = nullptr;
    for (const Command &c : commands)
        if (c.name == line.command) command = &c;
    if (!line.error.isEmpty()) {
        ctx.printError(line.error);
        if (command) {
            ctx.usageText = command->usage;
            ctx.usage();
            write(stderr, clitexts::moreHelp.arg(command->name));
        } else {
            write(stderr, clitexts::shortUsage);
        }
        return Usage;
    }
    ctx.command = line.command;
    ctx.positional = line.positional;
    ctx.options = line.options;
    ctx.flags = line.flags;
    if (ctx.flags.contains(QStringLiteral("version"))) {
        write(stdout, QStringLiteral("marqivo-cli (ZemviaMarqivo) %1\n").arg(programVersion()));
        return Done;
    }
    if (line.listCommands && !command) {
        for (const Command &c : commands)
            write(stdout, c.name + QLatin1Char('\n'));
        return Done;
    }
    if (line.listOptions) {
        write(stdout, optionList(command ? optionsOf(*commandRow(command->name)) : commonOptions()));
        return Done;
    }
    if (!command && ctx.flags.contains(QStringLiteral("help"))) {
        write(stdout, programHelp(commands, defaultDirectoryText()));
        return Done;
    }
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
    // A folder given by --dir is used as it is: one that is not there is a mistake, never an
    // empty program directory.
    if (ctx.options.contains(QStringLiteral("dir"))) {
        const QString given = ctx.option(QStringLiteral("dir"));
        const QFileInfo folder(given);
        if (!folder.isDir()) {
            ctx.printError((folder.exists() ? clitexts::dirNotAFolder : clitexts::dirMissing)
                               .arg(displayedDirectory(folder.absoluteFilePath())));
            return Refused;
        }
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
    // A grade of the configured server as the login window lists it, "一年级 (服务器)".
    if (ctx.server.isEmpty() && ctx.db().endsWith(serverGradeMark)) {
        const QString configured = loadServerSetting(ctx.programDirectory);
        if (!configured.isEmpty()) {
            ctx.server = configured;
            ctx.options.insert(QStringLiteral("db"), ctx.db().chopped(serverGradeMark.size()));
        }
    }
    return command->run(ctx);
}
