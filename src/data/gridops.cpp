// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/gridops.h"

#include "data/scorelayout.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>

namespace marqivo {

// Picks the sort direction for a header click. A new column always starts descending (true), and
// each further click on the same column flips it. For example, clicking column 6 three times gives
// descending, ascending, descending.
bool nextSortDescending(SortState &state, int column)
{
    if (column != state.column) {
        state.column = column;
        state.toggle = true;
        return true;
    }
    state.toggle = !state.toggle;
    return state.toggle;
}

// Default key: a numeric cell sorts by its number, and any other cell by textToNumber of its text.
QList<int> sortedRowOrder(const CellTable &table, int column, bool descending)
{
    return sortedRowOrder(table, column, descending,
                          [](const Cell &c) { return cellIsNumber(c) ? c.toDouble() : textToNumber(cellText(c)); });
}

QList<int> sortedRowOrder(const CellTable &table, int column, bool descending,
                          const std::function<double(const Cell &)> &key)
{
    // Data rows are 1..n in the table (cell(i + 1, ...)), but the returned order holds 0-based
    // data-row indexes.
    const int n = table.dataRowCount();
    // std::max keeps a negative row count from turning into a huge vector size.
    std::vector<double> keys(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = key(table.cell(i + 1, column));
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // std::stable_sort keeps rows whose keys differ by 1e-7 or less in their current order. So 90
    // and 90.00000001 count as a tie.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? keys[size_t(a)] - keys[size_t(b)] > 1e-7 : keys[size_t(b)] - keys[size_t(a)] > 1e-7;
    });
    return order;
}

// Compares each row's text in the column with the row above. An equal text repeats the previous
// rank, and any other text takes the row number. On rows already sorted by that column, texts 98,
// 95, 95, 90 give 1, 2, 2, 4. On unsorted rows, the ranks follow row position only.
QList<int> classRanks(const CellTable &table, int column)
{
    QList<int> ranks;
    const int n = table.dataRowCount();
    for (int i = 1; i <= n; ++i) {
        // Row 1 is compared with row 0, but ranks.isEmpty() forces its rank to be 1 whatever row 0
        // holds.
        if (table.text(i, column) != table.text(i - 1, column) || ranks.isEmpty())
            ranks.append(i);
        else
            ranks.append(ranks.last());
    }
    return ranks;
}

// Runs the checks in this order and returns the first refusal with stop set. At student level it
// stops with an empty notice, and only in the remaining case does ranking go ahead.
ClassRankCheck checkClassRank(const QString &exam, int dataRows, NodeLevel level, int headerColumn)
{
    const QString title = QStringLiteral("操作提示!");
    if (exam.isEmpty())
        return {true, Notice::timed(QStringLiteral("左边的考试内容尚未选择,没有需要计算的数据."), title, 2000)};
    if (dataRows <= 0)
        return {true, Notice::timed(QStringLiteral("表格无数据,请先导入成绩."), title, 1000)};
    if (level == NodeLevel::Grade)
        return {true, Notice::timed(QStringLiteral("当前树形框目录处于年级状态无法班级排名,请先点击相应班级."), title, 2000)};
    if (headerColumn < 5)
        return {true, Notice::timed(QStringLiteral("请先点击表头上需要按此排序的学科,再点击本按钮排序."), title, 2000)};
    if (level == NodeLevel::Student)
        return {true, {}};
    return {false, {}};
}

// An empty Notice means the save may go ahead. Any other result is the reason to refuse.
Notice checkSave(bool unsavedEdits, const QString &examSelectorText, int gridRows)
{
    if (!unsavedEdits)
        return Notice::timed(QStringLiteral("尚未无修改记录,不需要保存."));
    if (examSelectorText == QStringLiteral("请选择考试内容"))
        return Notice::timed(QStringLiteral("考试内容尚未选择,没有修改记录需要保存."));
    if (gridRows < 2)
        return Notice::timed(QStringLiteral("表格尚无数据,,没有修改记录需要保存."));
    return {};
}

// Works in three passes: converting every value, then checking new rows, then writing. The writes
// all happen in one transaction, and any failure returns with ok false.
SaveOutcome saveGridRows(ScoreStore &store, const CellTable &grid, const QList<qint64> &ids, const QList<Field> &fields,
                         int subjectCount, const std::function<void(int)> &progress)
{
    SaveOutcome out;
    const QString failTitle = QStringLiteral("操作提示!");
    // Columns written: the identity columns, 班名 and every subject's score and rank.
    const int last = std::min<int>(5 + 2 * subjectCount, int(fields.size()) - 1);
    QList<int> columns;
    for (int c = 0; c <= last && c < grid.columnCount; ++c)
        columns.append(c);

    // Every value is checked before anything is written.
    const int rows = grid.dataRowCount();
    QList<QVariantList> values(rows);
    for (int r = 1; r <= rows; ++r) {
        QVariantList &v = values[r - 1];
        for (int c : columns) {
            const Cell cell = grid.cell(r, c);
            const QString text = cellText(cell).trimmed();
            switch (fields[c].type) {
            case FieldType::Double:
            case FieldType::Long: {
                // A blank numeric cell is stored as NULL rather than 0.
                if (text.isEmpty()) {
                    v.append(QVariant());
                    break;
                }
                double number = 0;
                if (cellIsNumber(cell))
                    number = cell.toDouble();
                else if (!parseWholeNumber(text, &number)) {
                    out.notice = Notice::info(QStringLiteral("第%1行“%2”列的内容“%3”不是数字,请改正后再保存.")
                                                  .arg(r)
                                                  .arg(fields[c].name, text),
                                              failTitle);
                    return out;
                }
                // A Long column drops any fraction in the qlonglong cast, so 87.6 becomes 87.
                v.append(fields[c].type == FieldType::Long ? QVariant(qlonglong(number)) : QVariant(number));
                break;
            }
            default:
                v.append(cellText(cell));
                break;
            }
        }
    }

    // A row added in the grid becomes a record only with its exam, class and name filled in; one
    // left entirely empty is skipped.
    QList<bool> skip(rows, false);
    for (int r = 0; r < rows; ++r) {
        // ids.value(r) gives 0 past the end of the list, so rows without an id are treated as new.
        if (ids.value(r) > 0)
            continue;
        const bool empty = std::all_of(values[r].begin(), values[r].end(),
                                       [](const QVariant &v) { return v.isNull() || v.toString().isEmpty(); });
        if (empty) {
            skip[r] = true;
            continue;
        }
        // Columns 0, 1 and 4 must be non-blank on a new, non-empty row.
        if (grid.text(r + 1, 0).trimmed().isEmpty() || grid.text(r + 1, 1).trimmed().isEmpty() ||
            grid.text(r + 1, 4).trimmed().isEmpty()) {
            out.notice = Notice::info(QStringLiteral("新增的第%1行须填写成绩名称、班级和姓名后才能保存.").arg(r + 1), failTitle);
            return out;
        }
    }

    QStringList assignments, names, marks;
    for (int c : columns) {
        assignments.append(quoteIdentifier(fields[c].name) + QStringLiteral("=?"));
        names.append(quoteIdentifier(fields[c].name));
        marks.append(QStringLiteral("?"));
    }
    // The ID placeholder comes after all column placeholders, which is why the ID is bound at
    // index values[r].size().
    const QString updateSql = QStringLiteral("update gy_cj set %1 where ID=?").arg(assignments.join(QLatin1Char(',')));
    const QString insertSql = QStringLiteral("insert into gy_cj (%1) values (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));

    // Every early return below leaves the transaction uncommitted.
    Transaction tx(store);
    if (!tx.begun()) {
        out.notice = Notice::info(QStringLiteral("保存失败:") + tx.begun().error(), failTitle);
        return out;
    }
    QSqlQuery update(store.database()), insert(store.database());
    if (!update.prepare(updateSql) || !insert.prepare(insertSql)) {
        out.notice = Notice::info(QStringLiteral("保存失败:") + describeSqlError(update.lastError()) + describeSqlError(insert.lastError()), failTitle);
        return out;
    }
    // newIds is padded with 0 up to the row count, so each padded row goes through the insert.
    out.newIds = ids;
    out.newIds.resize(rows);
    for (int r = 0; r < rows; ++r) {
        const qint64 id = out.newIds[r];
        if (skip[r])
            continue;
        QSqlQuery &q = id > 0 ? update : insert;
        for (int i = 0; i < values[r].size(); ++i)
            q.bindValue(i, values[r][i]);
        if (id > 0)
            q.bindValue(int(values[r].size()), id);
        if (!q.exec()) {
            out.notice = Notice::info(QStringLiteral("保存第%1行时失败,没有保存任何修改:%2").arg(r + 1).arg(describeSqlError(q.lastError())),
                                      failTitle);
            return out;
        }
        if (id > 0) {
            // An update that matched no row is not counted in written.
            if (q.numRowsAffected() > 0)
                ++out.written;
        } else {
            out.newIds[r] = q.lastInsertId().toLongLong();
            ++out.written;
        }
        // Progress is reported with the 1-based grid row after each executed row. Skipped rows
        // report nothing.
        if (progress)
            progress(r + 1);
    }
    if (Status committed = tx.commit(); !committed) {
        out.notice = Notice::info(QStringLiteral("保存失败:") + committed.error(), failTitle);
        return out;
    }
    out.ok = true;
    out.notice = Notice::timed(QStringLiteral("修改数据成功,共%1条记录.").arg(out.written), QStringLiteral("数据修改成功!"));
    return out;
}

// Checks the selection first, then writes class ranks into the grid and saves every row. The grid
// keeps the new ranks even if the save fails; saved.ok tells whether they were stored.
ClassRankOutcome rankClassAndSave(ScoreStore &store, CellTable &grid, const QList<qint64> &ids,
                                  const QList<Field> &fields, int subjectCount, const Selection &selection,
                                  int column, const std::function<void(int row)> &progress)
{
    ClassRankOutcome out;
    const ClassRankCheck check = checkClassRank(selection.exam, grid.dataRowCount(), selection.level, column);
    // A student-level selection also stops here, with an empty refusal notice.
    if (check.stop) {
        out.refusal = check.notice;
        return out;
    }
    const QList<int> ranks = classRanks(grid, column);
    for (int i = 0; i < ranks.size(); ++i)
        grid.setCell(i + 1, layout::ClassRankAt, QString::number(ranks[i]));
    out.ranked = true;
    out.saved = saveGridRows(store, grid, ids, fields, subjectCount, progress);
    return out;
}

} // namespace marqivo
