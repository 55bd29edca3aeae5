// SPDX-License-Identifier: GPL-3.0-or-later
// Import and full marks: import, full-marks.
#include "cli/cli.h"

#include "data/config.h"
#include "data/fullmarks.h"
#include "data/inifile.h"
#include "import/importrun.h"

#include <QDir>
#include <QFileInfo>

namespace marqivo::cli {

namespace {

QStringList splitList(const QString &text) { return text.split(QLatin1Char(','), Qt::KeepEmptyParts); }

// 1-based positions; false on anything that is not a whole number.
bool parsePositions(const QString &text, QList<int> *out)
{
    out->clear();
    if (text.trimmed().isEmpty())
        return true;
    for (const QString &part : splitList(text)) {
        bool ok = false;
        const int p = part.trimmed().toInt(&ok);
        if (!ok)
            return false;
        out->append(p);
    }
    return true;
}

int importWorkbook(Context &ctx)
{
    if (ctx.positional.size() != 1 || ctx.db().isEmpty())
        return ctx.usage();
    ImportRequest request;
    request.workbookPath = QFileInfo(ctx.positional.first()).absoluteFilePath();
    request.sheetChoice = ctx.option(QStringLiteral("sheet"));
    request.programDirectory = ctx.programDirectory;
    request.databaseFileName = ctx.db();
    if (ctx.options.contains(QStringLiteral("full-marks")))
        request.fullMarks = splitList(ctx.option(QStringLiteral("full-marks")));
    if (ctx.options.contains(QStringLiteral("main-subjects"))) {
        QList<int> positions;
        if (!parsePositions(ctx.option(QStringLiteral("main-subjects")), &positions))
            return ctx.usage();
        request.mainSubjects = positions;
    }
    ScoreStore store;
    if (!ctx.openDatabase(store))
        return Refused;
    if (!ctx.checkAccount(store))
        return Refused;
    const ImportReport report = runImport(store, request);
    for (const QString &line : report.messages)
        ctx.printError(line);
    return report.ok ? Done : Refused;
}

int fullMarks(Context &ctx)
{
    if (!ctx.positional.isEmpty() || ctx.db().isEmpty())
        return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store))
        return Refused;
    const QString section = fullMarkSection(ctx.db());
    if (!ctx.options.contains(QStringLiteral("set"))) {
        if (ctx.options.contains(QStringLiteral("main")))
            return ctx.usage();
        const IniFile ini(configPath(ctx.programDirectory));
        for (const QString &key : ini.keys(section))
            ctx.printLine(key + QLatin1Char('=') + ini.value(section, key));
        return Done;
    }
    if (!ctx.checkAccount(store))
        return Refused;
    const auto subjectList = gradeSubjectList(store);
    if (!subjectList) {
        ctx.printError(subjectList.error());
        return Refused;
    }
    const SettingsFullMarks group = loadSettingsFullMarks(ctx.programDirectory, ctx.db(), *subjectList);
    const QStringList values = splitList(ctx.option(QStringLiteral("set")));
    const int n = int(group.subjects.size());
    if (n > 0 && values.size() != n) {
        ctx.printError(QStringLiteral("本年级有%1个学科(%2),--set 应给出%1个满分值.")
                           .arg(n)
                           .arg(group.subjects.join(QLatin1Char(','))));
        return Refused;
    }
    QList<int> positions;
    if (!parsePositions(ctx.option(QStringLiteral("main")), &positions))
        return ctx.usage();
    QList<bool> ticks(n, false);
    for (int p : positions) {
        if (p < 1 || p > n) {
            ctx.printError(QStringLiteral("--main 的位置应在1到%1之间.").arg(n));
            return Refused;
        }
        ticks[p - 1] = true;
    }
    const FullMarkSave saved = saveSettingsFullMarks(ctx.programDirectory, ctx.db(), group.subjects, values, ticks);
    if (!saved.closes) {
        ctx.printNotice(saved.refusal);
        return Refused;
    }
    return Done;
}

} // namespace

void registerImportCommands()
{
    registerCommand({QStringLiteral("import"),
                     QStringLiteral("import WORKBOOK --db D [--sheet N|全部] [--full-marks V1,V2,…] "
                                    "[--main-subjects K1,K2,…] --user U --password P"),
                     importWorkbook});
    registerCommand({QStringLiteral("full-marks"),
                     QStringLiteral("full-marks --db D | full-marks --db D --set V1,V2,… [--main K1,K2,…] "
                                    "--user U --password P"),
                     fullMarks});
}

} // namespace marqivo::cli
