// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/rowscan.h"

#include "data/scorestore.h"
#include "data/sqlitehandle.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace marqivo {

namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

Failure handleFailure(sqlite3 *db)
{
    return sqliteFailure(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// Binds `values` from the first mark on; the texts bound live in *keep until the statement ends.
bool bindValues(sqlite3_stmt *stmt, const QVariantList &values, std::vector<QByteArray> *keep)
{
    keep->reserve(size_t(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            keep->push_back(v.toString().toUtf8());
            rc = sqlite3_bind_text(stmt, i + 1, keep->back().constData(), int(keep->back().size()),
                                   SQLITE_STATIC);
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

// A text column's cells as UTF-16. SQLite keeps the grade's texts as UTF-8; its own conversion
// allocates for every cell, under the allocator's lock that every connection shares. A column's
// text mostly repeats the row before (the rows of a class come together), so the last
// conversion is kept and reused.
class TextColumn
{
public:
    QStringView read(sqlite3_value *value)
    {
        if (sqlite3_value_type(value) == SQLITE_NULL) return QStringView();
        const auto *data = reinterpret_cast<const char *>(sqlite3_value_text(value));
        const int bytes = sqlite3_value_bytes(value);
        if (!data || bytes == 0) return QStringView(u"", 0);
        if (bytes != m_bytes.size() || std::memcmp(data, m_bytes.constData(), size_t(bytes)) != 0) {
            m_bytes = QByteArray(data, bytes);
            m_text = QString::fromUtf8(m_bytes);
        }
        return m_text;
    }

private:
    QByteArray m_bytes;
    QString m_text;
};

// The current row's cells. One call into the connection per cell: sqlite3_column_* each take
// the connection's lock, the value's own accessors do not (a connection is used by one thread
// at a time). False when a number column holds something else.
bool readRow(sqlite3_stmt *stmt, std::vector<TextColumn> &columns, int numberColumns, QStringView *texts,
             double *numbers)
{
    const int textColumns = int(columns.size());
    for (int c = 0; c < textColumns; ++c)
        texts[c] = columns[size_t(c)].read(sqlite3_column_value(stmt, c));
    for (int k = 0; k < numberColumns; ++k) {
        sqlite3_value *value = sqlite3_column_value(stmt, textColumns + k);
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            numbers[k] = none;
            break;
        case SQLITE_FLOAT:
        case SQLITE_INTEGER:
            numbers[k] = sqlite3_value_double(value);
            break;
        default:
            return false;
        }
    }
    return true;
}

// A file grade on the caller's connection: straight from SQLite's own values, without a
// QVariant per cell.
Result<bool> scanSqlite(sqlite3 *db, const RowQuery &query, int textColumns, int numberColumns,
                        const RowVisitor &visit)
{
    SqliteStatement stmt(db, rowStatement(query));
    if (!stmt.get()) return handleFailure(db);
    std::vector<QByteArray> keep;
    if (!bindValues(stmt.get(), query.values, &keep)) return handleFailure(db);
    std::vector<TextColumn> columns(static_cast<size_t>(textColumns));
    std::vector<QStringView> texts(static_cast<size_t>(textColumns));
    std::vector<double> numbers(static_cast<size_t>(numberColumns));
    for (;;) {
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return handleFailure(db);
        if (!readRow(stmt.get(), columns, numberColumns, texts.data(), numbers.data())) return false;
        visit(texts.data(), numbers.data());
    }
}

// The rows of one slice of IDs, read on another connection: their texts copied, NULL texts
// marked by a negative length.
struct Slice
{
    struct Text
    {
        quint32 at;
        qint32 size;
    };
    qsizetype rows = 0;
    std::vector<double> numbers;
    std::vector<Text> texts;
    std::vector<char16_t> chars;
    bool notNumbers = false;
    std::optional<Failure> failure;
};

// The first and last ID of the table; nothing when it is empty or cannot be read (or when IDs
// so far apart could not be counted in slices). A look at each end: min and max in one select
// would read all of it.
std::optional<std::pair<qint64, qint64>> idSpan(sqlite3 *db)
{
    SqliteStatement span(db,
                         QStringLiteral("select (select min(ID) from gy_cj), (select max(ID) from gy_cj)"));
    if (!span.get() || sqlite3_step(span.get()) != SQLITE_ROW) return std::nullopt;
    if (sqlite3_column_type(span.get(), 0) != SQLITE_INTEGER ||
        sqlite3_column_type(span.get(), 1) != SQLITE_INTEGER)
        return std::nullopt;
    const qint64 first = sqlite3_column_int64(span.get(), 0);
    const qint64 last = sqlite3_column_int64(span.get(), 1);
    if (last < first || last - first > std::numeric_limits<qint64>::max() / 2) return std::nullopt;
    return std::pair{first, last};
}

// Reads every row of a large file grade on several connections of its own: each reads slices of
// IDs in turn (reader w the slices w, w + readers, …) while the caller hands the slices it has to
// the visitor in order. At most two slices per reader wait, so memory does not grow with the
// grade. Every reader's connection takes its read lock while the one before holds its own, and
// none lets go before the end: no write can come in between, and all read the same rows.
class SplitScan
{
public:
    SplitScan(const RowQuery &query, int textColumns, int numberColumns)
        : m_statement(rowStatement(RowQuery{query.columns, QStringLiteral("ID>=? and ID<?"), {}})),
          m_textColumns(textColumns), m_numberColumns(numberColumns)
    {
    }

    ~SplitScan()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread &t : m_threads)
            t.join();
        for (Reader &r : m_readers) {
            r.stmt.reset(); // a connection closes only without statements
            sqlite3_close(r.db);
        }
    }
    SplitScan(const SplitScan &) = delete;
    SplitScan &operator=(const SplitScan &) = delete;

    // Opens the readers on `file`; false when any cannot start (a write waiting for its lock, a
    // file that cannot be opened twice): the caller's connection then reads alone.
    bool open(const char *file, int readers)
    {
        for (int w = 0; w < readers; ++w) {
            Reader &r = m_readers.emplace_back();
            if (sqlite3_open_v2(file, &r.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
                SQLITE_OK)
                return false;
            // The read lock now, without waiting: a write that is waiting for the locks to go
            // would otherwise wait for us while we wait for it.
            if (sqlite3_exec(r.db, "BEGIN; SELECT 1 FROM gy_cj LIMIT 1", nullptr, nullptr, nullptr) !=
                SQLITE_OK)
                return false;
            r.stmt = std::make_unique<SqliteStatement>(r.db, m_statement);
            if (!r.stmt->valid()) return false;
        }
        return true;
    }

    // The span of IDs as the readers see it. Read on a reader's connection, inside the snapshot
    // they share: the caller's look at the table came before their locks, and rows another
    // program appended since would otherwise lie beyond the span and be left out.
    std::optional<std::pair<qint64, qint64>> span() const { return idSpan(m_readers.front().db); }

    Result<bool> run(qint64 firstId, qint64 lastId, qint64 sliceRows, const RowVisitor &visit)
    {
        m_first = firstId;
        m_sliceRows = sliceRows;
        m_slices = (lastId - firstId) / sliceRows + 1;
        const int readers = int(m_readers.size());
        m_window = 2 * qint64(readers);
        for (int w = 0; w < readers; ++w)
            m_threads.emplace_back([this, w, readers] { read(w, readers); });

        std::vector<QStringView> texts(static_cast<size_t>(m_textColumns));
        for (qint64 i = 0; i < m_slices; ++i) {
            Slice slice;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this, i] { return m_ready.count(i) > 0; });
                auto it = m_ready.find(i);
                slice = std::move(it->second);
                m_ready.erase(it);
                m_handed = i + 1;
            }
            m_changed.notify_all();
            if (slice.failure) return *slice.failure;
            if (slice.notNumbers) return false;
            const Slice::Text *text = slice.texts.data();
            const double *numbers = slice.numbers.data();
            for (qsizetype r = 0; r < slice.rows; ++r) {
                for (int c = 0; c < m_textColumns; ++c, ++text)
                    texts[size_t(c)] = text->size < 0
                                           ? QStringView()
                                           : QStringView(slice.chars.data() + text->at, text->size);
                visit(texts.data(), numbers);
                numbers += m_numberColumns;
            }
        }
        return true;
    }

private:
    struct Reader
    {
        sqlite3 *db = nullptr;
        std::unique_ptr<SqliteStatement> stmt;
    };

    void read(int w, int readers)
    {
        Reader &r = m_readers[size_t(w)];
        for (qint64 i = w; i < m_slices; i += readers) {
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this, i] { return m_stop || i < m_handed + m_window; });
                if (m_stop) return;
            }
            Slice slice;
            try {
                readSlice(r, m_first + i * m_sliceRows, slice);
            } catch (const std::bad_alloc &) {
                slice = Slice{};
                slice.failure = sqliteFailure(SQLITE_NOMEM, QString());
            }
            const bool last = slice.failure || slice.notNumbers;
            {
                std::lock_guard lock(m_mutex);
                m_ready.emplace(i, std::move(slice));
            }
            m_changed.notify_all();
            if (last) return;
        }
    }

    void readSlice(const Reader &r, qint64 from, Slice &slice)
    {
        sqlite3_stmt *stmt = r.stmt->get();
        sqlite3_reset(stmt);
        sqlite3_bind_int64(stmt, 1, from);
        sqlite3_bind_int64(stmt, 2, from + m_sliceRows);
        std::vector<TextColumn> columns(static_cast<size_t>(m_textColumns));
        std::vector<QStringView> texts(static_cast<size_t>(m_textColumns));
        std::vector<double> numbers(static_cast<size_t>(m_numberColumns));
        slice.numbers.reserve(size_t(m_sliceRows) * size_t(m_numberColumns));
        slice.texts.reserve(size_t(m_sliceRows) * size_t(m_textColumns));
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                slice.failure = handleFailure(r.db);
                break;
            }
            if (!readRow(stmt, columns, m_numberColumns, texts.data(), numbers.data())) {
                slice.notNumbers = true;
                break;
            }
            // A text like the one above it in its column is kept once.
            for (size_t c = 0; c < texts.size(); ++c) {
                const QStringView t = texts[c];
                const size_t above = slice.texts.size() - texts.size();
                if (slice.rows > 0) {
                    const Slice::Text last = slice.texts[above];
                    if ((last.size < 0) == t.isNull() &&
                        QStringView(slice.chars.data() + last.at, std::max(last.size, 0)) == t) {
                        slice.texts.push_back(last);
                        continue;
                    }
                }
                slice.texts.push_back({quint32(slice.chars.size()), t.isNull() ? -1 : qint32(t.size())});
                slice.chars.insert(slice.chars.end(), t.utf16(), t.utf16() + t.size());
            }
            slice.numbers.insert(slice.numbers.end(), numbers.begin(), numbers.end());
            ++slice.rows;
        }
        sqlite3_reset(stmt);
    }

    const QString m_statement;
    const int m_textColumns;
    const int m_numberColumns;
    std::vector<Reader> m_readers;
    std::vector<std::thread> m_threads;
    qint64 m_first = 0;
    qint64 m_sliceRows = 1;
    qint64 m_slices = 0;
    qint64 m_window = 2;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<qint64, Slice> m_ready;
    qint64 m_handed = 0; // slices given to the visitor
    bool m_stop = false;
};

int readersFor(const ScanSplit &split)
{
    if (split.readers > 0) return split.readers;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

// Whether the table is worth reading on several connections (on a SQLite built for threads) and
// they would all see what the caller's connection sees: no write of its own still open, a
// rollback journal (whose read locks keep every write out while they are held), a file on disk,
// and a span of IDs long enough.
bool worthSplitting(sqlite3 *db, const ScanSplit &split)
{
    if (!sqlite3_threadsafe() || !sqlite3_get_autocommit(db)) return false;
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return false;
    {
        SqliteStatement mode(db, QStringLiteral("PRAGMA main.journal_mode"));
        if (!mode.get() || sqlite3_step(mode.get()) != SQLITE_ROW) return false;
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mode.get(), 0));
        if (!text || qstricmp(text, "wal") == 0 || qstricmp(text, "memory") == 0) return false;
    }
    const auto span = idSpan(db);
    return span && span->second - span->first + 1 >= split.minRows;
}

// A server grade: through the driver, cell by cell.
Result<bool> scanQuery(ScoreStore &store, const RowQuery &query, int textColumns, int numberColumns,
                       const RowVisitor &visit)
{
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.prepare(rowStatement(query))) return sqlFailure(q.lastError());
    for (const QVariant &v : query.values)
        q.addBindValue(v);
    if (!q.exec()) return sqlFailure(q.lastError());
    std::vector<QString> strings(static_cast<size_t>(textColumns));
    std::vector<QStringView> texts(static_cast<size_t>(textColumns));
    std::vector<double> numbers(static_cast<size_t>(numberColumns));
    while (q.next()) {
        for (int c = 0; c < textColumns; ++c) {
            const QVariant v = q.value(c);
            strings[size_t(c)] = v.isNull() ? QString() : v.toString();
            texts[size_t(c)] =
                v.isNull() ? QStringView()
                           : QStringView(strings[size_t(c)].isNull() ? QStringView(u"", 0)
                                                                     : QStringView(strings[size_t(c)]));
        }
        for (int k = 0; k < numberColumns; ++k) {
            const QVariant v = q.value(textColumns + k);
            if (v.isNull()) {
                numbers[size_t(k)] = none;
                continue;
            }
            bool ok = false;
            numbers[size_t(k)] = v.toDouble(&ok);
            if (!ok) return false;
        }
        visit(texts.data(), numbers.data());
    }
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    return true;
}

} // namespace

QString rowStatement(const RowQuery &query)
{
    QString statement = QStringLiteral("select ") + query.columns + QStringLiteral(" from gy_cj");
    if (!query.where.isEmpty()) statement += QStringLiteral(" where ") + query.where;
    return statement;
}

Result<bool> scanRows(ScoreStore &store, const RowQuery &query, int textColumns, int numberColumns,
                      const RowVisitor &visit, const ScanSplit &split)
{
    if (split.readersUsed) *split.readersUsed = 1;
    sqlite3 *db = sqliteHandleOf(store.database());
    if (!db) return scanQuery(store, query, textColumns, numberColumns, visit);
    const int readers = readersFor(split);
    if (query.where.isEmpty() && readers > 1 && split.sliceRows > 0) {
        if (worthSplitting(db, split)) {
            SplitScan scan(query, textColumns, numberColumns);
            if (scan.open(sqlite3_db_filename(db, "main"), readers)) {
                if (const auto span = scan.span()) {
                    if (split.readersUsed) *split.readersUsed = readers;
                    return scan.run(span->first, span->second, split.sliceRows, visit);
                }
            }
        }
    }
    return scanSqlite(db, query, textColumns, numberColumns, visit);
}

} // namespace marqivo
