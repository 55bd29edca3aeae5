// SPDX-License-Identifier: GPL-3.0-or-later
// Grade databases and accounts: databases, new-database, login, accounts.
#include "cli/cli.h"

#include "data/config.h"
#include "data/gradelocation.h"
#include "data/installation.h"
#include "data/passwords.h"
#include "ops/login.h"
#include "ops/maintenance.h"

namespace marqivo::cli {

namespace {

// With --server, the grades of that server by the names --db takes. Otherwise the list of the
// login window: the files of the program directory, then the grades of the server configured in
// Lssj.ini, marked as the login window marks them.
int databases(Context &ctx)
{
    // With --server only that server's grades are listed, without the program directory's files
    // and without the mark; a failure to list them is printed as it comes and ends with Refused.
    if (!ctx.server.isEmpty()) {
        const auto grades = ScoreStore::serverGrades(ctx.server);
        if (!grades) {
            ctx.printError(grades.error());
            return Refused;
        }
        for (const QString &name : *grades)
            ctx.printLine(name);
        return Done;
    }
    // Without --server the local files come first, so they are already on standard output when the
    // configured server fails below.
    for (const QString &name : listGradeDatabases(ctx.programDirectory))
        ctx.printLine(name);
    const QString configured = loadServerSetting(ctx.programDirectory);
    // No server configured in Lssj.ini: the local list alone is the whole answer.
    if (configured.isEmpty()) return Done;
    const auto grades = ScoreStore::serverGrades(configured);
    if (!grades) {
        // The local names stay printed while the exit is Refused; the prefix tells the reader it
        // is the server part that is missing.
        ctx.printError(serverGradesUnlisted + grades.error());
        return Refused;
    }
    for (const QString &name : *grades)
        ctx.printLine(name + serverGradeMark);
    return Done;
}

int newDatabase(Context &ctx)
{
    // Exactly one NAME: none or two print the usage and return Usage.
    if (ctx.positional.size() != 1) return ctx.usage();
    // The server passed is the one from --server or MARQIVO_SERVER, empty when neither was given.
    const NewDatabaseResult r = createGrade(ctx.programDirectory, ctx.server, ctx.positional.first());
    // The notice is printed on success as well as on failure.
    ctx.printNotice(r.notice);
    return r.ok ? Done : Refused;
}

int login(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    // Login only opens and checks; with the default LoginUse::Writing it refuses a damaged grade
    // just as a command that changes data would.
    return ctx.checkAccount(store) ? Done : Refused;
}

int accounts(Context &ctx)
{
    if (ctx.positional.isEmpty()) return ctx.usage();
    const QString verb = ctx.positional.first();
    const QStringList args = ctx.positional.mid(1);
    const bool setsPassword = verb == QLatin1String("add") || verb == QLatin1String("passwd");
    // The call shapes accepted: `list` with no argument, `add` or `passwd` with NAME and
    // optionally a password word, `delete` with exactly NAME; for example `passwd bob pw extra`
    // has three arguments and fails.
    const bool known = (verb == QLatin1String("list") && args.isEmpty()) ||
                       (setsPassword && (args.size() == 1 || args.size() == 2)) ||
                       (verb == QLatin1String("delete") && args.size() == 1);
    if (!known) {
        const bool verbKnown =
            setsPassword || verb == QLatin1String("list") || verb == QLatin1String("delete");
        if (!verbKnown)
            return ctx.usageError(
                QStringLiteral("未知的账号操作%1,应为 list、add、passwd 或 delete.").arg(verb));
        // A known verb with the wrong count names the last argument as extra, e.g. `extra` in
        // `passwd bob pw extra`.
        return ctx.usageError(args.isEmpty() ? QStringLiteral("缺少参数NAME.")
                                             : QStringLiteral("多余的参数%1.").arg(args.last()));
    }
    ScoreStore store;
    // The database is opened only after the call's shape is checked, so a wrong call never touches
    // it.
    if (!ctx.openDatabase(store)) return Refused;
    // The accounts of a grade are the administrator's business, even their names.
    if (!ctx.administrator(store, verb == QLatin1String("list") ? LoginUse::Reading : LoginUse::Writing))
        return Refused;
    // Fixed to Administrator because administrator() has just passed.
    const UserRole role = UserRole::Administrator;
    if (verb == QLatin1String("list")) {
        const auto list = store.accounts();
        if (!list) {
            ctx.printError(list.error());
            return Refused;
        }
        for (const Account &a : *list)
            ctx.printLine(csvField(a.name));
        return Done;
    }
    AccountOutcome outcome;
    if (setsPassword) {
        bool usageError = false;
        const auto password = ctx.newAccountPassword(
            args[0], args.size() == 2 ? std::optional<QString>(args[1]) : std::nullopt, usageError);
        // No password: a wrong call (usageError set) prints the usage and returns Usage; otherwise
        // the reason is already printed and the result is Refused.
        if (!password) return usageError ? ctx.usage() : Refused;
        // Typed twice at a prompt, the two entries were compared already.
        outcome = verb == QLatin1String("add")
                      ? addAccountChecked(role, store, args[0], *password, *password)
                      : changePasswordChecked(role, store, args[0], *password, *password);
    } else {
        // The account running the command is passed alongside the one to delete.
        outcome = deleteAccountChecked(role, store, args[0], ctx.option(QStringLiteral("user")));
    }
    // The outcome's notice may be empty, and then nothing is printed.
    if (!outcome.notice.text.isEmpty()) ctx.printNotice(outcome.notice);
    return outcome.ok ? Done : Refused;
}

} // namespace

void addAccountCommands(Commands &list)
{
    // Each Command pairs the name matched on the command line, the usage shown in the help, and
    // the function run.
    list.append(Command{QStringLiteral("databases"), QStringLiteral("databases"), databases});
    list.append(Command{QStringLiteral("new-database"), QStringLiteral("new-database NAME"), newDatabase});
    list.append(
        Command{QStringLiteral("login"), QStringLiteral("login --db D --user U --password P"), login});
    list.append(
        Command{QStringLiteral("accounts"),
                QStringLiteral(
                    "accounts --db D list | add NAME | passwd NAME | delete NAME [--new-password-file FILE] "
                    "--user U --password P"),
                accounts});
}

} // namespace marqivo::cli
