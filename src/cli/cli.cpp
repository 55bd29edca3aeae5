// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli.h"

#include <QFileInfo>
#include <cstdio>

#include "data/login.h"

namespace marqivo::cli {

namespace {
QList<Command> &registry()
{
    static QList<Command> list;
    return list;
}

void writeErr(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
} // namespace

void registerCommand(Command command) { registry().append(std::move(command)); }
const QList<Command> &commands() { return registry(); }

int Context::usage(const QString &text)
{
    writeErr(QStringLiteral("用法: marqivo-cli [--dir DIR] %1").arg(text.isEmpty() ? usageText : text));
    return Usage;
}

bool Context::openDatabase(ScoreStore &store)
{
    const QString name = db();
    if (name.isEmpty()) {
        usage();
        return false;
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        printError(QStringLiteral("年级数据库请用程序目录中的文件名指定."));
        return false;
    }
    if (Status opened = store.open(programDirectory + name); !opened) {
        printError(opened.error());
        return false;
    }
    return true;
}

bool Context::checkAccount(ScoreStore &store)
{
    const QString user = option(QStringLiteral("user"));
    const QString password = option(QStringLiteral("password"));
    if (user.isEmpty() || !options.contains(QStringLiteral("password"))) {
        printError(logintexts::wrongPassword);
        return false;
    }
    const auto checked = checkLogin(store, user, password);
    if (!checked.ok() || !*checked) {
        printError(checked.ok() ? logintexts::wrongPassword : checked.error());
        return false;
    }
    return true;
}

Selection Context::selection() const
{
    Selection s;
    s.exam = option(QStringLiteral("exam"));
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

void Context::printNotice(const Notice &notice) { writeErr(notice.text); }

void Context::printNotices(const Notices &notices)
{
    for (const Notice &n : notices)
        printNotice(n);
}

void Context::printError(const QString &text) { writeErr(text); }

void Context::printLine(const QString &text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace marqivo::cli
