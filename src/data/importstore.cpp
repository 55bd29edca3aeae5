// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/importstore.h"

#include "data/rules.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"
#include "data/scorelayout.h"

#include <QHash>
#include <algorithm>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>
#include <sqlite3.h>

namespace marqivo {

namespace sql {
const QString storedKeys = QStringLiteral("select 考号, 姓名 from gy_cj where 成绩名称=?");
const QString insertRow = QStringLiteral("insert into gy_cj (成绩名称,班级,学号,考号,姓名%1) values (?,?,?,?,?%2)");
const QString cacheSize = QStringLiteral("PRAGMA cache_size");
const QString setCacheSize = QStringLiteral("PRAGMA cache_size = %1");
const QString classesInOrder = QStringLiteral("select 班级 from gy_cj group by 班级 order by min(ID)");
} // namespace sql

namespace {

QString keyOf(const QString &candidate, const QString &name) { return candidate + QChar(0x1f) + name; }

// Text for a Text column: never NULL, so that stored rows read back as the empty text.
QVariant textValue(const QString &s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// The connection's own SQLite handle: the rows of a large import go through one prepared
// statement with values bound directly, which is several times faster than QSqlQuery's binding.
sqlite3 *sqliteHandle(ScoreStore &store)
{
    const QVariant v = store.database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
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
    bool valid() const { return m_stmt != nullptr; }
    void text(int i, const QString &s)
    {
        sqlite3_bind_text16(m_stmt, i, s.isNull() ? static_cast<const void *>(u"") : static_cast<const void *>(s.utf16()),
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

} // namespace

Result<QStringList> storedClassList(ScoreStore &store)
{
    QStringList out;
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::classesInOrder))
        return fail(describeSqlError(q.lastError()));
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

StoreResult storeImport(ScoreStore &store, const RankedImport &rows, const StoreProgress &progress, bool warnSubjects)
{
    StoreResult result;
    const int K = rows.rankedCount();

    // Every column name comes from a workbook header: checked, unique, and quoted when used.
    QStringList columnNames{QStringLiteral("班名")};
    for (const QString &name : rows.rankedNames)
        columnNames << name << layout::rankColumnName(name);
    {
        QSet<QString> seen{QStringLiteral("id"), QStringLiteral("成绩名称"), QStringLiteral("班级"),
                           QStringLiteral("学号"), QStringLiteral("考号"), QStringLiteral("姓名")};
        for (qsizetype i = 0; i < columnNames.size(); ++i) {
            QString why;
            const QString &name = columnNames[i];
            if ((i > 0 && !isValidColumnName(name, &why)) || seen.contains(name.toLower())) {
                result.error = storetexts::failed.arg(why.isEmpty() ? QStringLiteral("列名\"%1\"重复").arg(name)
                                                                    : QStringLiteral("%1: %2").arg(why, name));
                return result;
            }
            seen.insert(name.toLower());
        }
    }

    // A large import touches the table and both its indexes all over: with the default page
    // cache SQLite would write pages out and read them back many times inside the transaction.
    // The cache grows for the store (at most 32 MB) and goes back afterwards.
    struct CacheSize
    {
        ScoreStore &store;
        QVariant before;
        explicit CacheSize(ScoreStore &s) : store(s)
        {
            QSqlQuery q(store.database());
            if (q.exec(sql::cacheSize) && q.next())
                before = q.value(0);
            store.exec(sql::setCacheSize.arg(-32768));
        }
        ~CacheSize()
        {
            if (before.isValid())
                store.exec(sql::setCacheSize.arg(before.toLongLong()));
        }
    } cache(store);

    auto failed = [&](const QString &why) {
        result.error = storetexts::failed.arg(why);
        return result;
    };
    Transaction transaction(store);
    if (!transaction.begun())
        return failed(transaction.begun().error());
    auto read = store.fields();
    if (!read)
        return failed(read.error());
    QList<Field> fields = *read;
    if (fields.size() == layout::baseFieldCount) {
        // First import: 班名, then a Double value and a Long rank column per ranked column.
        Status s = store.addColumn(columnNames[0], FieldType::Text);
        for (int k = 0; s && k < K; ++k) {
            s = store.addColumn(columnNames[1 + 2 * k], FieldType::Double);
            if (s)
                s = store.addColumn(columnNames[2 + 2 * k], FieldType::Long);
        }
        if (!s)
            return failed(s.error());
        read = store.fields();
        if (!read)
            return failed(read.error());
        fields = *read;
    }

    // Into an empty table the rows go faster without the indexes, built once at the end (still
    // inside the transaction).
    const auto stored = store.rowCount();
    if (!stored)
        return failed(stored.error());
    const bool rebuildIndexes = *stored == 0;
    if (rebuildIndexes) {
        if (Status s = store.dropScoreIndexes(); !s)
            return failed(s.error());
    }

    // Where each ranked column goes: the Double column of the same name and the Long column
    // laid down right after it.
    QHash<QString, int> position;
    for (int i = 0; i < fields.size(); ++i)
        position.insert(fields[i].name.toLower(), i);
    QString columns;
    QString marks;
    const bool hasClassRank = position.contains(QStringLiteral("班名"));
    if (hasClassRank) {
        columns += QStringLiteral(",") + quoteIdentifier(QStringLiteral("班名"));
        marks += QStringLiteral(",?");
    }
    struct Target
    {
        int k;
        bool withRank;
    };
    QList<Target> targets;
    QStringList tableRanked;
    for (int i = 7; i < fields.size(); ++i) {
        if (fields[i].type == FieldType::Double)
            tableRanked.append(fields[i].name);
    }
    for (int k = 0; k < K; ++k) {
        const auto it = position.constFind(rows.rankedNames[k].toLower());
        if (it == position.constEnd() || fields[*it].type != FieldType::Double || *it < 7) {
            result.warnings.append(Notice::info(storetexts::subjectMissing.arg(rows.rankedNames[k]),
                                                QStringLiteral("操作提示")));
            continue;
        }
        const int rankAt = *it + 1;
        const bool withRank = rankAt < fields.size() && fields[rankAt].type == FieldType::Long;
        columns += QStringLiteral(",") + quoteIdentifier(fields[*it].name);
        marks += QStringLiteral(",?");
        if (withRank) {
            columns += QStringLiteral(",") + quoteIdentifier(fields[rankAt].name);
            marks += QStringLiteral(",?");
        }
        targets.append({k, withRank});
    }
    if (warnSubjects && tableRanked != rows.rankedNames)
        result.warnings.prepend(Notice::info(storetexts::subjectsDiffer, QStringLiteral("操作提示")));

    // Duplicates: the keys already stored for the exams of this import, plus the rows stored
    // so far by this import.
    QHash<QString, QSet<QString>> keys;
    {
        QSqlQuery q(store.database());
        q.setForwardOnly(true);
        q.prepare(sql::storedKeys);
        for (qsizetype r = 0; r < rows.rowCount; ++r) {
            const QString &exam = rows.identifier(r, 0);
            if (keys.contains(exam))
                continue;
            QSet<QString> &set = keys[exam];
            if (keys.size() == 1)
                set.reserve(rows.rowCount); // most imports hold one exam
            q.bindValue(0, textValue(exam));
            if (!q.exec()) {
                result.error = storetexts::failed.arg(q.lastError().text());
                return result;
            }
            while (q.next())
                set.insert(keyOf(q.value(0).toString(), q.value(1).toString()));
        }
    }

    const QString insertSql = sql::insertRow.arg(columns, marks);
    sqlite3 *handle = sqliteHandle(store);
    std::optional<Statement> direct;
    std::optional<Statement> batch; // several rows per statement: less work per row for SQLite
    int batchRows = 1;
    QSqlQuery insert(store.database());
    if (handle) {
        direct.emplace(handle, insertSql);
        if (!direct->valid()) {
            result.error = storetexts::failed.arg(QString::fromUtf8(sqlite3_errmsg(handle)));
            return result;
        }
        const int perRow = int(marks.count(QLatin1Char('?'))) + 5;
        batchRows = std::clamp(30000 / perRow, 1, 64);
        if (batchRows > 1 && rows.rowCount >= batchRows) {
            const QString group = QStringLiteral(",(?,?,?,?,?%1)").arg(marks);
            batch.emplace(handle, insertSql + group.repeated(batchRows - 1));
            if (!batch->valid())
                batch.reset();
        }
    } else if (!insert.prepare(insertSql)) {
        result.error = storetexts::failed.arg(insert.lastError().text());
        return result;
    }
    // Binds row r from parameter i on.
    auto bindRow = [&](Statement &st, int i, qsizetype r) {
        for (int c = 0; c < 5; ++c)
            st.text(i++, rows.identifier(r, c));
        if (hasClassRank)
            st.text(i++, QString());
        for (const Target &t : targets) {
            st.real(i++, rows.value(r, t.k));
            if (t.withRank)
                st.integer(i++, rows.rank(r, t.k));
        }
        return i;
    };
    std::vector<qsizetype> pending;
    auto flushPending = [&]() {
        bool ok = true;
        if (batch && qsizetype(pending.size()) == batchRows) {
            int i = 1;
            for (qsizetype r : pending)
                i = bindRow(*batch, i, r);
            ok = batch->step();
        } else {
            for (qsizetype r : pending) {
                bindRow(*direct, 1, r);
                if (!(ok = direct->step()))
                    break;
            }
        }
        if (!ok)
            result.error = storetexts::failed.arg(QString::fromUtf8(sqlite3_errmsg(handle)));
        else
            result.stored += qsizetype(pending.size());
        pending.clear();
        return ok;
    };
    const QVariant emptyText(QStringLiteral(""));
    for (qsizetype r = 0; r < rows.rowCount; ++r) {
        const QString &exam = rows.identifier(r, 0);
        QSet<QString> &set = keys[exam];
        const QString key = keyOf(rows.identifier(r, 3), rows.identifier(r, 4));
        if (set.contains(key)) {
            result.duplicates.append(storetexts::duplicate.arg(rows.identifier(r, 4)));
        } else {
            set.insert(key);
            if (direct) {
                pending.push_back(r);
                if (qsizetype(pending.size()) == batchRows && !flushPending())
                    return result;
            } else {
                int i = 0;
                for (int c = 0; c < 5; ++c)
                    insert.bindValue(i++, textValue(rows.identifier(r, c)));
                if (hasClassRank)
                    insert.bindValue(i++, emptyText);
                for (const Target &t : targets) {
                    insert.bindValue(i++, rows.value(r, t.k));
                    if (t.withRank)
                        insert.bindValue(i++, rows.rank(r, t.k));
                }
                if (!insert.exec()) {
                    result.error = storetexts::failed.arg(insert.lastError().text());
                    return result;
                }
                ++result.stored;
            }
        }
        if (progress && ((r & 511) == 0 || r + 1 == rows.rowCount))
            progress(r + 1, rows.rowCount);
    }
    if (direct && !pending.empty() && !flushPending())
        return result;
    insert.finish();
    batch.reset();
    direct.reset();
    Status finished = rebuildIndexes ? store.createScoreIndexes() : Status();
    if (finished)
        finished = transaction.commit();
    if (!finished) {
        result.stored = 0;
        result.duplicates.clear();
        return failed(finished.error());
    }
    result.ok = true;
    return result;
}

} // namespace marqivo
