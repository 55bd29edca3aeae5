// SPDX-License-Identifier: GPL-3.0-or-later
// Import and full marks: import, full-marks.
#include "cli/cli.h"

#include "data/config.h"
#include "data/fullmarks.h"
#include "data/gradesettings.h"
#include "data/importstore.h"
#include "import/importpipeline.h"
#include "import/importtable.h"

#include <QDir>
#include <QFileInfo>

namespace marqivo::cli {

namespace {

// Splits on every comma and keeps empty parts, so "150,,120" gives three items with an empty
// middle one and an empty text gives one empty item; callers compare this count with the subject
// count, so an empty field still takes a subject's place.
QStringList splitList(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// 1-based positions; false on anything that is not a whole number.
bool parsePositions(const QString &text, QList<int> *out)
{
    // Cleared first so nothing from an earlier call mixes in; on a false return the list still
    // holds the numbers parsed before the bad part.
    out->clear();
    // Blank or all-space text is accepted as an empty list, which callers turn into no subject
    // ticked.
    if (text.trimmed().isEmpty()) return true;
    for (const QString &part : splitList(text)) {
        bool ok = false;
        // Each part is trimmed, so "1, 3" gives 1 and 3, while an empty part such as the one in
        // "1,,3" fails toInt and rejects the whole text; zero and negative numbers pass here and
        // are range-checked by the callers.
        const int p = part.trimmed().toInt(&ok);
        if (!ok) return false;
        out->append(p);
    }
    return true;
}

// The full-mark window's "保存配置" with the typed values of --full-marks and --main-subjects
// (the stored ones where an option is missing); a refused save ends the import.
FullMarkAnswer answerFullMarks(Context &ctx, const FullMarkRequest &request)
{
    // A request that already carries a refusal text gets the default answer at once, before any
    // option is looked at.
    if (!request.refusal.text.isEmpty()) return {};
    // Works on a copy of the offered form, so an option absent from the command leaves the stored
    // boxes or ticks exactly as offered.
    FullMarkForm form = request.form;
    const int n = int(form.subjects.size());
    if (ctx.options.contains(QStringLiteral("full-marks"))) {
        const QStringList marks = splitList(ctx.option(QStringLiteral("full-marks")));
        // The count must match exactly: with three subjects "--full-marks 100,100" is refused,
        // while "100,,100" has three parts and puts an empty box into the form.
        if (marks.size() != n) {
            ctx.printError(QStringLiteral("本次导入有%1个学科,--full-marks 应给出%1个满分值.").arg(n));
            return {};
        }
        form.boxes = marks;
    }
    if (ctx.options.contains(QStringLiteral("main-subjects"))) {
        QList<int> positions;
        // The result is not checked here because importWorkbook already returns a usage error for
        // text parsePositions rejects, before runImport can call this.
        parsePositions(ctx.option(QStringLiteral("main-subjects")), &positions);
        // All ticks are cleared first so the listed positions replace the stored choice rather
        // than add to it; with four subjects "2,4" gives false, true, false, true.
        form.mainTicks = QList<bool>(n, false);
        for (int p : positions) {
            // Positions are 1-based, so 0 or n+1 prints the range error and returns the default
            // answer; a repeated position just sets the same tick again.
            if (p < 1 || p > n) {
                ctx.printError(QStringLiteral("--main-subjects 的位置应在1到%1之间.").arg(n));
                return {};
            }
            form.mainTicks[p - 1] = true;
        }
    }
    return {FullMarkAnswer::Action::Save, form};
}

int importWorkbook(Context &ctx)
{
    // Exactly one positional argument, the workbook path, and a non-empty --db are required.
    if (ctx.positional.size() != 1 || ctx.db().isEmpty()) return ctx.usage();
    QList<int> positions;
    // Malformed --main-subjects is a usage error found before the database is opened or the
    // account checked; the parsed list itself is not used further here.
    if (ctx.options.contains(QStringLiteral("main-subjects")) &&
        !parsePositions(ctx.option(QStringLiteral("main-subjects")), &positions))
        return ctx.usage();
    ImportOptions options;
    {
        // The store lives only inside this block, long enough to check the account's role and read
        // its path and location; runImport gets those values, not the store.
        ScoreStore store;
        if (!ctx.openDatabase(store) || !ctx.role(store, &options.role)) return Refused;
        options.databasePath = store.path();
        options.grade = store.location();
    }
    // Made absolute now so a relative workbook name is resolved against the current directory.
    options.workbookPath = QFileInfo(ctx.positional.first()).absoluteFilePath();
    options.sheetChoice = ctx.option(QStringLiteral("sheet"));
    // Exam and class are assigned only when the option is present, otherwise the ImportOptions
    // fields keep their defaults.
    if (ctx.options.contains(QStringLiteral("exam"))) options.examName = ctx.option(QStringLiteral("exam"));
    if (ctx.options.contains(QStringLiteral("class")))
        options.className = ctx.option(QStringLiteral("class"));
    options.dryRun = ctx.has(QStringLiteral("dry-run"));
    ImportCallbacks callbacks;
    // Without --sheet a workbook of several sheets is refused, naming them.
    QStringList sheetNames;
    // Records the offered sheet names and returns an empty choice; the names are used below to
    // build the several-sheets message.
    callbacks.chooseSheet = [&sheetNames](const QStringList &names) {
        sheetNames = names;
        return QString();
    };
    callbacks.chooseFullMarks = [&ctx](const FullMarkRequest &request) {
        return answerFullMarks(ctx, request);
    };
    callbacks.notice = [&ctx](const Notice &notice) { ctx.printError(notice.text); };
    // The window's preview before storing: the same report, printed as the store goes on.
    callbacks.preview = [&ctx](const ImportReport &report) {
        for (const QString &line : reportLines(report))
            ctx.printError(line);
        return true;
    };

    // runImport calls the callbacks above as it goes and returns what happened.
    const ImportOutcome outcome = runImport(options, callbacks);
    // A dry run prints the report and ends with Done, with nothing stored.
    if (outcome.dryRun) {
        for (const QString &line : reportLines(outcome.report))
            ctx.printError(line);
        return Done;
    }
    if (!outcome.stored) {
        // The several-sheets message is built only when the sheet callback actually ran and the
        // import stopped with the no-sheet text; each name is numbered from 1 and passed through
        // oneLine, giving for example 1."期中",2."期末".
        if (!sheetNames.isEmpty() && outcome.stop.text == importtexts::noSheet) {
            QStringList named;
            for (int i = 0; i < sheetNames.size(); ++i)
                named.append(QStringLiteral("%1.\"%2\"").arg(i + 1).arg(oneLine(sheetNames[i])));
            ctx.printError(
                importtexts::severalSheets.arg(sheetNames.size()).arg(named.join(QStringLiteral(","))));
            return Refused;
        }
        if (!outcome.stop.text.isEmpty()) ctx.printError(outcome.stop.text);
        // A bad option becomes a usage error after its stop text has been printed.
        if (outcome.badOption) return ctx.usage();
        return Refused;
    }
    for (const QString &line : outcome.duplicates)
        ctx.printError(line);
    for (const QString &line : outcome.notes)
        ctx.printError(line);
    ctx.printError(storetexts::done);
    ctx.printError(storetexts::savedNotice.arg(outcome.storedRows));
    // A settings failure still exits Refused even though the rows were stored and their count
    // already printed.
    if (!outcome.settingsFailure.isEmpty()) {
        ctx.printError(outcome.settingsFailure);
        return Refused;
    }
    return Done;
}

int fullMarks(Context &ctx)
{
    // No positional arguments are allowed, and --db is required.
    if (!ctx.positional.isEmpty() || ctx.db().isEmpty()) return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    // Without --set the stored values are only read, and --main alone is a usage error because it
    // only makes sense with --set.
    if (!ctx.options.contains(QStringLiteral("set"))) {
        if (ctx.options.contains(QStringLiteral("main"))) return ctx.usage();
        const auto stored = GradeSettings(store.location()).read(settingsection::fullMarks);
        if (!stored) {
            ctx.printError(stored.error());
            return Refused;
        }
        // Each stored entry goes to standard output as key=value, while errors go to standard
        // error.
        for (const auto &[key, value] : *stored)
            ctx.printLine(key + QLatin1Char('=') + value);
        return Done;
    }
    // Only the saving path asks for an administrator; reading needs no account.
    if (!ctx.administrator(store)) return Refused;
    const auto keys = gradeFullMarkKeys(store);
    if (!keys) {
        ctx.printError(keys.error());
        return Refused;
    }
    const auto loaded = loadSettingsFullMarks(store.location(), *keys);
    if (!loaded) {
        ctx.printError(loaded.error());
        return Refused;
    }
    const SettingsFullMarks &group = *loaded;
    const QStringList values = splitList(ctx.option(QStringLiteral("set")));
    const int n = int(group.subjects.size());
    // When the grade has subjects the value count must match exactly; with no subjects the check
    // is skipped and the values go to the save as given.
    if (n > 0 && values.size() != n) {
        ctx.printError(QStringLiteral("本年级有%1个学科(%2),--set 应给出%1个满分值.")
                           .arg(n)
                           .arg(group.subjects.join(QLatin1Char(','))));
        return Refused;
    }
    // Without --main the stored main subjects stay ticked, as the settings window opens with them.
    QList<bool> ticks = group.mainTicks;
    if (ctx.options.contains(QStringLiteral("main"))) {
        QList<int> positions;
        // Unlike the import path, malformed --main here is a usage error while an out-of-range
        // position exits Refused.
        if (!parsePositions(ctx.option(QStringLiteral("main")), &positions)) return ctx.usage();
        ticks = QList<bool>(n, false);
        for (int p : positions) {
            if (p < 1 || p > n) {
                ctx.printError(QStringLiteral("--main 的位置应在1到%1之间.").arg(n));
                return Refused;
            }
            ticks[p - 1] = true;
        }
    }
    // The save is made with the administrator role checked above; a non-empty notice text means it
    // was refused, and the notice is printed as it stands.
    const Notice refusal =
        saveSettingsFullMarks(UserRole::Administrator, store.location(), group, values, ticks);
    if (!refusal.text.isEmpty()) {
        ctx.printNotice(refusal);
        return Refused;
    }
    return Done;
}

} // namespace

void addImportCommands(Commands &list)
{
    list.append(Command{QStringLiteral("import"),
                        QStringLiteral("import WORKBOOK --db D [--sheet N|全部] [--full-marks V1,V2,…] "
                                       "[--main-subjects K1,K2,…] [--exam NAME] [--class NAME] [--dry-run] "
                                       "--user U --password P"),
                        importWorkbook});
    list.append(Command{QStringLiteral("full-marks"),
                        QStringLiteral("full-marks --db D | full-marks --db D --set V1,V2,… [--main K1,K2,…] "
                                       "--user U --password P"),
                        fullMarks});
}

} // namespace marqivo::cli
