// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read strictly against the command table, GNU style: `--opt value`,
// `--opt=value`, `-h`/`--help`, `-V`/`--version`, `--` ending the options. Every mistake is one
// line naming what is wrong.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace marqivo::cli {

struct CommandLine
{
    QString command;
    QStringList positional;
    QHash<QString, QString> options;
    QSet<QString> flags; // given flags, "help" and "version" included
    // Hidden, for the shell completion: the command names, or the options of the command.
    bool listCommands = false;
    bool listOptions = false;

    QString error;             // the usage mistake, empty when there is none
    bool commandKnown = false; // the command word names a command of the table
};

CommandLine parseCommandLine(const QStringList &arguments);

// The first word that is not an option or an option's value: the command, as far as the words
// tell it (before anything is checked).
QString commandWordOf(const QStringList &arguments);

} // namespace marqivo::cli
