// SPDX-License-Identifier: GPL-3.0-or-later
// For the readers and writers of data/ that go round QSqlQuery where a large grade needs speed:
// the SQLite handle under a connection, and a statement prepared on it.
#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

namespace marqivo {

// The handle of an open SQLite connection; null for a connection to any other engine.
inline sqlite3 *sqliteHandleOf(const QSqlDatabase &db)
{
    if (!db.isOpen()) return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// A prepared statement, finalized when it goes; not valid when it could not be prepared (the
// connection then holds the reason).
class SqliteStatement
{
public:
    SqliteStatement(sqlite3 *db, const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~SqliteStatement() { sqlite3_finalize(m_stmt); }
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    bool valid() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }

protected:
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace marqivo
