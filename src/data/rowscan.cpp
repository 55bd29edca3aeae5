// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/rowscan.h"

#include "data/scorestore.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <limits>
#include <vector>

#include <sqlite3.h>

namespace marqivo {

namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen()) return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// A file grade: straight from SQLite's own values, without a QVariant per cell.
Result<bool> scanSqlite(sqlite3 *db, const QString &statement, const QVariantList &values, int textColumns,
                        int numberColumns, const RowVisitor &visit)
{
    auto failure = [db] {
        return fail(describeSqliteError(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))));
    };
    sqlite3_stmt *stmt = nullptr;
    const QByteArray text = statement.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        Failure f = failure();
        sqlite3_finalize(stmt);
        return f;
    }
    struct Finalize
    {
        sqlite3_stmt *s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    std::vector<QByteArray> keep; // bound texts live until the statement ends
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
            keep.push_back(v.toString().toUtf8());
            rc = sqlite3_bind_text(stmt, i + 1, keep.back().constData(), int(keep.back().size()), SQLITE_STATIC);
        }
        if (rc != SQLITE_OK) return failure();
    }
    std::vector<QStringView> texts(static_cast<size_t>(textColumns));
    std::vector<double> numbers(static_cast<size_t>(numberColumns));
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return failure();
        // One call into the connection per cell: sqlite3_column_* each take the connection's
        // lock, the value's own accessors do not (this connection is used by one thread only).
        for (int c = 0; c < textColumns; ++c) {
            sqlite3_value *value = sqlite3_column_value(stmt, c);
            if (sqlite3_value_type(value) == SQLITE_NULL) {
                texts[size_t(c)] = QStringView();
                continue;
            }
            const auto *data = static_cast<const char16_t *>(sqlite3_value_text16(value));
            const int bytes = sqlite3_value_bytes16(value);
            texts[size_t(c)] = data ? QStringView(data, bytes / 2) : QStringView(u"", 0);
        }
        for (int k = 0; k < numberColumns; ++k) {
            sqlite3_value *value = sqlite3_column_value(stmt, textColumns + k);
            switch (sqlite3_value_type(value)) {
            case SQLITE_NULL:
                numbers[size_t(k)] = none;
                break;
            case SQLITE_FLOAT:
            case SQLITE_INTEGER:
                numbers[size_t(k)] = sqlite3_value_double(value);
                break;
            default:
                return false;
            }
        }
        visit(texts.data(), numbers.data());
    }
}

// A server grade: through the driver, cell by cell.
Result<bool> scanQuery(ScoreStore &store, const QString &statement, const QVariantList &values, int textColumns,
                       int numberColumns, const RowVisitor &visit)
{
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.prepare(statement)) return fail(describeSqlError(q.lastError()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) return fail(describeSqlError(q.lastError()));
    std::vector<QString> strings(static_cast<size_t>(textColumns));
    std::vector<QStringView> texts(static_cast<size_t>(textColumns));
    std::vector<double> numbers(static_cast<size_t>(numberColumns));
    while (q.next()) {
        for (int c = 0; c < textColumns; ++c) {
            const QVariant v = q.value(c);
            strings[size_t(c)] = v.isNull() ? QString() : v.toString();
            texts[size_t(c)] = v.isNull() ? QStringView() : QStringView(strings[size_t(c)].isNull()
                                                                            ? QStringView(u"", 0)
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
    if (q.lastError().type() != QSqlError::NoError) return fail(describeSqlError(q.lastError()));
    return true;
}

} // namespace

Result<bool> scanRows(ScoreStore &store, const QString &statement, const QVariantList &values, int textColumns,
                      int numberColumns, const RowVisitor &visit)
{
    if (sqlite3 *db = sqliteHandle(store.database()))
        return scanSqlite(db, statement, values, textColumns, numberColumns, visit);
    return scanQuery(store, statement, values, textColumns, numberColumns, visit);
}

} // namespace marqivo
