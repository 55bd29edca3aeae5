// SPDX-License-Identifier: GPL-3.0-or-later
#include "ops/gridops.h"

#include "data/absence.h"
#include "data/changes.h"
#include "data/fullmarks.h"
#include "data/gradesettings.h"
#include "data/importstore.h"
#include "data/rights.h"
#include "data/rowtotals.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>

namespace marqivo {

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

QList<int> sortedRowOrder(const CellTable &table, int column, bool descending)
{
    return sortedRowOrder(table, column, descending, [](const Cell &c) {
        return cellIsNumber(c) ? c.toDouble() : textToNumber(cellText(c));
    });
}

QList<int> sortedRowOrder(const CellTable &table, int column, bool descending,
                          const std::function<double(const Cell &)> &key)
{
    const int n = table.dataRowCount();
    std::vector<double> keys(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        keys[size_t(i)] = key(table.cell(i + 1, column));
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? keys[size_t(a)] - keys[size_t(b)] > 1e-7
                          : keys[size_t(b)] - keys[size_t(a)] > 1e-7;
    });
    return order;
}

QList<int> classRanks(const CellTable &table, int column)
{
    QList<int> ranks;
    const int n = table.dataRowCount();
    for (int i = 1; i <= n; ++i) {
        if (table.text(i, column) != table.text(i - 1, column) || ranks.isEmpty())
            ranks.append(i);
        else
            ranks.append(ranks.last());
    }
    return ranks;
}

ClassRankCheck checkClassRank(const QString &exam, int dataRows, NodeLevel level, int headerColumn)
{
    const QString title = QStringLiteral("操作提示!");
    if (exam.isEmpty())
        return {true,
                Notice::timed(QStringLiteral("左边的考试内容尚未选择,没有需要计算的数据."), title, 2000)};
    if (dataRows <= 0) return {true, Notice::timed(QStringLiteral("表格无数据,请先导入成绩."), title, 1000)};
    if (level == NodeLevel::Grade)
        return {true,
                Notice::timed(QStringLiteral("当前树形框目录处于年级状态无法班级排名,请先点击相应班级."),
                              title, 2000)};
    if (headerColumn < 5)
        return {true, Notice::timed(QStringLiteral("请先点击表头上需要按此排序的学科,再点击本按钮排序."),
                                    title, 2000)};
    if (level == NodeLevel::Student) return {true, {}};
    return {false, {}};
}

Notice checkSave(bool unsavedEdits, const QString &examSelectorText, int gridRows)
{
    if (!unsavedEdits) return Notice::timed(QStringLiteral("尚未无修改记录,不需要保存."));
    if (examSelectorText == QStringLiteral("请选择考试内容"))
        return Notice::timed(QStringLiteral("考试内容尚未选择,没有修改记录需要保存."));
    if (gridRows < 2) return Notice::timed(QStringLiteral("表格尚无数据,,没有修改记录需要保存."));
    return {};
}

bool storedValue(const Field &field, const Cell &cell, QVariant *value)
{
    const QString text = cellText(cell).trimmed();
    if (field.type != FieldType::Double && field.type != FieldType::Long) {
        *value = cellText(cell);
        return true;
    }
    // An absence is no score: the column stays empty, the rank column keeps the marker.
    if (text.isEmpty() || (field.type == FieldType::Double && absence::codeOf(text) > 0)) {
        *value = QVariant();
        return true;
    }
    double number = 0;
    if (cellIsNumber(cell))
        number = cell.toDouble();
    else if (!parseWholeNumber(text, &number))
        return false;
    *value = field.type == FieldType::Long ? QVariant(qlonglong(number)) : QVariant(number);
    return true;
}

PasteCheck checkPaste(const CellTable &grid, const QList<Field> &fields, int row, int column,
                      const QList<QStringList> &block)
{
    PasteCheck out;
    const QString title = QStringLiteral("操作提示!");
    if (block.isEmpty()) return out;
    if (row < 1 || row >= grid.rowCount() || column < 0 || column >= grid.columnCount) {
        out.refusal =
            Notice::timed(QStringLiteral("请先选中要粘贴到的第一个单元格(表头不能粘贴)."), title, 2000);
        return out;
    }
    for (int i = 0; i < block.size(); ++i) {
        const int r = row + i;
        if (r >= grid.rowCount()) {
            out.cut = true;
            break;
        }
        for (int j = 0; j < block[i].size(); ++j) {
            const int c = column + j;
            if (c >= grid.columnCount || c >= fields.size()) {
                out.cut = true;
                break;
            }
            QVariant value;
            if (!storedValue(fields[c], Cell(block[i][j]), &value)) {
                out.refusal = Notice::info(
                    QStringLiteral("第%1行“%2”列不能粘贴“%3”:成绩和名次只能是数字,没有粘贴任何内容.")
                        .arg(r)
                        .arg(fields[c].name, block[i][j].trimmed()),
                    title);
                return out;
            }
        }
    }
    return out;
}

namespace {

const QString saveFailTitle = QStringLiteral("操作提示!");

// One row's values to write; the notice of its first cell that is not a number otherwise.
Result<QVariantList> rowValues(const QList<Cell> &row, int gridRow, const QList<int> &columns,
                               const QList<Field> &fields)
{
    QVariantList values;
    values.reserve(columns.size());
    for (int c : columns) {
        const Cell cell = row.value(c);
        QVariant value;
        if (!storedValue(fields[c], cell, &value))
            return fail(QStringLiteral("第%1行“%2”列的内容“%3”不是数字,请改正后再保存.")
                            .arg(gridRow)
                            .arg(fields[c].name, cellText(cell).trimmed()));
        values.append(value);
    }
    // An absent student's rank cell shows nothing; its column keeps the marker's code.
    for (qsizetype i = 0; i + 1 < columns.size(); ++i) {
        const int c = columns[i];
        if (columns[i + 1] != c + 1 || fields[c].type != FieldType::Double ||
            fields[c + 1].type != FieldType::Long || !layout::isScoreArea(c))
            continue;
        if (const int code = absence::codeOf(cellText(row.value(c)).trimmed()))
            values[i + 1] = QVariant(absence::storedRank(code));
    }
    return values;
}

// Whether a row is skipped: a row added in the grid becomes a record only with its exam, class and
// name filled in; one left entirely empty is skipped. The notice of an incomplete new row otherwise.
Result<bool> skippedRow(const QList<Cell> &row, int gridRow, qint64 id, const QVariantList &values)
{
    if (id > 0) return false;
    if (std::all_of(values.begin(), values.end(),
                    [](const QVariant &v) { return v.isNull() || v.toString().isEmpty(); }))
        return true;
    const auto filled = [&](int column) { return !cellText(row.value(column)).trimmed().isEmpty(); };
    if (!filled(layout::ExamAt) || !filled(layout::ClassAt) || !filled(layout::NameAt))
        return fail(QStringLiteral("新增的第%1行须填写成绩名称、班级和姓名后才能保存.").arg(gridRow));
    return false;
}

// The cells of the records a save writes as they were before it, read a block of rows ahead of
// the writes (a large grade's save never holds them all).
class StoredRows
{
public:
    StoredRows(ScoreStore &store, QList<qint64> ids, const QList<Field> &fields)
        : m_store(store), m_ids(std::move(ids)), m_fields(fields)
    {
    }

    // Data row r (0-based) as stored; no cells for a new row.
    Result<QList<Cell>> row(int r)
    {
        if (m_ids.value(r) <= 0) return QList<Cell>();
        if (r / blockRows != m_block) {
            m_block = r / blockRows;
            QList<qint64> ids;
            m_at.clear();
            for (int i = m_block * blockRows; i < std::min<int>((m_block + 1) * blockRows, int(m_ids.size()));
                 ++i)
                if (m_ids[i] > 0) {
                    m_at.insert(i, int(ids.size()));
                    ids.append(m_ids[i]);
                }
            auto rows = m_store.loadRowsById(ids, m_fields);
            if (!rows) {
                m_block = -1;
                return rows.failure();
            }
            m_rows = std::move(*rows);
        }
        return m_rows.value(m_at.value(r, -1));
    }

private:
    static constexpr int blockRows = 256;
    ScoreStore &m_store;
    const QList<qint64> m_ids;
    const QList<Field> &m_fields;
    int m_block = -1;
    QHash<int, int> m_at; // data row -> its place in m_rows
    QList<QList<Cell>> m_rows;
};

bool sameValue(const QVariant &a, const QVariant &b, FieldType type)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (type == FieldType::Double) return a.toDouble() == b.toDouble();
    if (type == FieldType::Long) return a.toLongLong() == b.toLongLong();
    return a.toString() == b.toString();
}

bool isTotalColumn(const Field &f)
{
    return f.name == layout::totalColumn || f.name == layout::mainTotalColumn;
}

// How a row as written differs from the record before: a subject's score or absence (`scores`),
// only a rank or a total typed over (`ranks`: the row's totals and the exam's ranks are computed
// again, which puts them back), or its exam or class (`moved`).
struct RowChange
{
    bool scores = false;
    bool ranks = false;
    bool moved = false;
    bool any() const { return scores || ranks || moved; }
};

RowChange compareRow(const QList<Cell> &stored, const QVariantList &values, const QList<int> &columns,
                     const QList<Field> &fields)
{
    RowChange out;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        const Field &f = fields[c];
        if (c == layout::ExamAt || c == layout::ClassAt) {
            if (cellText(stored.value(c)) != values[i].toString()) out.moved = true;
            continue;
        }
        if (!layout::isScoreArea(c) || (f.type != FieldType::Double && f.type != FieldType::Long)) continue;
        QVariant before;
        if (!storedValue(f, stored.value(c), &before)) before = stored.value(c);
        bool differs = !sameValue(before, values[i], f.type);
        // Two empty scores differ by their absence: 缺考 and a blank are not the same.
        if (!differs && f.type == FieldType::Double && before.isNull() && i + 1 < columns.size() &&
            columns[i + 1] == c + 1 && fields[c + 1].type == FieldType::Long)
            differs = absence::codeOfRank(stored.value(c + 1)) != absence::codeOfRank(values[i + 1]);
        if (!differs) continue;
        if (f.type == FieldType::Double && !isTotalColumn(f))
            out.scores = true;
        else
            out.ranks = true;
    }
    return out;
}

// A record the save changed or made, for what follows in the same transaction.
struct ChangedRow
{
    qint64 id = 0;
    ExamClass where;       // its exam and class as written
    bool scores = false;   // its scores changed (or it is new, or it moved)
    Cell total, mainTotal; // its totals before the save (none for a new record)
};

// What the save changed, gathered as the rows are written.
struct SaveChanges
{
    QList<ChangedRow> rows;
    QList<ExamClass> left; // where moved records were before
    int totalAt = -1;      // grid columns of 总分 and 主总, or -1
    int mainTotalAt = -1;
};

// What a save needs to know of the grade besides the rows: its fields (ID included), how its
// totals are made and the classes marked stale now.
struct GradeFacts
{
    QList<Field> fields;
    RowTotalsLayout totals;
    QList<ExamClass> staleHeld;
};

Result<GradeFacts> gradeFacts(ScoreStore &store)
{
    GradeFacts facts;
    auto fields = store.fields();
    if (!fields) return fields.failure();
    facts.fields = std::move(*fields);
    const GradeSettings settings(store);
    const auto mains = gradeMainSubjects(settings, fullMarkKeysOf(facts.fields));
    if (!mains) return mains.failure();
    facts.totals = rowTotalsLayout(facts.fields, *mains);
    auto held = readStaleClassRanks(settings);
    if (!held) return held.failure();
    facts.staleHeld = std::move(*held);
    return facts;
}

template <typename T> void addOnce(QList<T> &list, const T &item)
{
    if (!list.contains(item)) list.append(item);
}

// After the rows are written, in their transaction: the totals of the changed records, the grade
// ranks of their exams, and the classes whose stored 班名 their changes leave stale (besides the
// class a class ranking just ranked). The settings change of the stale marks comes back in
// `marks`, to be put in place once the scores are committed.
Status settleChanges(ScoreStore &store, const GradeFacts &facts, SaveChanges &changes,
                     const std::optional<ExamClass> &ranked, SaveOutcome &out, QList<IniSectionValues> &marks)
{
    QList<qint64> ids;
    for (const ChangedRow &row : changes.rows)
        ids.append(row.id);
    const auto totals = storeRowTotals(store, facts.totals, ids);
    if (!totals) return totals.failure();
    QStringList exams;
    QList<ExamClass> classes;
    for (ChangedRow &row : changes.rows) {
        // A total that comes out other than it was stored changed as much as a score.
        if (const auto it = totals->constFind(row.id); it != totals->constEnd() && !row.scores)
            row.scores = (!facts.totals.total.isEmpty() && !totalHolds(row.total, it->total)) ||
                         (!facts.totals.mainTotal.isEmpty() && !totalHolds(row.mainTotal, it->mainTotal));
        addOnce(exams, row.where.exam);
        if (row.scores) addOnce(classes, row.where);
    }
    for (const ExamClass &c : changes.left) {
        addOnce(exams, c.exam);
        addOnce(classes, c);
    }
    for (const QString &exam : exams) {
        const auto ranked = rankStoredExam(store, facts.fields, exam);
        if (!ranked) return ranked.failure();
    }
    out.reranked = exams;
    for (const ExamClass &c : classes) {
        if (ranked && c == *ranked) continue;
        const auto holds = hasClassRanks(store, c);
        if (!holds.ok()) return holds.failure();
        if (*holds) out.staleClasses.append(c);
    }
    marks = staleClassRankChanges(facts.staleHeld, out.staleClasses,
                                  ranked ? QList<ExamClass>{*ranked} : QList<ExamClass>{});
    return {};
}

// Writes the rows in one transaction as they are read: existing records by ID, new rows as new
// records (their IDs go into `out.newIds`). Every row is checked; nothing is written when any
// fails. A cell that is not a number is named before an incomplete new row, wherever each is.
// Then settles what the changes imply (settleChanges) before the commit; the stale marks'
// settings change is prepared in `marks` and put in place by the caller after the commit.
void writeRows(ScoreStore &store, const TableRows &grid, const QList<int> &columns,
               const QList<Field> &fields, const GradeFacts &facts, const std::optional<ExamClass> &ranked,
               const std::function<void(int)> &progress, SaveOutcome &out,
               std::optional<PreparedSettingsWrite> &marks, QString &marksFailed)
{
    QStringList assignments, names, qmarks, writtenNames;
    for (int c : columns) {
        writtenNames.append(fields[c].name);
        assignments.append(quoteIdentifier(fields[c].name) + QStringLiteral("=?"));
        names.append(quoteIdentifier(fields[c].name));
        qmarks.append(QStringLiteral("?"));
    }
    const QString updateSql =
        QStringLiteral("update gy_cj set %1 where ID=?").arg(assignments.join(QLatin1Char(',')));
    const QString insertSql =
        store.returningId(QStringLiteral("insert into gy_cj (%1) values (%2)")
                              .arg(names.join(QLatin1Char(',')), qmarks.join(QLatin1Char(','))));

    Transaction tx(store);
    if (!tx.begun()) {
        out.notice = Notice::info(QStringLiteral("保存失败:") + tx.begun().error(), saveFailTitle);
        return;
    }
    // Records loaded with their version are written only while nobody else changed them.
    const bool versioned = store.hasRowVersions();
    QSqlQuery update(store.database()), insert(store.database()), checked(store.database());
    if (!update.prepare(updateSql) || !insert.prepare(insertSql) ||
        (versioned && !checked.prepare(store.versionedUpdate(writtenNames)))) {
        const QSqlError failed = update.lastError().type() != QSqlError::NoError   ? update.lastError()
                                 : insert.lastError().type() != QSqlError::NoError ? insert.lastError()
                                                                                   : checked.lastError();
        out.notice = Notice::info(QStringLiteral("保存失败:") + describeSqlError(failed), saveFailTitle);
        return;
    }
    SaveChanges changes;
    for (int c = layout::FirstSubjectAt; c < fields.size(); ++c) {
        if (fields[c].type != FieldType::Double) continue;
        if (fields[c].name == layout::totalColumn) changes.totalAt = c;
        if (fields[c].name == layout::mainTotalColumn) changes.mainTotalAt = c;
    }
    const auto valueAt = [&columns](const QVariantList &values, int column) {
        const qsizetype i = columns.indexOf(column);
        return i < 0 ? QString() : values.value(i).toString();
    };
    StoredRows before(store, out.newIds, fields);
    // After an incomplete new row the rest is only checked: a cell that is not a number still
    // comes first.
    QString incomplete;
    // The versions the records take, known to this connection only once they are committed.
    QList<std::pair<qint64, qint64>> written;
    for (int r = 0; r < int(out.newIds.size()); ++r) {
        const auto row = grid.row(r + 1);
        if (!row) {
            out.notice = Notice::info(QStringLiteral("保存失败:") + row.error(), saveFailTitle);
            return;
        }
        const auto values = rowValues(*row, r + 1, columns, fields);
        if (!values) {
            out.notice = Notice::info(values.error(), saveFailTitle);
            return;
        }
        const qint64 id = out.newIds[r];
        const auto skip = skippedRow(*row, r + 1, id, *values);
        if (!skip.ok() && incomplete.isEmpty()) incomplete = skip.error();
        if (!incomplete.isEmpty() || *skip) continue;
        const auto stored = before.row(r);
        if (!stored) {
            out.notice = Notice::info(QStringLiteral("保存失败:") + stored.error(), saveFailTitle);
            return;
        }
        const std::optional<qint64> version = versioned && id > 0 ? store.rowVersion(id) : std::nullopt;
        QSqlQuery &q = version ? checked : id > 0 ? update : insert;
        for (int i = 0; i < values->size(); ++i)
            q.bindValue(i, values->at(i));
        if (id > 0) q.bindValue(int(values->size()), id);
        if (version) {
            q.bindValue(int(values->size()) + 1, *version);
            for (int i = 0; i < values->size(); ++i)
                q.bindValue(int(values->size()) + 2 + i, values->at(i));
        }
        if (!q.exec()) {
            out.notice = Notice::info(QStringLiteral("保存第%1行时失败,没有保存任何修改:%2")
                                          .arg(r + 1)
                                          .arg(describeSqlError(q.lastError())),
                                      saveFailTitle);
            return;
        }
        bool wrote = false;
        if (version) {
            // No row back: the record was left as it was (nothing in it differs), or another
            // teacher saved or deleted it since it was loaded.
            if (!q.next()) {
                const auto holds = store.versionHolds(id);
                if (!holds.ok()) {
                    out.notice = Notice::info(
                        QStringLiteral("保存第%1行时失败,没有保存任何修改:%2").arg(r + 1).arg(holds.error()),
                        saveFailTitle);
                    return;
                }
                if (*holds) {
                    ++out.written;
                    continue;
                }
                out.conflicts.append(QStringLiteral("%1(%2 %3)")
                                         .arg(cellText(row->value(layout::NameAt)),
                                              cellText(row->value(layout::ClassAt)),
                                              cellText(row->value(layout::ExamAt))));
                continue;
            }
            written.append({id, q.value(0).toLongLong()});
            ++out.written;
            wrote = true;
        } else if (id > 0) {
            wrote = q.numRowsAffected() > 0;
            if (wrote) ++out.written;
        } else {
            const auto newId = store.insertedId(q);
            if (!newId) {
                out.notice = Notice::info(
                    QStringLiteral("保存第%1行时失败,没有保存任何修改:%2").arg(r + 1).arg(newId.error()),
                    saveFailTitle);
                return;
            }
            out.newIds[r] = *newId;
            ++out.written;
            wrote = true;
        }
        if (wrote) {
            const ExamClass where{valueAt(*values, layout::ExamAt), valueAt(*values, layout::ClassAt)};
            const RowChange change =
                id > 0 ? compareRow(*stored, *values, columns, fields) : RowChange{true, false, false};
            if (change.any()) {
                changes.rows.append({out.newIds[r], where, change.scores || change.moved,
                                     id > 0 ? stored->value(changes.totalAt) : Cell(),
                                     id > 0 ? stored->value(changes.mainTotalAt) : Cell()});
                if (change.moved)
                    addOnce(changes.left, ExamClass{cellText(stored->value(layout::ExamAt)),
                                                    cellText(stored->value(layout::ClassAt))});
            }
        }
        if (progress) progress(r + 1);
    }
    if (!incomplete.isEmpty()) {
        out.notice = Notice::info(incomplete, saveFailTitle);
        return;
    }
    QList<IniSectionValues> markChanges;
    if (Status settled = settleChanges(store, facts, changes, ranked, out, markChanges); !settled) {
        out.notice = Notice::info(QStringLiteral("保存失败:") + settled.error(), saveFailTitle);
        out.reranked.clear();
        out.staleClasses.clear();
        return;
    }
    // The marks are kept beside the scores (a file grade's settings live in Lssj.ini): prepared
    // now, put in place once the scores are committed. A mark that cannot be kept does not undo
    // the save; the user is told.
    if (!markChanges.isEmpty()) {
        auto prepared = GradeSettings(store).prepare(markChanges);
        if (prepared)
            marks.emplace(std::move(*prepared));
        else
            marksFailed = prepared.error();
    }
    if (Status committed = tx.commit(); !committed) {
        out.notice = Notice::info(QStringLiteral("保存失败:") + committed.error(), saveFailTitle);
        out.reranked.clear();
        out.staleClasses.clear();
        marks.reset();
        return;
    }
    for (const auto &[id, version] : written)
        store.rememberRowVersion(id, version);
    out.ok = true;
}

SaveOutcome saveRows(UserRole role, ScoreStore &store, const TableRows &grid, const QList<qint64> &ids,
                     const QList<Field> &fields, int subjectCount, const std::function<void(int)> &progress,
                     Changes *changes, const Selection &where, const std::optional<ExamClass> &ranked)
{
    SaveOutcome out;
    if (!mayChangeGrade(role)) {
        out.notice = guestRefusal();
        return out;
    }
    // Columns written: the identity columns, 班名 and every subject's score and rank.
    const int last = std::min<int>(layout::rankAt(subjectCount - 1), int(fields.size()) - 1);
    QList<int> columns;
    for (int c = 0; c <= last && c < grid.columnCount; ++c)
        columns.append(c);

    out.newIds = ids;
    out.newIds.resize(std::max(grid.rowCount - 1, 0));
    const auto facts = gradeFacts(store);
    if (!facts) {
        out.notice = Notice::info(QStringLiteral("保存失败:") + facts.error(), saveFailTitle);
        out.newIds = ids;
        return out;
    }
    std::optional<PreparedSettingsWrite> marks;
    QString marksFailed;
    writeRows(store, grid, columns, fields, *facts, ranked, progress, out, marks, marksFailed);
    if (!out.ok) {
        out.newIds = ids;
        return out;
    }
    if (marks) {
        if (Status kept = marks->commit(); !kept) marksFailed = kept.error();
    }
    if (!out.conflicts.isEmpty())
        out.notice = Notice::info(
            QStringLiteral("修改数据成功,共%1条记录.").arg(out.written) + QLatin1Char('\n') +
                QStringLiteral("以下%1条记录已被其他用户修改或删除,没有保存:%2.请按F5刷新后再修改.")
                    .arg(out.conflicts.size())
                    .arg(out.conflicts.join(QStringLiteral("、"))),
            QStringLiteral("操作提示!"));
    else
        out.notice = Notice::timed(QStringLiteral("修改数据成功,共%1条记录.").arg(out.written),
                                   QStringLiteral("数据修改成功!"));
    QString stale = out.staleClasses.isEmpty() ? QString() : staletexts::classRanksStale;
    if (!marksFailed.isEmpty())
        stale += (stale.isEmpty() ? QString() : QStringLiteral("\n")) + staletexts::notKept.arg(marksFailed);
    if (!stale.isEmpty()) out.staleNotice = Notice::info(stale, saveFailTitle);
    Changes::scores(changes, where);
    for (const QString &exam : out.reranked)
        if (Selection::grade(exam) != where) Changes::scores(changes, Selection::grade(exam));
    return out;
}

} // namespace

SaveOutcome saveGridRows(UserRole role, ScoreStore &store, const CellTable &grid, const QList<qint64> &ids,
                         const QList<Field> &fields, int subjectCount,
                         const std::function<void(int)> &progress, Changes *changes, const Selection &where)
{
    return saveRows(role, store, TableRows::of(grid), ids, fields, subjectCount, progress, changes, where,
                    std::nullopt);
}

SaveOutcome saveGridRows(UserRole role, ScoreStore &store, const TableRows &grid, const QList<qint64> &ids,
                         const QList<Field> &fields, int subjectCount,
                         const std::function<void(int)> &progress, Changes *changes, const Selection &where)
{
    return saveRows(role, store, grid, ids, fields, subjectCount, progress, changes, where, std::nullopt);
}

ClassRankOutcome rankClassAndSave(UserRole role, ScoreStore &store, CellTable &grid, const QList<qint64> &ids,
                                  const QList<Field> &fields, int subjectCount, const Selection &selection,
                                  int column, const std::function<void(int row)> &progress, Changes *changes)
{
    ClassRankOutcome out;
    if (!mayChangeGrade(role)) {
        out.refusal = guestRefusal();
        return out;
    }
    const ClassRankCheck check = checkClassRank(selection.exam, grid.dataRowCount(), selection.level, column);
    if (check.stop) {
        out.refusal = check.notice;
        return out;
    }
    const QList<int> ranks = classRanks(grid, column);
    for (int i = 0; i < ranks.size(); ++i)
        grid.setCell(i + 1, layout::ClassRankAt, QString::number(ranks[i]));
    out.ranked = true;
    out.saved = saveRows(role, store, TableRows::of(grid), ids, fields, subjectCount, progress, changes,
                         selection, ExamClass{selection.exam, selection.className});
    return out;
}

Result<SavedClassRank> rankSavedClass(UserRole role, ScoreStore &store, const Selection &selection,
                                      const QString &heading, bool ascending)
{
    auto view = loadSelectionView(store, selection);
    if (!view) return view.failure();
    const CellTable &table = view->scores.table;
    const int column = int(table.header().indexOf(heading));
    if (column < 0) return fail(QStringLiteral("表头中没有“%1”这一列.").arg(heading));
    SortState sort;
    bool descending = nextSortDescending(sort, column);
    if (ascending) descending = nextSortDescending(sort, column);
    const QList<int> order = sortedRowOrder(table, column, descending);
    SavedClassRank out;
    out.table = table;
    QList<qint64> ids;
    for (int i = 0; i < order.size(); ++i) {
        out.table.rows[i + 1] = table.rows[order[i] + 1];
        ids.append(view->scores.ids[order[i]]);
    }
    out.outcome = rankClassAndSave(role, store, out.table, ids, view->scores.fields,
                                   int(view->subjectList.size()), selection, column);
    return out;
}

Result<QString> classRankNote(ScoreStore &store, const Selection &shown)
{
    const auto held = readStaleClassRanks(GradeSettings(store));
    if (!held) return held.failure();
    QStringList named;
    for (const ExamClass &c : *held) {
        if (!shown.exam.isEmpty() && c.exam != shown.exam) continue;
        if (shown.level != NodeLevel::Grade && c.className != shown.className) continue;
        const auto holds = hasClassRanks(store, c);
        if (!holds.ok()) return holds.failure();
        if (*holds) named << c.exam + QLatin1Char(' ') + c.className;
    }
    if (named.isEmpty()) return QString();
    return staletexts::classRanksStale + QLatin1Char('(') + named.join(QStringLiteral("、")) +
           QLatin1Char(')');
}

} // namespace marqivo
