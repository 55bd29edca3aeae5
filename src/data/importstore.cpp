// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/importstore.h"

#include "data/scorelayout.h"
#include "data/scorestore.h"

#include <QHash>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace marqivo {

namespace sql {
const QString storedKeys = QStringLiteral("select 考号, 姓名 from gy_cj where 成绩名称=?");
const QString insertRow =
    QStringLiteral("insert into gy_cj (成绩名称,班级,学号,考号,姓名%1) values (?,?,?,?,?%2)");
const QString cacheSize = QStringLiteral("PRAGMA cache_size");
const QString setCacheSize = QStringLiteral("PRAGMA cache_size = %1");
const QString classesInOrder = QStringLiteral("select 班级 from gy_cj group by 班级 order by min(ID)");
} // namespace sql

namespace {

const QString warningTitle = QStringLiteral("操作提示");

QString keyOf(const QString &candidate, const QString &name)
{
    return candidate + QChar(0x1f) + name;
}

// Text for a Text column: never NULL, so that stored rows read back as the empty text.
QVariant textValue(const QString &s)
{
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

class Statement
{
public:
    Statement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool valid() const { return m_stmt != nullptr; }
    void text(int i, const QString &s)
    {
        sqlite3_bind_text16(
            m_stmt, i, s.isNull() ? static_cast<const void *>(u"") : static_cast<const void *>(s.utf16()),
            int(s.size() * 2), SQLITE_STATIC);
    }
    void real(int i, double v) { sqlite3_bind_double(m_stmt, i, v); }
    void integer(int i, qint64 v) { sqlite3_bind_int64(m_stmt, i, v); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// 班名, then each ranked column with its rank column.
QStringList addedColumnNames(const RankedImport &rows)
{
    QStringList names{layout::classRankColumn};
    for (const QString &name : rows.rankedNames)
        names << name << layout::rankColumnName(name);
    return names;
}

// Every column name comes from a workbook header: checked, unique, and quoted when used.
Status checkColumnNames(const QStringList &names)
{
    QSet<QString> seen;
    for (const QString &base : layout::baseColumns())
        seen.insert(base.toLower());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QString why;
        const QString &name = names[i];
        if (i > 0 && !isValidColumnName(name, &why)) return fail(QStringLiteral("%1: %2").arg(why, name));
        if (seen.contains(name.toLower())) return fail(QStringLiteral("列名\"%1\"重复").arg(name));
        seen.insert(name.toLower());
    }
    return {};
}

// A large import touches the table and both its indexes all over: with the default page cache
// SQLite would write pages out and read them back many times inside the transaction. The cache
// grows for the store (at most 32 MB) and goes back afterwards.
class LargerPageCache
{
public:
    explicit LargerPageCache(ScoreStore &store) : m_store(store)
    {
        QSqlQuery q(store.database());
        if (q.exec(sql::cacheSize) && q.next()) m_before = q.value(0);
        (void)store.exec(sql::setCacheSize.arg(-32768));
    }
    ~LargerPageCache()
    {
        if (m_before.isValid()) (void)m_store.exec(sql::setCacheSize.arg(m_before.toLongLong()));
    }

private:
    ScoreStore &m_store;
    QVariant m_before;
};

// The first import into a grade lays down 班名 and a Double value and a Long rank column per
// ranked column; the table's fields afterwards.
Result<QList<Field>> fieldsForImport(ScoreStore &store, const QStringList &columnNames)
{
    auto fields = store.fields();
    if (!fields || fields->size() != layout::baseFieldCount) return fields;
    Status s = store.addColumn(columnNames[0], FieldType::Text);
    for (qsizetype i = 1; s && i + 1 < columnNames.size(); i += 2) {
        s = store.addColumn(columnNames[i], FieldType::Double);
        if (s) s = store.addColumn(columnNames[i + 1], FieldType::Long);
    }
    if (!s) return s.failure();
    return store.fields();
}

// Where the rows go: the Double column of each ranked column's name and the Long column laid
// down right after it. A ranked column the table lacks is left out with a warning.
struct InsertPlan
{
    struct Target
    {
        int k;
        bool withRank;
    };
    QString columns; // after 姓名, each with a leading comma
    QString marks;
    bool hasClassRank = false;
    QList<Target> targets;
    Notices warnings;
};

InsertPlan planInsert(const QList<Field> &fields, const RankedImport &rows, bool warnSubjects)
{
    InsertPlan plan;
    QHash<QString, int> position;
    for (int i = 0; i < fields.size(); ++i)
        position.insert(fields[i].name.toLower(), i);
    auto add = [&plan](const QString &name) {
        plan.columns += QLatin1Char(',') + quoteIdentifier(name);
        plan.marks += QStringLiteral(",?");
    };
    plan.hasClassRank = position.contains(layout::classRankColumn);
    if (plan.hasClassRank) add(layout::classRankColumn);
    const int firstScore = layout::fieldOf(layout::FirstSubjectAt);
    QStringList tableRanked;
    for (int i = firstScore; i < fields.size(); ++i) {
        if (fields[i].type == FieldType::Double) tableRanked.append(fields[i].name);
    }
    for (int k = 0; k < rows.rankedCount(); ++k) {
        const auto it = position.constFind(rows.rankedNames[k].toLower());
        if (it == position.constEnd() || fields[*it].type != FieldType::Double || *it < firstScore) {
            plan.warnings.append(
                Notice::info(storetexts::subjectMissing.arg(rows.rankedNames[k]), warningTitle));
            continue;
        }
        const int rankAt = *it + 1;
        const bool withRank = rankAt < fields.size() && fields[rankAt].type == FieldType::Long;
        add(fields[*it].name);
        if (withRank) add(fields[rankAt].name);
        plan.targets.append({k, withRank});
    }
    if (warnSubjects && tableRanked != rows.rankedNames)
        plan.warnings.prepend(Notice::info(storetexts::subjectsDiffer, warningTitle));
    return plan;
}

// Duplicates: per exam of the import, the (考号, 姓名) keys already stored.
using StoredKeys = QHash<QString, QSet<QString>>;

Result<StoredKeys> storedKeys(ScoreStore &store, const RankedImport &rows)
{
    StoredKeys keys;
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql::storedKeys)) return fail(describeSqlError(q.lastError()));
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        const QString &exam = rows.identifier(r, 0);
        if (keys.contains(exam)) continue;
        QSet<QString> &set = keys[exam];
        if (keys.size() == 1) set.reserve(rows.rowCount); // most imports hold one exam
        q.bindValue(0, textValue(exam));
        if (!q.exec()) return fail(describeSqlError(q.lastError()));
        while (q.next())
            set.insert(keyOf(q.value(0).toString(), q.value(1).toString()));
    }
    return keys;
}

// Appends rows through the connection's own handle, several rows to a statement (less work per
// row for SQLite) and the last partial group one by one.
class RowWriter
{
public:
    RowWriter(sqlite3 *handle, const RankedImport &rows, const InsertPlan &plan)
        : m_handle(handle), m_rows(rows), m_plan(plan)
    {
        const QString insert = sql::insertRow.arg(plan.columns, plan.marks);
        m_single.emplace(handle, insert);
        const int perRow = int(plan.marks.count(QLatin1Char('?'))) + layout::identityCount;
        m_batchRows = std::clamp(30000 / perRow, 1, 64);
        if (m_batchRows > 1 && rows.rowCount >= m_batchRows) {
            const QString group = QStringLiteral(",(?,?,?,?,?%1)").arg(plan.marks);
            m_batch.emplace(handle, insert + group.repeated(m_batchRows - 1));
            if (!m_batch->valid()) m_batch.reset();
        }
        m_pending.reserve(size_t(m_batchRows));
    }

    Status prepared() const { return m_single->valid() ? Status() : failure(); }
    qsizetype written() const { return m_written; }

    Status add(qsizetype r)
    {
        m_pending.push_back(r);
        return qsizetype(m_pending.size()) == m_batchRows ? flush() : Status();
    }

    Status flush()
    {
        bool ok = true;
        if (m_batch && qsizetype(m_pending.size()) == m_batchRows) {
            int i = 1;
            for (qsizetype r : m_pending)
                i = bind(*m_batch, i, r);
            ok = m_batch->step();
        } else {
            for (qsizetype r : m_pending) {
                bind(*m_single, 1, r);
                if (!(ok = m_single->step())) break;
            }
        }
        if (!ok) return failure();
        m_written += qsizetype(m_pending.size());
        m_pending.clear();
        return {};
    }

private:
    Failure failure() const
    {
        return fail(describeSqliteError(sqlite3_extended_errcode(m_handle), QString::fromUtf8(sqlite3_errmsg(m_handle))));
    }

    // Binds row r from parameter i on; the next free parameter.
    int bind(Statement &st, int i, qsizetype r)
    {
        for (int c = 0; c < layout::identityCount; ++c)
            st.text(i++, m_rows.identifier(r, c));
        if (m_plan.hasClassRank) st.text(i++, QString());
        for (const InsertPlan::Target &t : m_plan.targets) {
            st.real(i++, m_rows.value(r, t.k));
            if (t.withRank) st.integer(i++, m_rows.rank(r, t.k));
        }
        return i;
    }

    sqlite3 *m_handle;
    const RankedImport &m_rows;
    const InsertPlan &m_plan;
    std::optional<Statement> m_single;
    std::optional<Statement> m_batch;
    int m_batchRows = 1;
    std::vector<qsizetype> m_pending;
    qsizetype m_written = 0;
};

} // namespace

Result<QStringList> storedClassList(ScoreStore &store)
{
    QStringList out;
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::classesInOrder)) return fail(describeSqlError(q.lastError()));
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

StoreResult storeImport(ScoreStore &store, const RankedImport &rows, const StoreControl &control,
                        bool warnSubjects)
{
    StoreResult result;
    auto failed = [&result](const QString &why) {
        result.ok = false;
        result.stored = 0;
        result.duplicates.clear();
        result.error = storetexts::failed.arg(why);
        return result;
    };
    auto cancelled = [&result, &control] {
        if (!control.cancelled || !control.cancelled()) return false;
        result = StoreResult{};
        result.cancelled = true;
        return true;
    };
    const QStringList columnNames = addedColumnNames(rows);
    if (Status s = checkColumnNames(columnNames); !s) return failed(s.error());
    // The rows of a large import go through one prepared statement on the connection's own
    // handle, with values bound directly: several times faster than QSqlQuery's binding.
    sqlite3 *handle = store.sqliteHandle();
    if (!handle) return failed(QStringLiteral("数据库没有打开."));

    LargerPageCache cache(store);
    Transaction transaction(store);
    if (!transaction.begun()) return failed(transaction.begun().error());
    const auto fields = fieldsForImport(store, columnNames);
    if (!fields) return failed(fields.error());
    // Into an empty table the rows go faster without the indexes, built once at the end (still
    // inside the transaction).
    const auto stored = store.rowCount();
    if (!stored) return failed(stored.error());
    const bool rebuildIndexes = *stored == 0;
    if (rebuildIndexes) {
        if (Status s = store.dropScoreIndexes(); !s) return failed(s.error());
    }
    const InsertPlan plan = planInsert(*fields, rows, warnSubjects);
    result.warnings = plan.warnings;
    auto keys = storedKeys(store, rows);
    if (!keys) return failed(keys.error());

    {
        RowWriter writer(handle, rows, plan);
        if (Status s = writer.prepared(); !s) return failed(s.error());
        for (qsizetype r = 0; r < rows.rowCount; ++r) {
            QSet<QString> &set = (*keys)[rows.identifier(r, 0)];
            const QString key = keyOf(rows.identifier(r, 3), rows.identifier(r, 4));
            if (set.contains(key)) {
                result.duplicates.append(storetexts::duplicate.arg(rows.identifier(r, 4)));
            } else {
                set.insert(key);
                if (Status s = writer.add(r); !s) return failed(s.error());
            }
            if ((r & 511) == 0 || r + 1 == rows.rowCount) {
                if (control.progress) control.progress(r + 1, rows.rowCount);
                if (cancelled()) return result;
            }
        }
        if (Status s = writer.flush(); !s) return failed(s.error());
        result.stored = writer.written();
    }
    if (rebuildIndexes) {
        if (Status s = store.createScoreIndexes(); !s) return failed(s.error());
    }
    if (cancelled()) return result;
    if (Status s = transaction.commit(); !s) return failed(s.error());
    result.ok = true;
    return result;
}

} // namespace marqivo
