// SPDX-License-Identifier: GPL-3.0-or-later
// export and print: a page's table written as "导出EXCEL" writes it, or its free-print report as
// a PDF file. The tables are those the window shows after the same command.
#include "cli/pagetables.h"

#include "output/exporter.h"
#include "output/freeprint.h"
#include "output/reportrenderer.h"

#include <QGuiApplication>

namespace marqivo::cli {

namespace {

struct TableKind
{
    QString name;
    QString pageCaption; // the main window's page that shows it
};

const QList<TableKind> tableKinds = {
    {QStringLiteral("scores"), QStringLiteral("成绩汇总窗口")},
    {QStringLiteral("three-rate"), QStringLiteral("三率统计窗口")},
    {QStringLiteral("averages"), QStringLiteral("平均分统计窗口")},
    {QStringLiteral("bands"), QStringLiteral("分数段饼形图表")},
    {QStringLiteral("extremes"), QStringLiteral("极值查询窗口")},
};

const TableKind *tableKind(const QString &name)
{
    for (const TableKind &k : tableKinds)
        if (k.name == name)
            return &k;
    return nullptr;
}

int exportCommand(Context &ctx)
{
    const TableKind *kind = tableKind(ctx.option(QStringLiteral("table")));
    const QString out = ctx.option(QStringLiteral("out"));
    if (!kind || out.isEmpty() || ctx.db().isEmpty())
        return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store))
        return Refused;
    const auto table = pageTable(ctx, store, kind->name);
    if (!table)
        return Refused;
    const ExportResult result = exportTable(*table, exportPath(out));
    ctx.printNotice(result.notice);
    return result.ok ? Done : Refused;
}

int printCommand(Context &ctx)
{
    const TableKind *kind = tableKind(ctx.option(QStringLiteral("table")));
    const QString pdf = ctx.option(QStringLiteral("pdf"));
    if (!kind || pdf.isEmpty() || ctx.db().isEmpty())
        return ctx.usage();
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        ctx.printError(QStringLiteral("无法生成PDF文件:没有可用的字体环境."));
        return Refused;
    }
    ScoreStore store;
    if (!ctx.openDatabase(store))
        return Refused;
    const auto table = pageTable(ctx, store, kind->name);
    if (!table)
        return Refused;

    PrintOptions options = loadPrintOptions(printSettingsPath(ctx.programDirectory));
    // Opened from the main window: the title is the exam and the page caption.
    options.title = reportTitle(ctx.option(QStringLiteral("exam")), kind->pageCaption);
    const QList<bool> chosen = restoreColumnChoice(options.fields, table->columnCount);
    QList<int> columns;
    for (int c = 0; c < chosen.size(); ++c)
        if (chosen[c])
            columns.append(c);
    const ReportBuild built = buildReport(*table, columns, options);
    if (!built.table) {
        ctx.printNotice(built.notice);
        return Refused;
    }
    QString error;
    if (!writeReportPdf(*built.table, pdf, &error)) {
        ctx.printError(QStringLiteral("无法写入PDF文件:%1").arg(error));
        return Refused;
    }
    return Done;
}

} // namespace

void registerOutputCommands()
{
    registerCommand({QStringLiteral("export"),
                     QStringLiteral("export --db D --table scores|three-rate|averages|bands|extremes "
                                    "[--exam E] [--class C [--student S]] --out FILE.xlsx|FILE.csv"),
                     exportCommand});
    registerCommand({QStringLiteral("print"),
                     QStringLiteral("print --db D --table scores|three-rate|averages|bands|extremes "
                                    "[--exam E] [--class C [--student S]] --pdf FILE.pdf"),
                     printCommand});
}

} // namespace marqivo::cli
