// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing and keeping the data: show, class-rank, delete, clear, backup.
#include "cli/pagetables.h"

#include "data/gridops.h"
#include "data/maintenance.h"
#include "data/scoreload.h"

namespace marqivo::cli {

namespace {

int show(Context &ctx) { return printPageTable(ctx, QStringLiteral("scores")); }

int classRank(Context &ctx)
{
    if (!ctx.has(QStringLiteral("exam")) || !ctx.has(QStringLiteral("class")) || !ctx.has(QStringLiteral("by")) ||
        ctx.has(QStringLiteral("student")))
        return ctx.usage();
    ScoreStore store;
    if (!ctx.openDatabase(store) || !ctx.checkAccount(store))
        return Refused;
    const Selection selection = ctx.selection();
    auto view = loadSelectionView(store, selection);
    if (!view) {
        ctx.printError(store.lastError());
        return Refused;
    }
    CellTable &table = view->scores.table;
    const int column = int(table.header().indexOf(ctx.option(QStringLiteral("by"))));
    if (column < 0) {
        ctx.printError(QStringLiteral("表头中没有“%1”这一列.").arg(ctx.option(QStringLiteral("by"))));
        return Refused;
    }
    // The header clicks of the window: the first sorts descending, the second ascending.
    SortState sort;
    bool descending = nextSortDescending(sort, column);
    if (ctx.has(QStringLiteral("ascending")))
        descending = nextSortDescending(sort, column);
    const ClassRankCheck check = checkClassRank(selection.exam, table.dataRowCount(), selection.level, column);
    if (check.stop) {
        if (!check.notice.text.isEmpty())
            ctx.printNotice(check.notice);
        return Refused;
    }
    const QList<int> order = sortedRowOrder(table, column, descending);
    CellTable sorted = table;
    QList<qint64> ids;
    for (int i = 0; i < order.size(); ++i) {
        sorted.rows[i + 1] = table.rows[order[i] + 1];
        ids.append(view->scores.ids[order[i]]);
    }
    const QList<int> ranks = classRanks(sorted, column);
    for (int i = 0; i < ranks.size(); ++i)
        sorted.setCell(i + 1, 5, QString::number(ranks[i]));
    const Notice refusal = checkSave(true, selection.exam, sorted.rowCount());
    if (!refusal.text.isEmpty()) {
        ctx.printNotice(refusal);
        return Refused;
    }
    const SaveOutcome outcome = saveGridRows(store, sorted, ids, view->scores.fields, int(view->subjectList.size()));
    ctx.printNotice(outcome.notice);
    if (!outcome.ok)
        return Refused;
    ctx.printTable(sorted);
    return Done;
}

int deleteScores(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store) || !ctx.checkAccount(store))
        return Refused;
    const Selection s = ctx.selection();
    bool ok = false;
    if (ctx.has(QStringLiteral("all-exams"))) {
        switch (s.level) {
        case NodeLevel::Grade:
            ok = store.clearAllScores();
            ctx.printNotice(Notice::timed(ok ? QStringLiteral("成绩信息清空成功.") : QStringLiteral("清空数据库失败.")));
            return ok ? Done : Refused;
        case NodeLevel::Class:
            ok = store.deleteClass(s.className);
            break;
        case NodeLevel::Student:
            ok = store.deleteStudent(s.className, s.student);
            break;
        }
    } else {
        if (s.exam.isEmpty()) {
            ctx.printNotice(Notice::timed(QStringLiteral("没有选择考试名称.")));
            return Refused;
        }
        switch (s.level) {
        case NodeLevel::Grade:
            ok = store.deleteExam(s.exam);
            break;
        case NodeLevel::Class:
            ok = store.deleteExamClass(s.exam, s.className);
            break;
        case NodeLevel::Student:
            ok = store.deleteExamStudent(s.exam, s.className, s.student);
            break;
        }
    }
    if (!ok) {
        ctx.printNotice(Notice::timed(QStringLiteral("删除失败.")));
        return Refused;
    }
    return Done;
}

int clear(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store) || !ctx.checkAccount(store))
        return Refused;
    const bool ok = store.clearAllScores();
    ctx.printNotice(Notice::timed(ok ? QStringLiteral("成绩信息清空成功.") : QStringLiteral("清空数据库失败.")));
    return ok ? Done : Refused;
}

int backup(Context &ctx)
{
    ScoreStore store;
    if (!ctx.openDatabase(store))
        return Refused;
    const BackupResult r = backupDatabase(store, ctx.programDirectory, ctx.db());
    if (r.ok)
        ctx.printLine(r.fileName);
    ctx.printNotice(r.notice);
    return r.ok ? Done : Refused;
}

} // namespace

void registerBrowseCommands()
{
    const QString selection = QStringLiteral("[--exam E] [--class C [--student S]]");
    registerCommand({QStringLiteral("show"), QStringLiteral("show --db D ") + selection, show});
    registerCommand({QStringLiteral("class-rank"),
                     QStringLiteral("class-rank --db D --exam E --class C --by HEADER [--ascending] --user U --password P"),
                     classRank});
    registerCommand({QStringLiteral("delete"), QStringLiteral("delete --db D ") + selection +
                                                   QStringLiteral(" [--all-exams] --user U --password P"),
                     deleteScores});
    registerCommand({QStringLiteral("clear"), QStringLiteral("clear --db D --user U --password P"), clear});
    registerCommand({QStringLiteral("backup"), QStringLiteral("backup --db D"), backup});
}

} // namespace marqivo::cli
