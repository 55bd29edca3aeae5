// SPDX-License-Identifier: GPL-3.0-or-later
// export and print: a page's table written as "导出EXCEL" writes it, or its free-print report as
// a PDF file. The tables are those the window shows after the same command; the file and the
// report come from the same core calls the window makes.
#include "cli/pagetables.h"

#include "cli/commandtable.h"

#include "output/exporter.h"
#include "output/freeprint.h"
#include "output/reportrenderer.h"
#include "stats/statsoutcome.h"

#include <QGuiApplication>

namespace marqivo::cli {

namespace {

struct TableKind
{
    QString name;
    Page page;
};

const QList<TableKind> tableKinds = {
    {QStringLiteral("scores"), Page::Scores},     {QStringLiteral("three-rate"), Page::ThreeRate},
    {QStringLiteral("averages"), Page::Averages}, {QStringLiteral("bands"), Page::Bands},
    {QStringLiteral("extremes"), Page::Extremes},
};

// The table named by --table: a page's, or a view of "学情分析" with its command's options.
struct NamedTable
{
    std::optional<Page> page;
    std::optional<AnalysisView> view;
    bool known() const { return page || view; }
};

NamedTable tableNamed(const QString &name)
{
    for (const TableKind &k : tableKinds)
        if (k.name == name) return {k.page, std::nullopt};
    return {std::nullopt, analysisViewNamed(name)};
}

// An option given for another table than the one named: export and print take the options of
// the table's own command (show for scores), and their own.
QString foreignOption(const Context &ctx, const QString &tableName)
{
    const CommandRow *own =
        commandRow(tableName == QLatin1String("scores") ? QStringLiteral("show") : tableName);
    const CommandRow *self = commandRow(ctx.command);
    if (!own || !self) return {};
    const QList<OptionRow> taken = optionsOf(*own);
    for (const OptionRow &o : self->options) {
        if (!ctx.options.contains(o.name) || findOption(taken, o.name)) continue;
        if (o.name == QLatin1String("table") || o.name == QLatin1String("out") ||
            o.name == QLatin1String("pdf"))
            continue;
        return clitexts::foreignOption.arg(tableName, QStringLiteral("--") + o.name);
    }
    return {};
}

std::optional<PageRows> namedTable(Context &ctx, ScoreStore &store, const NamedTable &named)
{
    if (named.view) {
        auto table = analysisTable(ctx, store, *named.view);
        if (!table) return std::nullopt;
        return PageRows(std::move(*table));
    }
    return pageRows(ctx, store, *named.page);
}

int exportCommand(Context &ctx)
{
    const NamedTable named = tableNamed(ctx.option(QStringLiteral("table")));
    const QString out = ctx.option(QStringLiteral("out"));
    if (!named.known())
        return ctx.usageError(clitexts::unknownTable.arg(ctx.option(QStringLiteral("table"))));
    if (const QString foreign = foreignOption(ctx, ctx.option(QStringLiteral("table"))); !foreign.isEmpty())
        return ctx.usageError(foreign);
    // The file's ending says what is written; a name with any other ending is a mistake, never
    // quietly a workbook under another name.
    if (!out.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) &&
        !out.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return ctx.usageError(clitexts::badExportName.arg(out));
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    auto table = namedTable(ctx, store, named);
    if (!table) return Refused;
    // The rows are written as they are read: the score grid of a large grade is never held.
    const ExportResult result = exportPage(table->rows(), {out, {}});
    ctx.printNotice(result.notice);
    return result.ok ? Done : Refused;
}

int printCommand(Context &ctx)
{
    const NamedTable named = tableNamed(ctx.option(QStringLiteral("table")));
    const QString pdf = ctx.option(QStringLiteral("pdf"));
    if (!named.known())
        return ctx.usageError(clitexts::unknownTable.arg(ctx.option(QStringLiteral("table"))));
    if (const QString foreign = foreignOption(ctx, ctx.option(QStringLiteral("table"))); !foreign.isEmpty())
        return ctx.usageError(foreign);
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        ctx.printError(QStringLiteral("无法生成PDF文件:没有可用的字体环境."));
        return Refused;
    }
    ScoreStore store;
    if (!ctx.openDatabase(store)) return Refused;
    auto page = namedTable(ctx, store, named);
    if (!page) return Refused;
    // The report reads the rows as it is laid out and painted: the score grid of a large grade is
    // never held; a row that cannot be read stops the build or the PDF with its reason.
    const TableRows rows = page->rows();
    // Opened from the main window: the title is the exam and the page caption.
    const ReportBuild built =
        named.view
            ? pageReport(rows, printSettingsPath(ctx.programDirectory),
                         analysisTitleSubject(*named.view, analysisSelection(ctx, *named.view),
                                              analysisOptions(ctx, *named.view).value_or(AnalysisOptions{})),
                         analysisViewCaption(*named.view))
            : pageReport(rows, printSettingsPath(ctx.programDirectory), ctx.option(QStringLiteral("exam")),
                         pageCaption(*named.page));
    if (!built.table) {
        ctx.printNotice(built.notice);
        return Refused;
    }
    if (const Status written = writeReportPdf(*built.table, pdf); !written) {
        ctx.printError(QStringLiteral("无法写入PDF文件:%1").arg(written.error()));
        return Refused;
    }
    return Done;
}

} // namespace

void addOutputCommands(Commands &list)
{
    list.append(Command{QStringLiteral("export"),
                        QStringLiteral("export --db D --table scores|three-rate|averages|bands|extremes|"
                                       "quality|zscores|progress|borderline|rank-bands "
                                       "[--exam E] [--class C [--student S]] [分析的选项,与 quality "
                                       "等命令相同] --out FILE.xlsx|FILE.csv"),
                        exportCommand});
    list.append(
        Command{QStringLiteral("print"),
                QStringLiteral(
                    "print --db D --table scores|three-rate|averages|bands|extremes|"
                    "quality|zscores|progress|borderline|rank-bands "
                    "[--exam E] [--class C [--student S]] [分析的选项,与 quality 等命令相同] --pdf FILE.pdf"),
                printCommand});
}

} // namespace marqivo::cli
