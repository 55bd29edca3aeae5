// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include "cli/commandtable.h"

namespace marqivo::cli {

namespace {

namespace texts {
const QString unknownCommand = QStringLiteral("未知命令%1.");
const QString didYouMean = QStringLiteral("您是不是要输入: %1");
const QString unknownOption = QStringLiteral("未知选项%1.");
const QString notAnOptionOf = QStringLiteral("命令%1没有选项%2.");
const QString missingValue = QStringLiteral("选项%1缺少值.");
const QString flagWithValue = QStringLiteral("选项%1不带值.");
const QString repeated = QStringLiteral("选项%1给了两次.");
const QString extraArgument = QStringLiteral("多余的参数%1.");
const QString missingArgument = QStringLiteral("缺少参数%1.");
const QString missingOption = QStringLiteral("缺少选项%1.");
const QString studentWithoutClass = QStringLiteral("选项--student要与--class一起使用.");
} // namespace texts

// These two hidden options are accepted by optionError but kept out of the names suggested after
// an unknown option.
const QString listCommandsOption = QStringLiteral("list-commands");
const QString listOptionsOption = QStringLiteral("list-options");

// Every option of any command: whether a name takes a value is the same wherever it appears.
const QList<OptionRow> &everyOption()
{
    // Built once. Common and account options come first; a command's option is added only when its
    // name is not there yet, so the first row found for a name decides whether it takes a value.
    // split() relies on this because it runs before the command is known.
    static const QList<OptionRow> list = [] {
        QList<OptionRow> all = commonOptions() + accountOptions();
        for (const CommandRow &c : commandTable())
            for (const OptionRow &o : c.options)
                if (!findOption(all, o.name)) all.append(o);
        return all;
    }();
    return list;
}

// Only "--" followed by something, "-h" and "-V" count as options here. A following word such as
// "-", "--" or "-5" can therefore still be taken as an option's value.
bool looksLikeOption(const QString &word)
{
    return (word.startsWith(QLatin1String("--")) && word.size() > 2) || word == QLatin1String("-h") ||
           word == QLatin1String("-V");
}

// One option as it was written.
struct Given
{
    QString name;  // without "--"
    QString shown; // as the messages name it: "--name"
    std::optional<QString> value;
    bool missingValue = false;
};

struct Words
{
    QString command;
    QStringList positional;
    QList<Given> given;
};

// Example: ["--dir", "D", "list", "--exam=期中", "a"] gives command "list", options dir = D and exam
// = 期中, and positional "a", provided --dir takes a value. An option that takes no value, or is
// unknown, never consumes the next word, so that word becomes the command or a positional.
Words split(const QStringList &arguments)
{
    Words w;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        Given g;
        // "-" counts as a plain word (it names standard input elsewhere). After "--", every word
        // counts as a word, including ones that start with "-".
        if (optionsEnded || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            if (w.command.isEmpty())
                w.command = a;
            else
                w.positional.append(a);
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (a == QLatin1String("-h") || a == QLatin1String("-V")) {
            g.name = a == QLatin1String("-h") ? QStringLiteral("help") : QStringLiteral("version");
            g.shown = a;
            w.given.append(g);
            continue;
        }
        const qsizetype equals = a.indexOf(QLatin1Char('='));
        // The name runs from after "--" to the first "=". A single-dash word other than -h or -V
        // keeps its whole text as its name, so no table row matches it and optionError reports it
        // as unknown.
        g.name = a.startsWith(QLatin1String("--")) ? a.mid(2, equals < 0 ? -1 : equals - 2) : a;
        g.shown = a.startsWith(QLatin1String("--")) ? QStringLiteral("--") + g.name : a;
        if (equals >= 0) g.value = a.mid(equals + 1);
        const auto row = findOption(everyOption(), g.name);
        if (row && row->takesValue() && !g.value) {
            if (i + 1 < arguments.size() && !looksLikeOption(arguments[i + 1]))
                g.value = arguments[++i];
            else
                g.missingValue = true;
        }
        w.given.append(g);
    }
    return w;
}

QString suggestion(const QString &typed, const QStringList &names)
{
    const QStringList near = nearestNames(typed, names);
    return near.isEmpty() ? QString() : texts::didYouMean.arg(near.join(QStringLiteral(", ")));
}

// The first mistake among the options, in the order they were written.
QString optionError(const Words &w, const CommandRow *command, CommandLine &line)
{
    // A known command accepts its own options plus the hidden list-options. With no command word,
    // the common options and both hidden options are accepted.
    QList<OptionRow> allowed = command ? optionsOf(*command) : commonOptions();
    allowed.append(OptionRow{command ? listOptionsOption : listCommandsOption, {}, {}, false});
    if (!command) allowed.append(OptionRow{listOptionsOption, {}, {}, false});
    for (const Given &g : w.given) {
        const auto row = findOption(allowed, g.name);
        if (!row) {
            // An option that belongs to some other command is reported as not being an option of
            // this one, rather than as unknown.
            if (command && g.shown.startsWith(QLatin1String("--")) && findOption(everyOption(), g.name))
                return texts::notAnOptionOf.arg(command->name, g.shown);
            QStringList names;
            for (const OptionRow &o : allowed)
                if (o.name != listCommandsOption && o.name != listOptionsOption)
                    names.append(QStringLiteral("--") + o.name);
            return texts::unknownOption.arg(g.shown) + suggestion(g.shown, names);
        }
        // A missing value is checked before a value given to a flag. Both errors come before
        // anything is stored.
        if (g.missingValue) return texts::missingValue.arg(g.shown);
        if (!row->takesValue() && g.value) return texts::flagWithValue.arg(g.shown);
        if (row->takesValue()) {
            // Giving a valued option twice is an error, while a repeated flag just stays in the
            // set. On an error, line keeps the options that came before the mistake.
            if (line.options.contains(g.name)) return texts::repeated.arg(g.shown);
            line.options.insert(g.name, *g.value);
        } else {
            line.flags.insert(g.name);
        }
    }
    return {};
}

} // namespace

// Runs the same split() as parseCommandLine but makes no checks, so it works even on arguments
// that fail to parse.
QString commandWordOf(const QStringList &arguments)
{
    return split(arguments).command;
}

// Checks run in order and stop at the first error: unknown command, option errors, then argument
// counts, then required options, then --student without --class.
CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    const Words w = split(arguments);
    line.command = w.command;
    line.positional = w.positional;
    const CommandRow *command = w.command.isEmpty() ? nullptr : commandRow(w.command);
    line.commandKnown = command != nullptr;
    if (!w.command.isEmpty() && !command) {
        QStringList names;
        for (const CommandRow &c : commandTable())
            names.append(c.name);
        line.error = texts::unknownCommand.arg(w.command) + suggestion(w.command, names);
        return line;
    }
    line.error = optionError(w, command, line);
    // remove() returns whether the flag was present, so the hidden flags are reported apart and
    // never show up in flags. This happens even when an option error was found.
    line.listCommands = line.flags.remove(listCommandsOption);
    line.listOptions = line.flags.remove(listOptionsOption);
    if (!line.error.isEmpty() || !command) return line;
    // What is asked for about the command needs none of its arguments.
    if (line.flags.contains(QStringLiteral("help")) || line.flags.contains(QStringLiteral("version")) ||
        line.listOptions)
        return line;
    if (line.positional.size() > command->arguments.size()) {
        // The first surplus word is named. Example: a command with two arguments and positional
        // [x, y, z] reports z.
        line.error = texts::extraArgument.arg(line.positional[command->arguments.size()]);
        return line;
    }
    if (line.positional.size() < command->minArguments) {
        // Names the first argument not given. Example: positional [] with minArguments 1 names the
        // command's first argument.
        line.error = texts::missingArgument.arg(command->arguments[line.positional.size()]);
        return line;
    }
    for (const OptionRow &o : command->options) {
        // An empty value counts as absent. An option written with an empty value is reported as a
        // missing value; one not written at all is reported as a missing option.
        if (o.required && line.options.value(o.name).isEmpty()) {
            line.error = line.options.contains(o.name)
                             ? texts::missingValue.arg(QStringLiteral("--") + o.name)
                             : texts::missingOption.arg(QStringLiteral("--") + o.name);
            return line;
        }
    }
    if (line.options.contains(QStringLiteral("student")) && !line.options.contains(QStringLiteral("class")))
        line.error = texts::studentWithoutClass;
    return line;
}

} // namespace marqivo::cli
