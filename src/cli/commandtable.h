// SPDX-License-Identifier: GPL-3.0-or-later
// The one table of marqivo-cli's commands and their options: what the parser accepts, what each
// command's --help explains, and what the shell completion offers all come from here. A new
// option is one line in its command's row.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace marqivo::cli {

struct OptionRow
{
    QString name;  // without the leading "--"
    QString value; // the value's placeholder as the help shows it; empty for a flag
    QString help;
    bool required = false;

    bool takesValue() const { return !value.isEmpty(); }
};

struct CommandRow
{
    QString name;
    QString summary; // one line: what the command does
    QList<OptionRow> options;
    // The words after the command: how many, and their placeholders as the help names them.
    QStringList arguments;
    int minArguments = 0;
    bool account = false; // takes --user with --password-file or --password
    QString example;      // one call, without "marqivo-cli"
};

// Every command, in the order the help lists them.
const QList<CommandRow> &commandTable();
const CommandRow *commandRow(const QString &name);

// The options every command takes (--dir, --server, --help, --version) and those of the account.
const QList<OptionRow> &commonOptions();
const QList<OptionRow> &accountOptions();

// Everything `command` accepts: its own options, the account's where it takes one, the common ones.
QList<OptionRow> optionsOf(const CommandRow &command);
std::optional<OptionRow> findOption(const QList<OptionRow> &options, const QString &name);

// The names in `candidates` nearest to `typed` by edit distance, when any is near enough to be a
// likely typing mistake; the nearest first, ties in the candidates' order.
QStringList nearestNames(const QString &typed, const QStringList &candidates);

} // namespace marqivo::cli
