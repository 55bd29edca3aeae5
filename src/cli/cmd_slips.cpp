// SPDX-License-Identifier: GPL-3.0-or-later
// levels, slips and report-cards: the grade's level rule, 成绩条 of an exam as a PDF or a
// workbook, and a class's 报告单 as a PDF, from the same core calls the windows make.
#include "cli/cli.h"

#include "data/gradesettings.h"
#include "data/scorecounting.h"
#include "output/reportcards.h"
#include "output/slips.h"
#include "stats/levels.h"

#include <QGuiApplication>

namespace marqivo::cli {

namespace {

int levelsCommand(Context &ctx)
{
    // No positional arguments are allowed, and --db is required.
    if (!ctx.positional.isEmpty() || ctx.db().isEmpty()) return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    // Without --set the stored rule is printed on standard output and no account is asked for.
    if (!ctx.options.contains(QStringLiteral("set"))) {
        const auto rule = loadLevelRule(GradeSettings(store));
        if (!rule) {
            ctx.printError(rule.error());
            return Refused;
        }
        ctx.printLine(levelRuleText(*rule));
        return Done;
    }
    // The rule is checked before the account, so a wrong rule never asks for a password.
    const auto rule = parseLevelRule(ctx.option(QStringLiteral("set")));
    if (!rule) {
        ctx.printError(rule.error());
        return Refused;
    }
    // Only after the rule parses is the account checked, and the save then uses the administrator
    // role.
    if (!ctx.checkAccount(store)) return Refused;
    const Status saved = saveLevelRule(UserRole::Administrator, store.location(), *rule);
    if (!saved) {
        ctx.printError(saved.error());
        return Refused;
    }
    return Done;
}

// The grade's counting of absences: "缺考按0分计入统计=否" or "=是".
int countingCommand(Context &ctx)
{
    // Same shape as levels: read without an account, or check and save with --set.
    if (!ctx.positional.isEmpty() || ctx.db().isEmpty()) return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    if (!ctx.options.contains(QStringLiteral("set"))) {
        const auto on = absentAsZero(GradeSettings(store));
        if (!on.ok()) {
            ctx.printError(on.error());
            return Refused;
        }
        // Printed as the counting key followed by =是 or =否, the same form --set takes.
        ctx.printLine(countingtexts::absentAsZeroKey + QLatin1Char('=') +
                      (*on ? QStringLiteral("是") : QStringLiteral("否")));
        return Done;
    }
    // The value is trimmed, so " 是" is accepted, but anything other than exactly 是 or 否 is a usage
    // error naming the value.
    const QString value = ctx.option(QStringLiteral("set")).trimmed();
    if (value != QStringLiteral("是") && value != QStringLiteral("否"))
        return ctx.usageError(QStringLiteral("--set 只能是\"是\"或\"否\",不能是\"%1\".").arg(value));
    if (!ctx.checkAccount(store)) return Refused;
    const Status saved = saveAbsentAsZero(UserRole::Administrator, GradeSettings(store),
                                          value == QStringLiteral("是"), nullptr);
    if (!saved) {
        ctx.printError(saved.error());
        return Refused;
    }
    return Done;
}

int slipsCommand(Context &ctx)
{
    const QString pdf = ctx.option(QStringLiteral("pdf"));
    const QString out = ctx.option(QStringLiteral("out"));
    // Exactly one of --pdf and --out must be given: both empty and both present are the same usage
    // error.
    if (pdf.isEmpty() == out.isEmpty()) return ctx.usageError(clitexts::pdfOrOut);
    SlipOptions options;
    options.exam = ctx.option(QStringLiteral("exam"));
    options.className = ctx.option(QStringLiteral("class"));
    if (ctx.options.contains(QStringLiteral("show"))) {
        // A given --show turns all three parts off and each listed word turns one back on, so
        // "scores,ranks" leaves levels off; an unknown word, or the empty word that a trailing
        // comma produces, is a usage error.
        options.scores = options.ranks = options.levels = false;
        for (const QString &word : ctx.option(QStringLiteral("show")).split(QLatin1Char(','))) {
            if (word == QLatin1String("scores"))
                options.scores = true;
            else if (word == QLatin1String("ranks"))
                options.ranks = true;
            else if (word == QLatin1String("levels"))
                options.levels = true;
            else
                return ctx.usage();
        }
    }
    // Stays empty without --per-page; the option must parse as a whole number of at least 1, so
    // "0" or "2.5" is refused.
    std::optional<int> perPage;
    if (ctx.options.contains(QStringLiteral("per-page"))) {
        bool ok = false;
        const int n = ctx.option(QStringLiteral("per-page")).toInt(&ok);
        if (!ok || n < 1) {
            ctx.printError(sliptexts::badPerPage);
            return Refused;
        }
        perPage = n;
    }
    // The font check is made only when a PDF is asked for, before the database is opened; a
    // workbook is written without it.
    if (!pdf.isEmpty() && !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        ctx.printError(QStringLiteral("无法生成PDF文件:没有可用的字体环境."));
        return Refused;
    }
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto set = buildSlips(store, options);
    if (!set) {
        ctx.printError(set.error());
        return Refused;
    }
    // Notices from building the slips are printed before the file is written, whatever the write's
    // outcome.
    for (const QString &line : set->notices)
        ctx.printError(line);
    QString notice;
    // The notice can be set by the PDF writer even on success, so it is printed before the failure
    // check.
    const Status written =
        pdf.isEmpty() ? writeSlipsXlsx(*set, out) : writeSlipsPdf(*set, pdf, perPage, &notice);
    if (!notice.isEmpty()) ctx.printError(notice);
    if (!written) {
        ctx.printError(written.error());
        return Refused;
    }
    return Done;
}

int reportCardsCommand(Context &ctx)
{
    const QString pdf = ctx.option(QStringLiteral("pdf"));
    // --class and --pdf are both required here, with no positional arguments and a non-empty --db.
    if (!ctx.positional.isEmpty() || ctx.db().isEmpty() || ctx.option(QStringLiteral("class")).isEmpty() ||
        pdf.isEmpty())
        return ctx.usage();
    // Report cards are always PDF, so the font check always applies, before the database is
    // opened.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        ctx.printError(QStringLiteral("无法生成PDF文件:没有可用的字体环境."));
        return Refused;
    }
    ReportCardOptions options;
    options.exam = ctx.option(QStringLiteral("exam"));
    options.className = ctx.option(QStringLiteral("class"));
    options.student = ctx.option(QStringLiteral("student"));
    // Read from the flags set, not the options, because this switch takes no value.
    options.levelsOnly = ctx.flags.contains(QStringLiteral("levels-only"));
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    const auto set = buildReportCards(store, options);
    if (!set) {
        ctx.printError(set.error());
        return Refused;
    }
    for (const QString &line : set->notices)
        ctx.printError(line);
    const Status written = writeReportCardsPdf(*set, pdf);
    if (!written) {
        ctx.printError(written.error());
        return Refused;
    }
    return Done;
}

} // namespace

void addSlipCommands(Commands &list)
{
    // Every usage text here describes the command whose handler sits in this file; the handlers
    // themselves enforce the rules the text shows.
    list.append(Command{QStringLiteral("levels"),
                        QStringLiteral("levels --db D | levels --db D --set share:A=85,B=70,C=60,D|"
                                       "position:A=20,B=30,C=30,D --user U --password-file F"),
                        levelsCommand});
    list.append(
        Command{QStringLiteral("counting"),
                QStringLiteral("counting --db D | counting --db D --set 是|否 --user U --password-file F"),
                countingCommand});
    list.append(Command{QStringLiteral("slips"),
                        QStringLiteral("slips --db D --exam E [--class C] [--show scores,ranks,levels] "
                                       "[--per-page N] (--pdf FILE | --out FILE.xlsx)"),
                        slipsCommand});
    list.append(Command{
        QStringLiteral("report-cards"),
        QStringLiteral("report-cards --db D --class C [--student S] [--exam E] [--levels-only] --pdf FILE"),
        reportCardsCommand});
}

} // namespace marqivo::cli
