// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing and keeping the data: show, edit, class-rank, delete, clear, backup.
#include "cli/pagetables.h"

#include "data/scoreload.h"
#include "ops/gridops.h"
#include "ops/maintenance.h"
#include "ops/scoreedit.h"
#include "stats/statsoutcome.h"

#include <QFileInfo>

namespace marqivo::cli {

namespace {

int show(Context &ctx)
{
    // The Scores page printed through printPageTable, with the selection of --exam, --class,
    // --student.
    return printPageTable(ctx, Page::Scores);
}

// The grid's save of one record: the record after it on standard output, as `show` prints it.
int edit(Context &ctx)
{
    // --set is parsed before the database is opened, so bad syntax returns Usage without touching
    // data.
    const auto edits = parseScoreEdits(ctx.option(QStringLiteral("set")));
    if (!edits) return ctx.usageError(edits.error());
    ScoreStore store;
    // Starts as the guest; role() replaces it with the checked account when --user is given.
    UserRole role = UserRole::Guest;
    // Short-circuit: the account is checked only once the database is open.
    if (!ctx.openDatabase(store) || !ctx.role(store, &role)) return Refused;
    const EditOutcome out = editScores(role, store, ctx.selection(), *edits);
    // A non-empty refusal means nothing was saved, and it is the only message.
    if (!out.refusal.text.isEmpty()) {
        ctx.printNotice(out.refusal);
        return Refused;
    }
    ctx.printNotice(out.saved.notice);
    // Conflicts make the exit Refused even when the save reports ok.
    if (!out.saved.ok || !out.saved.conflicts.isEmpty()) return Refused;
    // The stale notice is printed only after a save without conflicts.
    if (!out.saved.staleNotice.text.isEmpty()) ctx.printNotice(out.saved.staleNotice);
    // By here the save notice is printed; a failed re-read of the record still ends with Refused.
    if (!out.shownRead) {
        ctx.printNotice(readFailure(out.shownRead.error()));
        return Refused;
    }
    ctx.printTable(out.shown);
    return Done;
}

int classRank(Context &ctx)
{
    // Ranks one whole class: --exam, --class and --by are required and --student must be absent.
    if (!ctx.has(QStringLiteral("exam")) || !ctx.has(QStringLiteral("class")) ||
        !ctx.has(QStringLiteral("by")) || ctx.has(QStringLiteral("student")))
        return ctx.usage();
    ScoreStore store;
    UserRole role = UserRole::Guest;
    if (!ctx.openDatabase(store) || !ctx.role(store, &role)) return Refused;
    // --ascending is only tested for presence, so any value it carries is ignored.
    const auto ranked = rankSavedClass(role, store, ctx.selection(), ctx.option(QStringLiteral("by")),
                                       ctx.has(QStringLiteral("ascending")));
    // A plain error text is printed as is; a refusal inside the outcome comes as a notice.
    if (!ranked) {
        ctx.printError(ranked.error());
        return Refused;
    }
    const ClassRankOutcome &out = ranked->outcome;
    if (!out.ranked) {
        if (!out.refusal.text.isEmpty()) ctx.printNotice(out.refusal);
        return Refused;
    }
    // The save notice is printed before ok is checked, so a failed save still explains itself.
    ctx.printNotice(out.saved.notice);
    if (!out.saved.ok) return Refused;
    ctx.printTable(ranked->table);
    return Done;
}

int deleteCommand(Context &ctx)
{
    ScoreStore store;
    UserRole role = UserRole::Guest;
    if (!ctx.openDatabase(store) || !ctx.role(store, &role)) return Refused;
    const DeletionOutcome out =
        deleteScores(role, store, ctx.selection(), ctx.has(QStringLiteral("all-exams")));
    if (!out.notice.text.isEmpty()) ctx.printNotice(out.notice);
    return out.ok ? Done : Refused;
}

int clear(Context &ctx)
{
    ScoreStore store;
    UserRole role = UserRole::Guest;
    if (!ctx.openDatabase(store) || !ctx.role(store, &role)) return Refused;
    // No selection is taken: clearScores works on the whole store.
    const DeletionOutcome out = clearScores(role, store);
    ctx.printNotice(out.notice);
    return out.ok ? Done : Refused;
}

int backup(Context &ctx)
{
    ScoreStore store;
    // No account is checked: opening the database is enough to back it up.
    if (!ctx.openDatabase(store)) return Refused;
    const BackupResult r = backupDatabase(store, ctx.programDirectory, ctx.gradeFileName());
    // The file name goes to standard output ahead of the notice on standard error, so a script can
    // capture it and give it back to `restore --from`.
    if (r.ok) ctx.printLine(r.fileName);
    ctx.printNotice(r.notice);
    return r.ok ? Done : Refused;
}

// A bare file name that is not found where the command runs is looked for in the backup folder,
// so the name `backup` printed can be given back as it is.
QString backupPathOf(const Context &ctx, const QString &given)
{
    const QFileInfo here(given);
    // Example: `g.db` missing here and without a slash is looked for in the backup folder, while
    // `./g.db` has a slash and becomes its absolute path even if it does not exist.
    if (here.exists() || given.contains(QLatin1Char('/')) || given.contains(QLatin1Char('\\')))
        return here.absoluteFilePath();
    return backupDirectory(ctx.programDirectory) + given;
}

int restore(Context &ctx)
{
    const QString from = ctx.option(QStringLiteral("from"));
    // Restore takes no positional argument, and --from must be given.
    if (!ctx.positional.isEmpty() || from.isEmpty()) return ctx.usage();
    ScoreStore store;
    UserRole role = UserRole::Guest;
    if (!ctx.openDatabase(store) || !ctx.role(store, &role)) return Refused;
    const RestoreResult r =
        restoreBackup(role, store, ctx.programDirectory, ctx.gradeFileName(), backupPathOf(ctx, from));
    // The safety copy's path is printed on standard output only when restoreBackup reports one.
    if (!r.safetyCopy.isEmpty()) ctx.printLine(r.safetyCopy);
    ctx.printNotice(r.notice);
    return r.ok ? Done : Refused;
}

} // namespace

void addBrowseCommands(Commands &list)
{
    // The selection syntax shared by the usages of show and delete.
    const QString selection = QStringLiteral("[--exam E] [--class C [--student S]]");
    list.append(Command{QStringLiteral("show"), QStringLiteral("show --db D ") + selection, show});
    list.append(
        Command{QStringLiteral("edit"),
                QStringLiteral("edit --db D --exam E --class C --student S --set SUBJECT=VALUE[,…] --user U "
                               "--password P"),
                edit});
    list.append(
        Command{QStringLiteral("class-rank"),
                QStringLiteral(
                    "class-rank --db D --exam E --class C --by HEADER [--ascending] --user U --password P"),
                classRank});
    list.append(Command{QStringLiteral("delete"),
                        QStringLiteral("delete --db D ") + selection +
                            QStringLiteral(" [--all-exams] --user U --password P"),
                        deleteCommand});
    list.append(
        Command{QStringLiteral("clear"), QStringLiteral("clear --db D --user U --password P"), clear});
    list.append(Command{QStringLiteral("backup"), QStringLiteral("backup --db D"), backup});
    list.append(Command{QStringLiteral("restore"),
                        QStringLiteral("restore --db D --from FILE --user U --password P"), restore});
}

} // namespace marqivo::cli
