// SPDX-License-Identifier: GPL-3.0-or-later
// export and print: a page's table written as "导出EXCEL" writes it, or its free-print report as
// a PDF file. The tables are those the window shows after the same command.
#include "cli/cli.h"

#include "data/config.h"
#include "data/navigation.h"
#include "data/scoreload.h"
#include "output/exporter.h"
#include "output/freeprint.h"
#include "output/reportrenderer.h"
#include "stats/averages.h"
#include "stats/extremes.h"
#include "stats/scorebands.h"
#include "stats/threerate.h"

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

struct Lists
{
    NavigationLists navigation;
    QStringList subjectList;
};

std::optional<Lists> gradeLists(Context &ctx, ScoreStore &store)
{
    auto navigation = buildNavigationLists(store);
    const auto columns = navigation ? gridColumns(store) : std::nullopt;
    if (!navigation || !columns) {
        ctx.printNotice(readFailure(store.lastError()));
        return std::nullopt;
    }
    return Lists{std::move(*navigation), columns->subjectList};
}

// The table of the page after the same command; nullopt (the reason printed) when the command
// stops before a table.
std::optional<CellTable> pageTable(Context &ctx, ScoreStore &store, const QString &kind)
{
    const Selection selection = ctx.selection();
    if (kind == QLatin1String("scores")) {
        const bool selected = ctx.has(QStringLiteral("exam")) || ctx.has(QStringLiteral("class"));
        const auto view = selected ? loadSelectionView(store, selection) : loadFullView(store);
        if (!view) {
            ctx.printNotice(readFailure(store.lastError()));
            return std::nullopt;
        }
        return view->scores.table;
    }
    const auto lists = gradeLists(ctx, store);
    if (!lists)
        return std::nullopt;
    const bool haveClasses = !lists->navigation.classList.isEmpty();
    auto finish = [&](const Notices &notices, bool done, const CellTable &table) -> std::optional<CellTable> {
        ctx.printNotices(notices);
        if (!done)
            return std::nullopt;
        return table;
    };
    if (kind == QLatin1String("three-rate")) {
        ThreeRateInput in;
        in.classList = lists->navigation.classList;
        in.classSizes = lists->navigation.classSizes;
        in.subjectList = lists->subjectList;
        in.examCount = int(lists->navigation.examList.size());
        in.exam = selection.exam;
        in.fullMarks = loadFullMarkTableTruncated(ctx.programDirectory, ctx.db(), int(in.subjectList.size()));
        const ThreeRateOutcome out = runThreeRates(store, in);
        return finish(out.notices, out.done, out.table);
    }
    if (kind == QLatin1String("averages")) {
        AverageInput in;
        in.subjectList = lists->subjectList;
        in.exam = selection.exam;
        in.classList = lists->navigation.classList;
        in.classSizes = lists->navigation.classSizes;
        const AverageOutcome out = runAverages(store, in);
        return finish(out.notices, out.done, out.table);
    }
    if (kind == QLatin1String("bands")) {
        BandSelection node;
        node.exam = selection.exam;
        switch (selection.level) {
        case NodeLevel::Grade:
            node.itemText = statstexts::gradeRoot;
            break;
        case NodeLevel::Class:
            node.itemText = selection.className;
            node.parentText = statstexts::gradeRoot;
            break;
        case NodeLevel::Student:
            node.itemText = selection.student;
            node.parentText = selection.className;
            break;
        }
        CellTable rows;
        if (haveClasses && !(selection.level != NodeLevel::Student && selection.exam.isEmpty())) {
            const auto view = loadSelectionView(store, selection);
            if (!view) {
                ctx.printNotice(readFailure(store.lastError()));
                return std::nullopt;
            }
            rows = view->scores.table;
        }
        const QList<double> fullMarks =
            loadFullMarkTable(ctx.programDirectory, ctx.db(), int(lists->subjectList.size()));
        const ScoreBandOutcome out = runScoreBands(haveClasses, node, rows, lists->subjectList, fullMarks);
        return finish(out.notices, out.done, out.done ? scoreBandTable(out.report) : CellTable());
    }
    ExtremeInput in;
    in.level = selection.level;
    in.className = selection.className;
    in.student = selection.student;
    in.exam = selection.exam;
    in.examCount = int(lists->navigation.examList.size());
    in.subjectList = lists->subjectList;
    const ExtremeOutcome out = runExtremes(store, haveClasses, in);
    return finish(out.notices, out.done, out.table);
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
