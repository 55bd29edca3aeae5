// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's shared frame: options, opening a grade database, the account check
// with its password sources, the help texts, and printing tables (CSV on standard output) and
// notices (one line each on standard error). Each feature adds its commands from its own file.
#pragma once

#include "data/celltable.h"
#include "data/notice.h"
#include "data/scorestore.h"
#include "data/session.h"
#include "ops/login.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

namespace marqivo::cli {

enum Exit { Done = 0, Refused = 1, Usage = 2 };

namespace clitexts {
inline const QString bothPasswords = QStringLiteral("--password-file 和 --password 只能用其中一个.");
inline const QString passwordFileUnreadable = QStringLiteral("无法读取密码文件%1.");
inline const QString passwordLineTooLong = QStringLiteral("密码文件%1的第一行太长.");
inline const QString noPassword = QStringLiteral(
    "没有给出密码:请用 --password-file 文件或环境变量 MARQIVO_PASSWORD 提供,或在终端上运行时输入.");
inline const QString prompt = QStringLiteral("请输入用户%1的密码: ");
inline const QString noInput = QStringLiteral("没有输入密码.");
inline const QString bothNewPasswords =
    QStringLiteral("新密码只能用一种方式给出:--new-password-file 或命令行上的密码.");
inline const QString bothFromInput =
    QStringLiteral("--password-file 和 --new-password-file 不能都读标准输入.");
inline const QString noNewPassword = QStringLiteral(
    "没有给出新密码:请用 --new-password-file 文件或环境变量 MARQIVO_NEW_PASSWORD 提供,或在终端上运行时输入.");
inline const QString newPrompt = QStringLiteral("请输入账号%1的新密码: ");
inline const QString newPromptAgain = QStringLiteral("请再输入一次: ");
inline const QString newMismatch = QStringLiteral("两次输入的密码不一样,什么也没有改.");
inline const QString moreHelp = QStringLiteral("详细说明: marqivo-cli %1 --help\n");
inline const QString shortUsage =
    QStringLiteral("用法: marqivo-cli [--dir DIR] 命令 [参数] [选项];全部命令: marqivo-cli --help\n");
inline const QString dirMissing = QStringLiteral("找不到程序目录%1,请检查 --dir 给出的文件夹.");
inline const QString dirNotAFolder = QStringLiteral("%1不是文件夹,--dir 应给出程序目录.");
inline const QString badExportName = QStringLiteral("导出的文件名应以.xlsx或.csv结尾:%1");
inline const QString unknownTable = QStringLiteral("没有名为%1的表.");
inline const QString foreignOption = QStringLiteral("表%1没有选项%2.");
inline const QString pdfOrOut = QStringLiteral("--pdf 和 --out 要给出其中一个.");
} // namespace clitexts

class Context
{
public:
    QString programDirectory; // ends with '/'
    // The server of --server or MARQIVO_SERVER: --db then names a grade on it.
    QString server;
    QString command;
    QStringList positional; // arguments after the command
    QHash<QString, QString> options;
    QSet<QString> flags;

    // MARQIVO_PASSWORD as the program found it; the frame takes it out of the environment at
    // start, so that no program started from here inherits it.
    std::optional<QString> environmentPassword;
    // MARQIVO_NEW_PASSWORD, kept the same way: the password an account is given.
    std::optional<QString> environmentNewPassword;

    QString option(const QString &name) const { return options.value(name); }
    bool has(const QString &name) const { return options.contains(name) || flags.contains(name); }
    QString db() const { return option(QStringLiteral("db")); }
    // The grade --db names, on the server or in the program directory.
    GradeLocation grade() const;
    // The grade's name as a file: what its backups and its settings in Lssj.ini are named after.
    QString gradeFileName() const;

    // Prints the usage text of the command and returns Usage.
    int usage(const QString &text = {});
    // Prints the mistake (one line naming it), then the usage; returns Usage.
    int usageError(const QString &reason);
    // Opens --db; prints the reason and returns false when it cannot.
    bool openDatabase(ScoreStore &store);
    // Checks --user and the password like the login (which, for a command that changes data, also
    // refuses a damaged grade before the first write); prints the login's message when refused.
    // The password comes from --password-file or --password, else MARQIVO_PASSWORD, else a
    // prompt without echo when standard input is a terminal.
    bool checkAccount(ScoreStore &store, LoginUse use = LoginUse::Writing);
    // The password that `accounts add` or `passwd` gives an account: --new-password-file, else
    // the word `positional` after the account's name (kept for old scripts), else MARQIVO_NEW_PASSWORD,
    // else typed twice without echo on a terminal. Prints the reason and returns nothing when
    // there is none; `usageError` is set when the call itself is wrong.
    std::optional<QString> newAccountPassword(const QString &account,
                                              const std::optional<QString> &positional, bool &usageError);
    // The role a command runs for: without --user (and without a password option) the guest,
    // whom every command that changes data refuses as the windows do; with --user the account
    // checked as checkAccount() does. False (the reason printed) when the check fails.
    bool role(ScoreStore &store, UserRole *role, LoginUse use = LoginUse::Writing);
    // For commands only an administrator may run at all: true for an administrator; the guest
    // gets the windows' refusal (printed).
    bool administrator(ScoreStore &store, LoginUse use = LoginUse::Writing);
    // The tree and exam selection of --exam, --class, --student.
    Selection selection() const;

    void printTable(const CellTable &table);
    // The same a row at a time (the rows need not be held); stops with the reason when a row
    // cannot be read.
    Status printRows(const TableRows &rows);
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

using Commands = QList<Command>;

// Every command of the tool, in the order the help lists them.
Commands allCommands();

// The help texts on standard output: of the program, and of one command. `defaultDirectory` is
// the program directory used without --dir.
QString programHelp(const Commands &commands, const QString &defaultDirectory);
QString commandHelp(const Command &command, const QString &defaultDirectory);
// The short text of a wrong call, for standard error.
QString programUsage(const Commands &commands);

// One per feature file: appends that feature's commands.
void addAccountCommands(Commands &list);
void addBrowseCommands(Commands &list);
void addImportCommands(Commands &list);
void addStatsCommands(Commands &list);
void addAnalysisCommands(Commands &list);
void addOutputCommands(Commands &list);
void addSlipCommands(Commands &list); // levels, slips, report-cards
void addUpdateCommands(Commands &list);
void addMigrateCommands(Commands &list); // migrate

} // namespace marqivo::cli
