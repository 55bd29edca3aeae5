// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's shared frame: options, opening a grade database, the account check,
// and printing tables (CSV on standard output) and notices (one line each on standard error).
// Each feature registers its commands from its own file.
#pragma once

#include "data/celltable.h"
#include "data/notice.h"
#include "data/scorestore.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace marqivo::cli {

enum Exit { Done = 0, Refused = 1, Usage = 2 };

class Context
{
public:
    QString programDirectory; // ends with '/'
    QString command;
    QStringList positional;   // arguments after the command
    QHash<QString, QString> options;
    QSet<QString> flags;

    QString option(const QString &name) const { return options.value(name); }
    bool has(const QString &name) const { return options.contains(name) || flags.contains(name); }
    QString db() const { return option(QStringLiteral("db")); }

    // Prints the usage text of the command and returns Usage.
    int usage(const QString &text = {});
    // Opens --db; prints the reason and returns false when it cannot.
    bool openDatabase(ScoreStore &store);
    // Checks --user and --password like the login; prints the login's message when wrong.
    bool checkAccount(ScoreStore &store);
    // The tree and exam selection of --exam, --class, --student.
    Selection selection() const;

    void printTable(const CellTable &table);
    void printNotice(const Notice &notice);
    void printNotices(const Notices &notices);
    void printError(const QString &text);
    void printLine(const QString &text); // standard output

    QString usageText;
};

struct Command
{
    QString name;
    QString usage;
    std::function<int(Context &)> run;
};

void registerCommand(Command command);
const QList<Command> &commands();

// One per feature file.
void registerAccountCommands();
void registerBrowseCommands();
void registerImportCommands();
void registerStatsCommands();
void registerOutputCommands();
void registerUpdateCommands();

} // namespace marqivo::cli
