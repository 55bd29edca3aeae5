// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include "cli/commandtable.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "data/installation.h"
#include "data/platform.h"
#include "ops/login.h"

namespace marqivo::cli {

namespace {
// A message as one line: a line break inside it (a server's error, a notice written for a message
// box) joins its two lines, with a blank only where a word of Latin letters or digits would run
// into the next (Chinese sentences follow each other without one).
QString oneLine(const QString &text)
{
    // Latin means an ASCII letter or digit. Example: "timeout\n  retry" gives "timeout retry",
    // while "连接失败\n请重试" gives "连接失败请重试". Blanks around the break are dropped first, and leading
    // and trailing blanks are trimmed from the whole text.
    const auto latin = [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); };
    QString line;
    line.reserve(text.size());
    bool pendingBreak = false;
    for (const QChar c : text.trimmed()) {
        // A run of line ends such as "\r\n" sets the same flag twice, so it joins the two lines
        // only once.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            pendingBreak = true;
            continue;
        }
        if (pendingBreak) {
            if (c.isSpace()) continue;
            while (!line.isEmpty() && line.back().isSpace())
                line.chop(1);
            if (!line.isEmpty() && (latin(line.back()) || latin(c))) line += QLatin1Char(' ');
            pendingBreak = false;
        }
        line += c;
    }
    return line;
}

void writeErr(const QString &text)
{
    // Writes the UTF-8 bytes straight to stderr, so the message does not pass through any locale
    // conversion, and always ends it with one newline.
    const QByteArray bytes = (oneLine(text) + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// A password longer than this is no password; the limit keeps a wrong file from filling memory.
constexpr int maxPasswordBytes = 4096;

struct PasswordRead
{
    bool ok = false;
    QString password;
    QString error;
};

// The first line of a password file (or of standard input for "-"), without its line end.
PasswordRead readPasswordFile(const QString &name)
{
    PasswordRead r;
    const bool standardInput = name == QLatin1String("-");
    const QString shown = standardInput ? QStringLiteral("(标准输入)") : name;
    if (standardInput && platform::standardInputIsTerminal()) {
        const auto typed = platform::readLineWithoutEcho(QString(), maxPasswordBytes);
        if (!typed) {
            r.error = clitexts::noInput;
            return r;
        }
        r.ok = true;
        r.password = *typed;
        return r;
    }
    QFile file;
    const bool opened = standardInput ? file.open(stdin, QIODevice::ReadOnly)
                                      : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    // A directory is refused explicitly, whether or not opening it succeeded.
    if (!opened || (!standardInput && QFileInfo(name).isDir())) {
        r.error = clitexts::passwordFileUnreadable.arg(shown);
        return r;
    }
    QByteArray line;
    char c = 0;
    while (file.getChar(&c) && c != '\n') {
        line.append(c);
        if (line.size() > maxPasswordBytes) {
            r.error = clitexts::passwordLineTooLong.arg(shown);
            return r;
        }
    }
    if (file.error() != QFileDevice::NoError) {
        r.error = clitexts::passwordFileUnreadable.arg(shown);
        return r;
    }
    // Drops the '\r' of a CRLF line end. Other surrounding blanks are kept here, and the bytes are
    // decoded as UTF-8.
    if (line.endsWith('\r')) line.chop(1);
    r.ok = true;
    r.password = QString::fromUtf8(line);
    return r;
}

// A command's usage as the help shows it: the account is "--user U", and where its password comes
// from is told once, in the account part of the help (the commands' own texts still name
// --password, the form kept for old scripts).
QString shownUsage(const QString &usage)
{
    QString text = usage;
    // Removes every occurrence of " --password P", the blank in front included.
    return text.replace(QLatin1String(" --password P"), QString());
}

// One option of a command's help: the option and its value, then what it means, in a column
// where the option is short enough.
QString optionLine(const OptionRow &o)
{
    QString head = QStringLiteral("  --") + o.name;
    if (o.takesValue()) head += QLatin1Char(' ') + o.value;
    const QString help = o.help + (o.required ? QStringLiteral("(必须给出)") : QString());
    // Option texts shorter than 26 characters are padded to the column; longer ones put the help
    // on the next line, indented by 26. Example: "  --exam E" (10 characters) is padded with 16
    // blanks.
    constexpr int column = 26;
    if (head.size() < column) return head.leftJustified(column) + help + QLatin1Char('\n');
    return head + QLatin1Char('\n') + QString(column, QLatin1Char(' ')) + help + QLatin1Char('\n');
}

QString accountHelp()
{
    return QStringLiteral(
        "账号(修改数据的命令需要,检查方法与登录相同,密码首尾的空白不算):\n"
        "  --user U                manager 表中的账号\n"
        "  --password-file FILE    从文件的第一行读密码(不含行尾);FILE 为 - 时读标准输入\n"
        "  环境变量 MARQIVO_PASSWORD  没有 --password-file 和 --password 时从这里读密码\n"
        "                          都没有而标准输入是终端时提示输入,输入的内容不显示\n"
        "  --password P            为旧脚本保留:命令行上的密码本机的其他用户可以看到(进程列表),\n"
        "                          也会留在命令历史中,请改用上面的方式\n"
        "  --password-file 和 --password 只能用其中一个.\n"
        "  不给 --user 时以游客身份运行:只读的命令照常,修改数据的命令被拒绝(与窗口相同).\n");
}

// %1 is filled with the program directory used when --dir is not given.
QString commonHelp(const QString &defaultDirectory)
{
    return QStringLiteral("通用选项:\n"
                          "  --dir DIR    程序目录(年级数据库、Lssj.ini、打印设置和备份);不给时为\n"
                          "               %1\n"
                          "  --db NAME    年级数据库的文件名,例如 一年级.mdb\n"
                          "  --server CONNINFO  数据库服务器(PostgreSQL 连接字符串或服务名,也可用环境变量\n"
                          "               MARQIVO_SERVER);此时 --db 为服务器上的年级名称,例如 一年级\n"
                          "  --help       显示用法;--version 显示版本\n"
                          "退出码: 0 完成;1 被拒绝或失败(原因在标准错误上);2 用法错误.\n"
                          "表格以 CSV 输出到标准输出,提示信息输出到标准错误.\n")
        .arg(defaultDirectory);
}
} // namespace

// The order of these calls is the order in which commands appear in the usage and help lists.
Commands allCommands()
{
    Commands list;
    addAccountCommands(list);
    addBrowseCommands(list);
    addImportCommands(list);
    addStatsCommands(list);
    addAnalysisCommands(list);
    addOutputCommands(list);
    addSlipCommands(list);
    addUpdateCommands(list);
    addMigrateCommands(list);
    return list;
}

QString programUsage(const Commands &commands)
{
    QString text = QStringLiteral("用法: marqivo-cli [--dir DIR] 命令 [参数] [选项]\n命令:\n");
    for (const Command &c : commands)
        text += QStringLiteral("  %1\n").arg(shownUsage(c.usage));
    return text + QStringLiteral("详细说明: marqivo-cli --help;每个命令的用法: marqivo-cli 命令 --help\n");
}

QString programHelp(const Commands &commands, const QString &defaultDirectory)
{
    QString text = QStringLiteral(
        "用法: marqivo-cli [--dir DIR] 命令 [参数] [选项]\n"
        "ZemviaMarqivo 学生成绩统计分析系统的命令行工具:对与窗口程序相同的文件完成相同的操作.\n\n"
        "命令:\n");
    for (const Command &c : commands)
        text += QStringLiteral("  %1\n").arg(shownUsage(c.usage));
    text += QStringLiteral("选择(如同考试选择框和树型框): --exam E, --class C, --student S;"
                           "不给 --class 表示“年级显示”.\n\n");
    return text + commonHelp(defaultDirectory) + QLatin1Char('\n') + accountHelp() +
           QStringLiteral("\n每个命令的用法: marqivo-cli 命令 --help\n");
}

QString commandHelp(const Command &command, const QString &defaultDirectory)
{
    QString text = QStringLiteral("用法: marqivo-cli [--dir DIR] %1\n").arg(shownUsage(command.usage));
    // Commands found in the table get their summary, their options and an example. For the others
    // only the usage line is shown, and whether the account help follows depends on whether their
    // usage mentions --user.
    const CommandRow *row = commandRow(command.name);
    if (row) {
        text += row->summary + QStringLiteral("\n\n");
        if (!row->options.isEmpty()) {
            text += QStringLiteral("%1的选项:\n").arg(command.name);
            for (const OptionRow &o : row->options)
                text += optionLine(o);
        }
        text += QStringLiteral("例子:\n  marqivo-cli %1\n\n").arg(row->example);
    } else {
        text += QLatin1Char('\n');
    }
    text += commonHelp(defaultDirectory);
    if (row ? row->account : command.usage.contains(QLatin1String("--user")))
        text += QLatin1Char('\n') + accountHelp();
    if (command.usage.contains(QLatin1String("--new-password-file")))
        text +=
            QStringLiteral("\n新密码(add 和 passwd 给账号设的密码):\n"
                           "  --new-password-file FILE  从文件的第一行读新密码;FILE 为 - 时读标准输入\n"
                           "  环境变量 MARQIVO_NEW_PASSWORD  没有 --new-password-file 时从这里读\n"
                           "                          都没有而标准输入是终端时提示输入两次,输入的内容不显示\n"
                           "  add NAME PASSWORD       为旧脚本保留:命令行上的密码本机的其他用户可以看到\n");
    return text;
}

int Context::usage(const QString &text)
{
    // Uses the command's own usage unless a text is given, and returns Usage as the exit code.
    writeErr(QStringLiteral("用法: marqivo-cli [--dir DIR] %1")
                 .arg(shownUsage(text.isEmpty() ? usageText : text)));
    return Usage;
}

int Context::usageError(const QString &reason)
{
    printError(reason);
    return usage();
}

bool Context::openDatabase(ScoreStore &store)
{
    const QString name = db();
    if (name.isEmpty()) {
        usage();
        return false;
    }
    // A grade file is joined onto the program directory, so a name that carries its own path is
    // refused. On a server, the name is a grade name and is passed through.
    if (server.isEmpty() && (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))) {
        printError(QStringLiteral("年级数据库请用程序目录中的文件名指定."));
        return false;
    }
    if (Status opened = store.open(grade()); !opened) {
        printError(opened.error());
        return false;
    }
    return true;
}

GradeLocation Context::grade() const
{
    // The path is built by plain concatenation of the directory and the name.
    return server.isEmpty() ? GradeLocation::file(programDirectory + db())
                            : GradeLocation::serverGrade(server, db());
}

QString Context::gradeFileName() const
{
    // A server grade is given the ".mdb" ending, so the file name reads as it would for a local
    // grade.
    return server.isEmpty() ? db() : db() + QStringLiteral(".mdb");
}

bool Context::checkAccount(ScoreStore &store, LoginUse use)
{
    const QString user = option(QStringLiteral("user"));
    // A missing --user gets the same message as a wrong password.
    if (user.isEmpty()) {
        printError(logintexts::wrongPassword);
        return false;
    }
    PasswordRead read;
    // Password sources are tried in this order: --password-file, --password, the environment, then
    // a prompt when standard input is a terminal. The first one present wins, even if a later one
    // is also set.
    if (options.contains(QStringLiteral("password-file"))) {
        read = readPasswordFile(option(QStringLiteral("password-file")));
    } else if (options.contains(QStringLiteral("password"))) {
        read = {true, option(QStringLiteral("password")), {}};
    } else if (environmentPassword) {
        read = {true, *environmentPassword, {}};
    } else if (!platform::standardInputIsTerminal()) {
        read.error = clitexts::noPassword;
    } else if (const auto typed =
                   platform::readLineWithoutEcho(clitexts::prompt.arg(user), maxPasswordBytes)) {
        read = {true, *typed, {}};
    } else {
        read.error = clitexts::noInput;
    }
    if (!read.ok) {
        printError(read.error);
        return false;
    }
    const auto checked = checkLogin(store, user, read.password, use);
    // A check that failed reports its own error. A check that ran but found no match reports the
    // wrong-password message.
    if (!checked.ok() || !*checked) {
        printError(checked.ok() ? logintexts::wrongPassword : checked.error());
        return false;
    }
    return true;
}

// Returns the new password, or nullopt after printing why. usageError is set only for conflicting
// inputs: a password file together with a positional password, or both passwords read from
// standard input, which cannot supply two of them.
std::optional<QString> Context::newAccountPassword(const QString &account,
                                                   const std::optional<QString> &positional, bool &usageError)
{
    usageError = false;
    const QString fileOption = QStringLiteral("new-password-file");
    if (options.contains(fileOption)) {
        if (positional) {
            printError(clitexts::bothNewPasswords);
            usageError = true;
            return std::nullopt;
        }
        const QString name = option(fileOption);
        if (name == QLatin1String("-") && option(QStringLiteral("password-file")) == QLatin1String("-")) {
            printError(clitexts::bothFromInput);
            usageError = true;
            return std::nullopt;
        }
        const PasswordRead read = readPasswordFile(name);
        if (!read.ok) {
            printError(read.error);
            return std::nullopt;
        }
        return read.password;
    }
    // Without --new-password-file, the order is: the positional password, then the environment,
    // then a prompt that must be typed twice and match.
    if (positional) return positional;
    if (environmentNewPassword) return environmentNewPassword;
    if (!platform::standardInputIsTerminal()) {
        printError(clitexts::noNewPassword);
        return std::nullopt;
    }
    const auto first = platform::readLineWithoutEcho(clitexts::newPrompt.arg(account), maxPasswordBytes);
    if (!first) {
        printError(clitexts::noInput);
        return std::nullopt;
    }
    const auto second = platform::readLineWithoutEcho(clitexts::newPromptAgain, maxPasswordBytes);
    if (!second) {
        printError(clitexts::noInput);
        return std::nullopt;
    }
    if (*first != *second) {
        printError(clitexts::newMismatch);
        return std::nullopt;
    }
    return first;
}

bool Context::role(ScoreStore &store, UserRole *role, LoginUse use)
{
    // Any one of --user, --password or --password-file means an account is claimed. Giving only a
    // password therefore still goes to checkAccount, which then fails for lack of a user.
    if (!options.contains(QStringLiteral("user")) && !options.contains(QStringLiteral("password")) &&
        !options.contains(QStringLiteral("password-file"))) {
        *role = UserRole::Guest;
        // Every account that passes the check runs as Administrator; no other role is given here.
        return true;
    }
    if (!checkAccount(store, use)) return false;
    *role = UserRole::Administrator;
    return true;
}

bool Context::administrator(ScoreStore &store, LoginUse use)
{
    UserRole r = UserRole::Guest;
    if (!role(store, &r, use)) return false;
    if (r != UserRole::Administrator) {
        // Running as a guest is not an error: the refusal is printed as a notice and the caller
        // gets false.
        printNotice(guestRefusal());
        return false;
    }
    return true;
}

Selection Context::selection() const
{
    Selection s;
    s.exam = option(QStringLiteral("exam"));
    // Without --class the level keeps Selection's default, which is the grade view. --student is
    // read only together with --class.
    if (options.contains(QStringLiteral("class"))) {
        s.className = option(QStringLiteral("class"));
        if (options.contains(QStringLiteral("student"))) {
            s.level = NodeLevel::Student;
            s.student = option(QStringLiteral("student"));
        } else {
            s.level = NodeLevel::Class;
        }
    }
    return s;
}

void Context::printTable(const CellTable &table)
{
    const QByteArray bytes = toCsv(table);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Fetches rows one at a time and writes them in pieces once the buffer passes 65,536 characters,
// so a large table is never held whole. On a failed row, everything already buffered is written
// first, so the output holds every row before the failure.
Status Context::printRows(const TableRows &rows)
{
    QString chunk;
    const auto flush = [&] {
        const QByteArray bytes = chunk.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        chunk.clear();
    };
    for (int r = 0; r < rows.rowCount; ++r) {
        const auto row = rows.row(r);
        if (!row) {
            flush();
            std::fflush(stdout);
            return row.failure();
        }
        chunk += csvLine(*row, rows.columnCount);
        if (chunk.size() > 64 * 1024) flush();
    }
    flush();
    std::fflush(stdout);
    return {};
}

void Context::printNotice(const Notice &notice)
{
    writeErr(notice.text);
}

void Context::printNotices(const Notices &notices)
{
    for (const Notice &n : notices)
        printNotice(n);
}

void Context::printError(const QString &text)
{
    writeErr(text);
}

void Context::printLine(const QString &text)
{
    // Unlike writeErr, the text goes to stdout unchanged, line breaks included, and is flushed
    // right away.
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace marqivo::cli
