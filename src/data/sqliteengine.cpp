// SPDX-License-Identifier: GPL-3.0-or-later
// The file grades: SQLite databases that keep their .mdb names.
#include "data/sqlitehandle.h"
#include "data/storeengine.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <vector>

namespace marqivo {

namespace sql {
namespace {
const QString createScores = QStringLiteral(
    "CREATE TABLE gy_cj (ID INTEGER PRIMARY KEY AUTOINCREMENT, 成绩名称 VARCHAR(50), 班级 VARCHAR(50), "
    "学号 VARCHAR(50), 考号 VARCHAR(50), 姓名 VARCHAR(50))");
const QString createScoreKey =
    QStringLiteral("CREATE INDEX IF NOT EXISTS gy_cj_key ON gy_cj (成绩名称, 考号, 姓名)");
const QString createScoreClass =
    QStringLiteral("CREATE INDEX IF NOT EXISTS gy_cj_class ON gy_cj (班级, 姓名, 学号)");
const QString classIndexColumns = QStringLiteral("PRAGMA index_info(gy_cj_class)");
const QString dropScoreClass = QStringLiteral("DROP INDEX gy_cj_class");
const QString createManager = QStringLiteral(
    "CREATE TABLE manager (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 用户名 VARCHAR(50), 密码 VARCHAR(50), "
    "权限 LONG DEFAULT 0)");
const QString insertAccount = QStringLiteral("insert into manager (用户名,密码) values (?,?)");
const QString tables =
    QStringLiteral("select name from sqlite_master where type='table' and name in ('gy_cj','manager')");
const QString columns = QStringLiteral("PRAGMA table_info(gy_cj)");
const QString backup = QStringLiteral("VACUUM INTO ?");
const QString engineVersion = QStringLiteral("select sqlite_version()");
const QString quickCheck = QStringLiteral("PRAGMA quick_check");
const QString insertRows = QStringLiteral("insert into gy_cj (%1) values (%2)");
const QString cacheSize = QStringLiteral("PRAGMA cache_size");
const QString setCacheSize = QStringLiteral("PRAGMA cache_size = %1");
} // namespace
} // namespace sql

namespace {

bool looksLikeSqlite(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

// One statement on the connection's own handle, with values bound directly: several times faster
// than QSqlQuery's binding for the rows of a large import.
class Statement final : public SqliteStatement, public RowBinder
{
public:
    using SqliteStatement::SqliteStatement;
    void rewind() { m_next = 1; }
    void text(const QString &s) override
    {
        // constData(), not utf16(): a text over characters kept elsewhere (fromRawData) is bound
        // where it lies, without a copy that would end with the call.
        sqlite3_bind_text16(m_stmt, m_next++,
                            s.isEmpty() ? static_cast<const void *>(u"")
                                        : static_cast<const void *>(s.constData()),
                            int(s.size() * 2), SQLITE_STATIC);
    }
    void null() override { sqlite3_bind_null(m_stmt, m_next++); }
    void real(double v) override { sqlite3_bind_double(m_stmt, m_next++, v); }
    void integer(qint64 v) override { sqlite3_bind_int64(m_stmt, m_next++, v); }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        return rc == SQLITE_DONE;
    }

private:
    int m_next = 1;
};

// Several rows to a statement (less work per row for SQLite), the last partial group one by one.
// The values are bound only when a group is written, so the texts they point to must live until
// then: the rows come from the caller's import, which outlives the appender.
class SqliteAppender final : public RowAppender
{
public:
    SqliteAppender(sqlite3 *handle, const QStringList &columns, qsizetype rows, BindRow bind)
        : m_handle(handle), m_bind(std::move(bind))
    {
        QStringList names;
        for (const QString &c : columns)
            names << quoteIdentifier(c);
        const QString marks = QStringLiteral("?,").repeated(columns.size()).chopped(1);
        const QString insert = sql::insertRows.arg(names.join(QLatin1Char(',')), marks);
        m_single.emplace(handle, insert);
        m_batchRows = std::clamp(30000 / int(std::max<qsizetype>(columns.size(), 1)), 1, 64);
        if (m_batchRows > 1 && rows >= m_batchRows) {
            const QString group = QStringLiteral(",(%1)").arg(marks);
            m_batch.emplace(handle, insert + group.repeated(m_batchRows - 1));
            if (!m_batch->valid()) m_batch.reset();
        }
        m_pending.reserve(size_t(m_batchRows));
    }

    Status prepared() const { return m_single->valid() ? Status() : failure(); }
    qsizetype written() const override { return m_written; }

    Status add(qsizetype r) override
    {
        m_pending.push_back(r);
        return qsizetype(m_pending.size()) == m_batchRows ? finish() : Status();
    }

    Status finish() override
    {
        bool ok = true;
        if (m_batch && qsizetype(m_pending.size()) == m_batchRows) {
            m_batch->rewind();
            for (qsizetype r : m_pending)
                m_bind(r, *m_batch);
            ok = m_batch->step();
        } else {
            for (qsizetype r : m_pending) {
                m_single->rewind();
                m_bind(r, *m_single);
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
        return sqliteFailure(sqlite3_extended_errcode(m_handle), QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }

    sqlite3 *m_handle;
    BindRow m_bind;
    std::optional<Statement> m_single;
    std::optional<Statement> m_batch;
    int m_batchRows = 1;
    std::vector<qsizetype> m_pending;
    qsizetype m_written = 0;
};

class SqliteEngine final : public StoreEngine
{
public:
    Status open(const GradeLocation &where, const QString &connection) override
    {
        const QString path = where.path;
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            return fail(QStringLiteral("数据库不存在.请重新下载或建立数据库."));
        if (!looksLikeSqlite(path))
            return fail(FailureKind::Damaged,
                        QStringLiteral("文件%1不是本软件的年级数据库,或已经损坏.").arg(info.fileName()));
        m_fileName = info.fileName();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open())
            return fail(
                sqlFailure(db.lastError()).kind,
                QStringLiteral("无法打开数据库%1:%2").arg(info.fileName(), describeSqlError(db.lastError())));
        Status checked = verifyEngine(db);
        if (checked) checked = verifySchema(db);
        if (checked) widenClassIndex(db);
        return checked;
    }

    Status quickCheck(QSqlDatabase db) override
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql::quickCheck)) return sqlFailure(q.lastError());
        // One row "ok" when sound, else one row per problem found.
        if (q.next() && q.value(0).toString() == QLatin1String("ok") && !q.next()) return {};
        return fail(FailureKind::Damaged, QStringLiteral("数据库文件已经损坏."));
    }

    Result<QList<Field>> fields(QSqlDatabase db) override
    {
        QSqlQuery q(db);
        if (!q.exec(sql::columns)) return sqlFailure(q.lastError());
        QList<Field> out;
        while (q.next())
            out.append({q.value(1).toString(), fieldTypeOf(q.value(2).toString())});
        if (out.isEmpty()) return fail(QStringLiteral("数据库中没有成绩表gy_cj."));
        return out;
    }

    Status checkColumnName(const QString &) const override { return {}; }

    QString columnType(FieldType type) const override
    {
        switch (type) {
        case FieldType::Text:
            return QStringLiteral("VARCHAR(50)");
        case FieldType::Double:
            return QStringLiteral("Double");
        case FieldType::Long:
            return QStringLiteral("Long");
        default:
            return QString();
        }
    }

    // One file has one writer at a time anyway.
    Status afterBegin(QSqlDatabase) override { return {}; }

    QString versionColumn() const override { return {}; }
    QString versionedUpdate(const QStringList &) const override { return {}; }
    QString versionOf() const override { return {}; }

    QString returningId(const QString &insert) const override { return insert; }

    Result<qint64> insertedId(QSqlQuery &q) const override { return q.lastInsertId().toLongLong(); }

    Result<std::unique_ptr<RowAppender>> rowAppender(QSqlDatabase db, const QStringList &columns,
                                                     qsizetype rows, const BindRow &bind) override
    {
        sqlite3 *handle = sqliteHandleOf(db);
        if (!handle) return fail(QStringLiteral("数据库没有打开."));
        auto appender = std::make_unique<SqliteAppender>(handle, columns, rows, bind);
        if (Status s = appender->prepared(); !s) return s.failure();
        return std::unique_ptr<RowAppender>(std::move(appender));
    }

    // A large import touches the table and both its indexes all over: with the default page
    // cache SQLite would write pages out and read them back many times inside the transaction.
    // The cache grows for the store (at most 32 MB) and goes back afterwards.
    // AUTOINCREMENT keeps the largest ID it was given by itself.
    Status afterExplicitIds(QSqlDatabase) override { return {}; }

    std::function<void()> tuneForBulkWrite(QSqlDatabase db) override
    {
        QVariant before;
        {
            QSqlQuery q(db);
            if (q.exec(sql::cacheSize) && q.next()) before = q.value(0);
        }
        QSqlQuery(db).exec(sql::setCacheSize.arg(-32768));
        return [db, before] {
            if (before.isValid()) QSqlQuery(db).exec(sql::setCacheSize.arg(before.toLongLong()));
        };
    }

    Status backupTo(ScoreStore &store, const QString &targetPath) override
    {
        Status s = store.exec(sql::backup, {targetPath});
        if (!s) QFile::remove(targetPath);
        return s;
    }

    Status restoreFrom(ScoreStore &store, const QString &sourcePath) override
    {
        sqlite3 *target = sqliteHandleOf(store.database());
        if (!target) return fail(QStringLiteral("数据库没有打开."));
        sqlite3 *source = nullptr;
        const QByteArray name = QFile::encodeName(sourcePath);
        if (sqlite3_open_v2(name.constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            const QString why = source ? QString::fromUtf8(sqlite3_errmsg(source)) : QString();
            sqlite3_close(source);
            return fail(QStringLiteral("无法打开备份文件:") + why);
        }
        sqlite3_busy_timeout(source, 3000);
        // The backup interface copies every page into this connection's file in one write
        // transaction: other connections see either the old grade or the restored one, and a
        // failure half-way leaves the old one.
        Status result;
        sqlite3_backup *copy = sqlite3_backup_init(target, "main", source, "main");
        if (!copy) {
            result = fail(QStringLiteral("恢复失败:") + QString::fromUtf8(sqlite3_errmsg(target)));
        } else {
            int rc = SQLITE_OK;
            for (int tries = 0; tries < 60; ++tries) {
                rc = sqlite3_backup_step(copy, -1);
                if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
                sqlite3_sleep(50);
            }
            const int finished = sqlite3_backup_finish(copy);
            if (rc != SQLITE_DONE)
                result = rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                             ? fail(FailureKind::Busy, QStringLiteral("数据库正被其他程序使用,请稍后再试."))
                             : fail(QStringLiteral("恢复失败:") + QString::fromUtf8(sqlite3_errstr(rc)));
            else if (finished != SQLITE_OK)
                result = fail(QStringLiteral("恢复失败:") + QString::fromUtf8(sqlite3_errstr(finished)));
        }
        sqlite3_close(source);
        return result;
    }

private:
    // The import writes through the connection's own SQLite handle, with the SQLite library this
    // program links; both must be one and the same library version, or the handle cannot be trusted.
    Status verifyEngine(QSqlDatabase db)
    {
        QSqlQuery q(db);
        if (!q.exec(sql::engineVersion) || !q.next())
            return fail(sqlFailure(q.lastError()).kind,
                        QStringLiteral("数据库文件%1已经损坏或被其他程序锁定:%2")
                            .arg(m_fileName, describeSqlError(q.lastError())));
        const QString driver = q.value(0).toString();
        const QString linked = QString::fromLatin1(sqlite3_libversion());
        if (driver != linked)
            return fail(
                QStringLiteral(
                    "数据库引擎版本不一致(Qt数据库驱动为SQLite %1,本程序为SQLite %2),请重新安装本软件.")
                    .arg(driver, linked));
        return {};
    }

    Status verifySchema(QSqlDatabase db)
    {
        QSqlQuery q(db);
        if (!q.exec(sql::tables))
            return fail(sqlFailure(q.lastError()).kind,
                        QStringLiteral("数据库文件%1已经损坏或被其他程序锁定:%2")
                            .arg(m_fileName, describeSqlError(q.lastError())));
        int found = 0;
        while (q.next())
            ++found;
        if (found != 2)
            return fail(FailureKind::Damaged,
                        QStringLiteral("文件%1不是本软件的年级数据库,或已经损坏.").arg(m_fileName));
        return {};
    }

    // Grades made before the class index carried 学号 get the wider one once: the tree's list of
    // classes and students then reads the index alone instead of one table row per score (seconds
    // on a grade of several hundred thousand rows). Where the file cannot be written now (read
    // only, another program writing) it stays as it is and works as before.
    void widenClassIndex(QSqlDatabase db)
    {
        int columns = 0;
        {
            QSqlQuery q(db);
            if (!q.exec(sql::classIndexColumns)) return;
            while (q.next())
                ++columns;
        }
        if (columns != 2 || !db.transaction()) return;
        QSqlQuery q(db);
        if (q.exec(sql::dropScoreClass) && q.exec(sql::createScoreClass)) {
            q.finish();
            if (db.commit()) return;
        }
        q.finish();
        db.rollback();
    }

    QString m_fileName;
};

} // namespace

std::unique_ptr<StoreEngine> makeSqliteEngine()
{
    return std::make_unique<SqliteEngine>();
}

Status createSqliteGrade(const QString &path, const QString &adminHash)
{
    if (QFileInfo::exists(path))
        return fail(FailureKind::ExistsAlready,
                    QStringLiteral("数据库%1已经存在,不能覆盖.").arg(QFileInfo(path).fileName()));
    // Build the database under a temporary name and rename it into place, so that a failure
    // never leaves a half-made grade database behind.
    const QString temp = path + QStringLiteral(".%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString name = uniqueConnectionName(QStringLiteral("marqivo-create-"));
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        if (!db.open()) {
            failure = describeSqlError(db.lastError());
        } else {
            QSqlQuery q(db);
            bool ok = db.transaction() && q.exec(sql::createScores) && q.exec(sql::createScoreKey) &&
                      q.exec(sql::createScoreClass) && q.exec(sql::createManager) &&
                      q.prepare(sql::insertAccount);
            if (ok) {
                q.addBindValue(QStringLiteral("admin"));
                q.addBindValue(adminHash);
                ok = q.exec();
            }
            ok = ok && db.commit();
            if (!ok)
                failure = describeSqlError(q.lastError().type() != QSqlError::NoError ? q.lastError()
                                                                                      : db.lastError());
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (failure.isEmpty() && !QFile::rename(temp, path))
        failure = QStringLiteral("无法写入%1").arg(QFileInfo(path).fileName());
    if (!failure.isEmpty()) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        return fail(failure);
    }
    return {};
}

} // namespace marqivo
