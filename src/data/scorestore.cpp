// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/scorestore.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>

#include "data/passwords.h"
#include "data/scorelayout.h"

#include "data/storeengine.h"

#include <sqlite3.h>

namespace marqivo {

// ---- statement texts both engines run alike -----------------------------------------------------
namespace sql {
// IF NOT EXISTS lets createScoreIndexes run again on a table that already has the index.
const QString createScoreKey =
    QStringLiteral("CREATE INDEX IF NOT EXISTS gy_cj_key ON gy_cj (成绩名称, 考号, 姓名)");
const QString createScoreClass =
    QStringLiteral("CREATE INDEX IF NOT EXISTS gy_cj_class ON gy_cj (班级, 姓名, 学号)");
// IF EXISTS makes dropping succeed on a table that has no such index.
const QString dropScoreKey = QStringLiteral("DROP INDEX IF EXISTS gy_cj_key");
const QString dropScoreClass = QStringLiteral("DROP INDEX IF EXISTS gy_cj_class");
const QString insertAccount = QStringLiteral("insert into manager (用户名,密码) values (?,?)");
const QString listAccounts = QStringLiteral("select 用户名, 密码 from manager order by 编号");
const QString accountPassword = QStringLiteral("select 密码 from manager where 用户名=?");
const QString changePassword = QStringLiteral("update manager  set   密码=?  where  用户名=?");
const QString deleteAccount = QStringLiteral("delete from manager  where 用户名=?");
// There is one row per class and student name. min(学号) and min(ID) give a single number and the
// earliest row for a student who appears in several exams.
const QString studentsByClass =
    QStringLiteral("select 班级, 姓名, min(学号), min(ID) from gy_cj group by 班级, 姓名");
// The inner query folds each class's rows into one per student name and keeps the name's first ID
// and a flag for a blank name. The outer query counts those students per class. For example, rows
// (ID 1, A, 张三), (2, A, 张三) and (3, A, '') give class A a count of 2, a first ID of 1 and a flag
// of 1.
const QString sizesByClass = QStringLiteral(
    "select 班级, count(*), min(first), max(emptyName) from (select 班级, min(ID) as first, "
    "case when 姓名 is null or 姓名 = '' then 1 else 0 end as emptyName from gy_cj group by 班级, 姓名) "
    "as students group by 班级");
// %1: nothing, or the version after the row's own columns.
const QString allRows = QStringLiteral("select *%1 from gy_cj  order by ID asc");
// The ? marks are bound in order, here the exam name alone.
const QString gradeRows = QStringLiteral("select *%1 from gy_cj  where 成绩名称=? order by id ASC ");
const QString classRows =
    QStringLiteral("select *%1 from gy_cj  where 成绩名称=? and  班级=? order by id ASC ");
const QString studentRows =
    QStringLiteral("select *%1 from gy_cj  where  班级=? and  姓名=? order by id ASC ");
const QString countRows = QStringLiteral("select count(*) from gy_cj");
// The same rows as the four loads above, with %1 as what is selected of each.
const QString selectAll = QStringLiteral("select %1 from gy_cj order by ID asc");
const QString selectGrade = QStringLiteral("select %1 from gy_cj where 成绩名称=? order by ID asc");
const QString selectClass =
    QStringLiteral("select %1 from gy_cj where 成绩名称=? and 班级=? order by ID asc");
const QString selectStudent = QStringLiteral("select %1 from gy_cj where 班级=? and 姓名=? order by ID asc");
// %1: one placeholder per ID.
// %2: nothing, or the version after the row's own columns.
const QString rowsById = QStringLiteral("select *%2 from gy_cj where ID in (%1)");
const QString deleteExam = QStringLiteral("delete from gy_cj  where 成绩名称=?");
const QString deleteExamClass = QStringLiteral("delete from gy_cj  where 成绩名称=? and  班级=?");
const QString deleteExamStudent =
    QStringLiteral("delete from gy_cj  where 成绩名称=? and  班级=? and  姓名=?");
const QString deleteClass = QStringLiteral("delete from gy_cj  where  班级=?");
const QString deleteStudent = QStringLiteral("delete from gy_cj  where   班级=? and  姓名=?");
// Only rows are removed; the table keeps all its columns.
const QString deleteAll = QStringLiteral("delete from  gy_cj  ");
// What each deletion above would remove, counted before the user is asked.
const QString countExam = QStringLiteral("select count(*) from gy_cj where 成绩名称=?");
const QString countExamClass = QStringLiteral("select count(*) from gy_cj where 成绩名称=? and 班级=?");
const QString countExamStudent =
    QStringLiteral("select count(*) from gy_cj where 成绩名称=? and 班级=? and 姓名=?");
const QString countClass = QStringLiteral("select count(*) from gy_cj where 班级=?");
const QString countStudent = QStringLiteral("select count(*) from gy_cj where 班级=? and 姓名=?");
// %1 takes the quoted column name and %2 the engine's text for the column type.
const QString addColumn = QStringLiteral("ALTER TABLE gy_cj ADD COLUMN %1 %2");
const QString dropColumn = QStringLiteral("ALTER TABLE gy_cj DROP COLUMN %1");
} // namespace sql

QString describeSqliteError(int code, const QString &engineText)
{
    // The engine's result code first (extended codes carry it in their low byte), its words only
    // where no code came with the error.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序使用,请稍后再试.");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件是只读的,不能修改.");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满,数据没有写入.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("数据库文件已经损坏.");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错,磁盘可能已满或已经损坏.");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足,数据库操作没有完成.");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件,文件夹可能没有写入权限.");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有权限修改数据库文件.");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据过大,无法写入数据库.");
    default:
        break;
    }
    // This fallback applies when the code matched no case, such as 0 for a missing code. The
    // engine's words are lower-cased and tested in a fixed order, so a text that mentions both
    // "busy" and "full" is reported as busy.
    const QString lower = engineText.toLower();
    if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        return QStringLiteral("数据库正被其他程序使用,请稍后再试.");
    if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
        return QStringLiteral("数据库文件是只读的,不能修改.");
    if (lower.contains(QLatin1String("full"))) return QStringLiteral("磁盘已满,数据没有写入.");
    if (lower.contains(QLatin1String("malformed")) || lower.contains(QLatin1String("not a database")))
        return QStringLiteral("数据库文件已经损坏.");
    if (lower.contains(QLatin1String("disk i/o")))
        return QStringLiteral("读写数据库文件时出错,磁盘可能已满或已经损坏.");
    // Any error that is still unmatched keeps the engine's own words after the general prefix.
    return QStringLiteral("数据库操作失败:") + engineText;
}

namespace {

// This uses the same masked code and the same words as describeSqliteError for busy and damaged
// files, so a failure's kind agrees with its message. Everything else is General.
FailureKind sqliteErrorKind(int code, const QString &engineText)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return FailureKind::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return FailureKind::Damaged;
    default:
        break;
    }
    const QString lower = engineText.toLower();
    if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        return FailureKind::Busy;
    if (lower.contains(QLatin1String("malformed")) || lower.contains(QLatin1String("not a database")))
        return FailureKind::Damaged;
    return FailureKind::General;
}

FailureKind postgresErrorKind(const QString &state)
{
    // Only these three states are Busy, the same three that describePostgresError words as the
    // database being in use.
    if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03"))
        return FailureKind::Busy;
    return FailureKind::General;
}

} // namespace

Failure sqliteFailure(int code, const QString &engineText)
{
    return fail(sqliteErrorKind(code, engineText), describeSqliteError(code, engineText));
}

Failure postgresFailure(const QString &state, const QString &engineText)
{
    return fail(postgresErrorKind(state), describePostgresError(state, engineText));
}

// A failure of the server's engine in the user's words, by its SQLSTATE class or code.
QString describePostgresError(const QString &state, const QString &engineText)
{
    // Whole SQLSTATE classes are matched by their first two characters and single states exactly.
    // The checks run in order, so 53100 gets its own message before the rest of class 53.
    if (state.startsWith(QLatin1String("08")))
        return QStringLiteral("无法连接数据库服务器,请检查网络和服务器设置:") + engineText;
    if (state == QLatin1String("40001") || state == QLatin1String("40P01") || state == QLatin1String("55P03"))
        return QStringLiteral("数据库正被其他程序使用,请稍后再试.");
    if (state == QLatin1String("42501") || state.startsWith(QLatin1String("28")))
        return QStringLiteral("没有权限访问数据库服务器上的这个年级:") + engineText;
    if (state == QLatin1String("53100")) return QStringLiteral("服务器磁盘已满,数据没有写入.");
    if (state.startsWith(QLatin1String("53")))
        return QStringLiteral("数据库服务器资源不足,数据库操作没有完成.");
    if (state.startsWith(QLatin1String("57"))) return QStringLiteral("数据库服务器中止了操作,请稍后再试.");
    if (state == QLatin1String("23505")) return QStringLiteral("记录重复,没有写入:") + engineText;
    return QStringLiteral("数据库操作失败:") + engineText;
}

QString describeSqlError(const QSqlError &error)
{
    // The database's own text is preferred; the driver's full text is used only when the database
    // gave none.
    const QString engine = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString native = error.nativeErrorCode();
    // The server's errors carry a five-character SQLSTATE; SQLite's result codes have at most
    // four digits.
    if (native.size() == 5) return describePostgresError(native, engine);
    // A driver that could not connect and gave no native code is handled as a connection error by
    // passing a class 08 state.
    if (error.driverText().contains(QLatin1String("Unable to connect")) && native.isEmpty())
        return describePostgresError(QStringLiteral("08000"), engine);
    bool ok = false;
    // An empty or non-numeric native code becomes 0, which matches no result code and leaves the
    // decision to the engine text.
    const int code = native.toInt(&ok);
    return describeSqliteError(ok ? code : 0, engine);
}

QString quoteIdentifier(const QString &name)
{
    // Inner quotes are doubled and the whole name is wrapped, so a"b becomes "a""b".
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Status checkSubjectName(const QString &name)
{
    // The checks run in order: blank, longer than 50 UTF-16 units, a refused character, then a
    // reserved name. The first one that fails gives the message.
    if (name.trimmed().isEmpty()) return fail(QStringLiteral("科目名称不能为空"));
    if (name.size() > 50) return fail(QStringLiteral("科目名称过长"));
    static const QString forbidden = QStringLiteral("\"'`[]().,;:!?%*/\\|<>=+&#@$^~{}");
    for (const QChar c : name) {
        // Control characters, any whitespace (a space inside a name included) and the listed
        // punctuation are refused.
        if (c.category() == QChar::Other_Control || c.isSpace() || forbidden.contains(c))
            return fail(QStringLiteral("科目名称含有不能用作列名的字符"));
    }
    // Reserved names are compared ignoring case, so "id" is refused like "ID".
    if (layout::isReservedName(name)) return fail(QStringLiteral("科目名称与表格固有列重名"));
    return {};
}

bool isValidColumnName(const QString &name)
{
    return checkSubjectName(name).ok();
}

// Every connection has a name of its own, whichever thread opens it.
QString uniqueConnectionName(const QString &prefix)
{
    // The UUID is appended without braces, so each ScoreStore gets a Qt connection name of its
    // own.
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// The five-character test chooses the kind, as in describeSqlError, and the message comes from
// describeSqlError itself.
Failure sqlFailure(const QSqlError &error)
{
    const QString engine = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString native = error.nativeErrorCode();
    if (native.size() == 5) return fail(postgresErrorKind(native), describeSqlError(error));
    bool ok = false;
    const int code = native.toInt(&ok);
    return fail(sqliteErrorKind(ok ? code : 0, engine), describeSqlError(error));
}

FieldType fieldTypeOf(const QString &declared)
{
    // The upper-cased declared type is tested in order: text types, then floating types, then
    // integers. For example, "VARCHAR(50)" is Text, "DOUBLE PRECISION" is Double and "BIGINT" is
    // Long; anything else is Other.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))) return FieldType::Text;
    if (t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("REAL")) ||
        t.contains(QLatin1String("FLOA")))
        return FieldType::Double;
    if (t.contains(QLatin1String("LONG")) || t.contains(QLatin1String("INT"))) return FieldType::Long;
    return FieldType::Other;
}

QString GradeLocation::displayName() const
{
    // A server grade is shown by its grade name, and a file by its name with the extension.
    return onServer() ? grade : QFileInfo(path).fileName();
}

QString GradeLocation::gradeName() const
{
    // completeBaseName drops only the last suffix of the file name.
    return onServer() ? grade : QFileInfo(path).completeBaseName();
}

QString serverConnectionString(const QString &server)
{
    // Text with an "=" or a postgres URI passes through unchanged. Any other text is read as a
    // service name, so "school" becomes "service=school".
    const QString s = server.trimmed();
    if (s.contains(QLatin1Char('=')) || s.startsWith(QLatin1String("postgresql://")) ||
        s.startsWith(QLatin1String("postgres://")))
        return s;
    return QStringLiteral("service=") + s;
}

namespace {

// A null value gives an empty Cell. A Double that will not convert keeps its text, so the cell
// still shows it. A Long falls back to a double and is truncated, so "12.7" becomes 12. Other
// field types give an empty Cell.
Cell cellOf(const QVariant &v, FieldType type)
{
    if (v.isNull()) return {};
    switch (type) {
    case FieldType::Text:
        return v.toString();
    case FieldType::Double: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? Cell(d) : Cell(v.toString());
    }
    case FieldType::Long: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok) return n;
        const double d = v.toDouble(&ok);
        return ok ? Cell(qlonglong(d)) : Cell(v.toString());
    }
    default:
        return {};
    }
}

} // namespace

// The connection name is fixed for the store's life; every open() and close() reuses it.
ScoreStore::ScoreStore() : m_connection(uniqueConnectionName(QStringLiteral("marqivo-"))) {}

ScoreStore::~ScoreStore()
{
    close();
}

QSqlDatabase ScoreStore::database() const
{
    // Passing false looks the connection up without opening it.
    return QSqlDatabase::database(m_connection, false);
}

bool ScoreStore::isOpen() const
{
    // The engine must be set and the named connection must exist and be open; after close() the
    // first test already fails.
    return m_engine && QSqlDatabase::contains(m_connection) && database().isOpen();
}

Status ScoreStore::open(const QString &path)
{
    return open(GradeLocation::file(path));
}

Status ScoreStore::open(const GradeLocation &where)
{
    // Any grade that is open is closed first. On failure, close() clears the engine and location
    // again, so a failed open leaves the store closed.
    close();
    // The engine is chosen by the location alone: server or file.
    m_engine = where.onServer() ? makePostgresEngine() : makeSqliteEngine();
    m_location = where;
    const Status opened = m_engine->open(where, m_connection);
    if (!opened) close();
    return opened;
}

void ScoreStore::close()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The handle lives in its own block so it is gone before removeDatabase runs on the
            // connection.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_engine.reset();
    m_location = {};
    // The transaction flag and the remembered row versions are reset, so nothing from the previous
    // grade carries over.
    m_inTransaction = false;
    m_versions.clear();
}

Status ScoreStore::createGradeDatabase(const QString &path, const QString &adminPassword)
{
    return createGrade(GradeLocation::file(path), adminPassword);
}

Status ScoreStore::createGrade(const GradeLocation &where, const QString &adminPassword)
{
    // Only the hash of the password goes to the new grade. An empty hash stops before anything is
    // created.
    const QString hash = hashPassword(adminPassword);
    if (hash.isEmpty()) return fail(QStringLiteral("无法生成口令摘要."));
    return where.onServer() ? createPostgresGrade(where, hash) : createSqliteGrade(where.path, hash);
}

Result<QStringList> ScoreStore::serverGrades(const QString &server, const QString &password)
{
    return listPostgresGrades(server, password);
}

namespace {

// Prepares `statement`, binds `values` in order and runs it.
Status runBound(QSqlQuery &q, const QString &statement, const QVariantList &values)
{
    // Values are bound positionally, in the order of the list.
    if (!q.prepare(statement)) return sqlFailure(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) return sqlFailure(q.lastError());
    return {};
}

} // namespace

Status ScoreStore::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery q(database());
    // Without values the statement runs as it stands: the server prepares only queries and
    // plain writes, never a change of the table's columns or indexes.
    if (values.isEmpty()) {
        if (!q.exec(statement)) return sqlFailure(q.lastError());
        return {};
    }
    return runBound(q, statement, values);
}

Status ScoreStore::write(const QString &statement, const QVariantList &values)
{
    // Inside an open transaction the statement simply joins it. Otherwise it gets a Transaction of
    // its own, which is committed only after the statement succeeded.
    if (m_inTransaction) return exec(statement, values);
    Transaction tx(*this);
    if (!tx.begun()) return tx.begun();
    if (Status s = exec(statement, values); !s) return s;
    return tx.commit();
}

Status ScoreStore::beginTransaction()
{
    QSqlDatabase db = database();
    // Both the engine and an open connection are needed before a transaction can start.
    if (!m_engine || !db.isOpen()) return fail(QStringLiteral("数据库没有打开."));
    if (!db.transaction()) return sqlFailure(db.lastError());
    // The flag is set before afterBegin, so the rollback() on its failure clears it again.
    m_inTransaction = true;
    if (Status locked = m_engine->afterBegin(db); !locked) {
        rollback();
        return locked;
    }
    return {};
}

Status ScoreStore::commit()
{
    QSqlDatabase db = database();
    // The flag is cleared before committing, so after either outcome the store is out of the
    // transaction. On failure the commit's error is taken before the rollback and returned.
    m_inTransaction = false;
    if (!db.commit()) {
        const Failure why = sqlFailure(db.lastError());
        db.rollback();
        return why;
    }
    return {};
}

void ScoreStore::rollback()
{
    m_inTransaction = false;
    database().rollback();
}

Status ScoreStore::quickCheck()
{
    if (!m_engine) return fail(QStringLiteral("数据库没有打开."));
    return m_engine->quickCheck(database());
}

Result<std::unique_ptr<RowAppender>> ScoreStore::rowAppender(const QStringList &columns, qsizetype rows,
                                                             const BindRow &bind)
{
    // Both the engine and an open connection must be there before the engine's appender is asked
    // for.
    if (!isOpen()) return fail(QStringLiteral("数据库没有打开."));
    return m_engine->rowAppender(database(), columns, rows, bind);
}

std::function<void()> ScoreStore::tuneForBulkWrite()
{
    // When the store is not open, a function that does nothing is returned, so the caller can
    // always call the result.
    if (!isOpen()) return [] {};
    return m_engine->tuneForBulkWrite(database());
}

Status ScoreStore::afterExplicitIds()
{
    if (!isOpen()) return fail(QStringLiteral("数据库没有打开."));
    return m_engine->afterExplicitIds(database());
}

QString ScoreStore::returningId(const QString &insert) const
{
    return m_engine ? m_engine->returningId(insert) : insert;
}

Result<qint64> ScoreStore::insertedId(QSqlQuery &q)
{
    if (!m_engine) return fail(QStringLiteral("数据库没有打开."));
    const auto id = m_engine->insertedId(q);
    // With row versions, the query's second column is remembered as the version of the newly
    // inserted ID.
    if (id && hasRowVersions()) m_versions.insert(*id, q.value(1).toLongLong());
    return id;
}

bool ScoreStore::hasRowVersions() const
{
    // Row versions exist only when the engine names a version column.
    return m_engine && !m_engine->versionColumn().isEmpty();
}

std::optional<qint64> ScoreStore::rowVersion(qint64 id) const
{
    const auto it = m_versions.constFind(id);
    return it == m_versions.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

QString ScoreStore::versionedUpdate(const QStringList &columns) const
{
    return m_engine ? m_engine->versionedUpdate(columns) : QString();
}

Result<bool> ScoreStore::versionHolds(qint64 id)
{
    const auto known = rowVersion(id);
    // Without an engine, or for an ID whose version was never remembered, the answer is false
    // rather than a failure.
    if (!m_engine || !known) return false;
    QSqlQuery q(database());
    if (!q.prepare(m_engine->versionOf())) return sqlFailure(q.lastError());
    q.addBindValue(id);
    if (!q.exec()) return sqlFailure(q.lastError());
    // A row that is gone returns no result and gives false, as does a changed version. For
    // example, a remembered version of 3 against a stored 4 gives false.
    return q.next() && q.value(0).toLongLong() == *known;
}

void ScoreStore::rememberRowVersion(qint64 id, qint64 version)
{
    m_versions.insert(id, version);
}

// ---- accounts --------------------------------------------------------------------------------
Result<QList<Account>> ScoreStore::accounts()
{
    QSqlQuery q(database());
    // The accounts come back in the table's 编号 order.
    if (!q.exec(sql::listAccounts)) return sqlFailure(q.lastError());
    QList<Account> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

Result<std::optional<QString>> ScoreStore::storedPassword(const QString &user)
{
    QSqlQuery q(database());
    if (!q.prepare(sql::accountPassword)) return sqlFailure(q.lastError());
    q.addBindValue(user);
    if (!q.exec()) return sqlFailure(q.lastError());
    // An unknown user gives an empty optional rather than a failure, so userExists can tell "no
    // such user" apart from a failing query.
    if (!q.next()) return std::optional<QString>();
    return std::optional<QString>(q.value(0).toString());
}

Result<bool> ScoreStore::userExists(const QString &user)
{
    const auto stored = storedPassword(user);
    if (!stored) return stored.failure();
    return stored->has_value();
}

Status ScoreStore::addAccount(const QString &user, const QString &stored)
{
    return exec(sql::insertAccount, {user, stored});
}

Status ScoreStore::setStoredPassword(const QString &user, const QString &stored)
{
    // The password is bound first and the user second, matching the statement's placeholders.
    return exec(sql::changePassword, {stored, user});
}

Status ScoreStore::deleteAccount(const QString &user)
{
    return exec(sql::deleteAccount, {user});
}

// ---- schema ----------------------------------------------------------------------------------

Result<QList<Field>> ScoreStore::fields()
{
    if (!m_engine) return fail(QStringLiteral("数据库没有打开."));
    return m_engine->fields(database());
}

Status ScoreStore::addColumn(const QString &name, FieldType type)
{
    const auto existing = fields();
    if (!existing) return existing.failure();
    // An existing column with the same name, compared ignoring case, counts as success without any
    // change, so adding a column twice does no harm.
    if (std::any_of(existing->begin(), existing->end(),
                    [&](const Field &f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; }))
        return {};
    // Only a new name is checked by the engine, and the ALTER runs with the quoted name and the
    // engine's type text.
    if (Status usable = m_engine->checkColumnName(name); !usable) return usable;
    return exec(sql::addColumn.arg(quoteIdentifier(name), m_engine->columnType(type)));
}

Status ScoreStore::dropScoreIndexes()
{
    // The second index is dropped only after the first drop succeeded; otherwise the first failure
    // is returned.
    Status s = exec(sql::dropScoreKey);
    return s ? exec(sql::dropScoreClass) : s;
}

Status ScoreStore::createScoreIndexes()
{
    // This keeps the same order rule as dropScoreIndexes.
    Status s = exec(sql::createScoreKey);
    return s ? exec(sql::createScoreClass) : s;
}

Status ScoreStore::dropColumn(const QString &name)
{
    return exec(sql::dropColumn.arg(quoteIdentifier(name)));
}

// ---- reads -----------------------------------------------------------------------------------

Result<QList<ClassStudents>> ScoreStore::classStudents()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql::studentsByClass)) return sqlFailure(q.lastError());
    struct Entry
    {
        QString student;
        QString number;
        qint64 firstId;
    };
    struct Group
    {
        QString className;
        qint64 firstId;
        QList<Entry> students;
    };
    QHash<QString, int> index;
    QList<Group> groups;
    // Classes become groups in the order they are first seen; `index` maps a class name to its
    // slot in `groups`.
    while (q.next()) {
        const QString cls = q.value(0).toString();
        const qint64 id = q.value(3).toLongLong();
        auto it = index.find(cls);
        if (it == index.end()) {
            it = index.insert(cls, int(groups.size()));
            groups.append({cls, id, {}});
        }
        Group &g = groups[*it];
        // A class's firstId is the smallest first ID among its students.
        g.firstId = std::min(g.firstId, id);
        g.students.append({q.value(1).toString(), q.value(2).toString(), id});
    }
    // Classes are ordered by the earliest row any of their students has in the table.
    std::sort(groups.begin(), groups.end(),
              [](const Group &a, const Group &b) { return a.firstId < b.firstId; });
    QList<ClassStudents> out;
    out.reserve(groups.size());
    for (Group &g : groups) {
        // Students are compared by number as text, so "10" comes before "9". Equal numbers keep
        // the order of their earliest rows.
        std::stable_sort(g.students.begin(), g.students.end(), [](const Entry &a, const Entry &b) {
            if (a.number != b.number) return a.number < b.number;
            return a.firstId < b.firstId;
        });
        ClassStudents cs{g.className, {}};
        cs.students.reserve(g.students.size());
        for (const Entry &e : g.students)
            cs.students.append(e.student);
        out.append(cs);
    }
    return out;
}

Result<QList<ClassSize>> ScoreStore::classSizes()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql::sizesByClass)) return sqlFailure(q.lastError());
    QHash<QString, int> index;
    QList<std::pair<qint64, ClassSize>> classes; // first ID, class
    while (q.next()) {
        const QString cls = q.value(0).toString();
        const qint64 first = q.value(2).toLongLong();
        auto it = index.find(cls);
        if (it == index.end()) {
            // New classes are added in the order they arrive, and their first ID and counts are
            // merged below.
            it = index.insert(cls, int(classes.size()));
            classes.append({first, ClassSize{cls, 0, false}});
        }
        auto &[firstId, size] = classes[*it];
        firstId = std::min(firstId, first);
        size.students += q.value(1).toInt();
        // The class is flagged once any of its rows reports a blank name.
        size.emptyName = size.emptyName || q.value(3).toInt() != 0;
    }
    // An error while stepping through the results is reported instead of returning partial sizes.
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    // Classes are ordered by the first ID of their earliest student, as in classStudents.
    std::sort(classes.begin(), classes.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ClassSize> out;
    out.reserve(classes.size());
    for (auto &c : classes)
        out.append(std::move(c.second));
    return out;
}

Result<ScoreTable> ScoreStore::loadRows(const QString &statement, const QVariantList &values)
{
    const auto all = fields();
    if (!all) return all.failure();
    const QString version = m_engine->versionColumn();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    // The statement's %1 becomes ", " plus the version column, or nothing when the engine has no
    // versions.
    if (!q.prepare(statement.arg(version.isEmpty() ? QString() : QStringLiteral(", ") + version)))
        return sqlFailure(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) return sqlFailure(q.lastError());
    ScoreTable out;
    // The fields after ID, so out.fields index i is query column i + 1, since the select * rows
    // begin with ID.
    out.fields = all->mid(1);
    QStringList header;
    for (const Field &f : out.fields)
        header.append(f.name);
    out.table = CellTable(header);
    const int n = int(out.fields.size());
    while (q.next()) {
        QList<Cell> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(cellOf(q.value(i + 1), out.fields[i].type));
        // IDs are kept parallel to the rows: out.ids[k] belongs to out.table.rows[k].
        const qint64 id = q.value(0).toLongLong();
        out.ids.append(id);
        // The version follows the n fields after ID, at query column n + 1.
        if (!version.isEmpty()) m_versions.insert(id, q.value(n + 1).toLongLong());
        out.table.rows.append(std::move(row));
    }
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    return out;
}

Result<ScoreTable> ScoreStore::loadAll()
{
    return loadRows(sql::allRows, {});
}

Result<ScoreTable> ScoreStore::loadSelection(const Selection &s)
{
    switch (s.level) {
    case NodeLevel::Grade:
        return loadRows(sql::gradeRows, {s.exam});
    case NodeLevel::Class:
        return loadRows(sql::classRows, {s.exam, s.className});
    case NodeLevel::Student:
        return loadRows(sql::studentRows, {s.className, s.student});
    }
    // A level that matches no case falls through to this failure.
    return fail(QStringLiteral("无效的选择."));
}

Status ScoreStore::runSelection(QSqlQuery &q, const QString &what, const std::optional<Selection> &s)
{
    if (!isOpen()) return fail(QStringLiteral("数据库没有打开."));
    q.setForwardOnly(true);
    // Without a selection, every row is read in ID order.
    QString statement = sql::selectAll;
    QVariantList values;
    if (s) {
        switch (s->level) {
        case NodeLevel::Grade:
            statement = sql::selectGrade;
            values = {s->exam};
            break;
        case NodeLevel::Class:
            statement = sql::selectClass;
            values = {s->exam, s->className};
            break;
        case NodeLevel::Student:
            statement = sql::selectStudent;
            values = {s->className, s->student};
            break;
        }
    }
    // `what` fills the %1 of the chosen statement, and the selection's values are bound in order.
    return runBound(q, statement.arg(what), values);
}

Result<QList<qint64>> ScoreStore::loadIds(const std::optional<Selection> &selection)
{
    if (!isOpen()) return fail(QStringLiteral("数据库没有打开."));
    const QString version = m_engine->versionColumn();
    QSqlQuery q(database());
    // Only the ID is selected, with the version after it when the engine has one.
    if (Status run = runSelection(
            q, version.isEmpty() ? QStringLiteral("ID") : QStringLiteral("ID, ") + version, selection);
        !run)
        return run.failure();
    QList<qint64> ids;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        ids.append(id);
        // Each row's version is remembered as its ID is read.
        if (!version.isEmpty()) m_versions.insert(id, q.value(1).toLongLong());
    }
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    return ids;
}

Result<QList<QList<Cell>>> ScoreStore::loadRowsById(const QList<qint64> &ids, const QList<Field> &shown,
                                                    QList<qint64> *versions)
{
    if (!isOpen()) return fail(QStringLiteral("数据库没有打开."));
    const int n = int(shown.size());
    // The result has one row per requested ID, in the order given, each with n empty cells. A row
    // that is not found stays empty.
    QList<QList<Cell>> out(ids.size(), QList<Cell>(n));
    const QString version = versions ? m_engine->versionColumn() : QString();
    // Versions start at 0, which is what a row that is not found keeps.
    if (versions) *versions = QList<qint64>(ids.size(), 0);
    QHash<qint64, qsizetype> at;
    at.reserve(ids.size());
    // A repeated ID maps to its last position, so only that position gets filled.
    for (qsizetype i = 0; i < ids.size(); ++i)
        at.insert(ids[i], i);
    // Few IDs per statement, the statement prepared once for every full step: binding a value
    // looks its place up among all of the statement's, so a long list costs more per ID.
    constexpr qsizetype chunk = 64;
    const QString versionPart = version.isEmpty() ? QString() : QStringLiteral(", ") + version;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    qsizetype prepared = 0;
    // For 150 IDs the steps are 64, 64 and 22. The statement is prepared for 64, reused for the
    // second step, and prepared again for 22.
    for (qsizetype from = 0; from < ids.size(); from += chunk) {
        const qsizetype count = std::min(chunk, ids.size() - from);
        if (count != prepared) {
            const QStringList marks(count, QStringLiteral("?"));
            if (!q.prepare(sql::rowsById.arg(marks.join(QLatin1Char(',')), versionPart)))
                return sqlFailure(q.lastError());
            prepared = count;
        }
        for (qsizetype i = 0; i < count; ++i)
            q.bindValue(int(i), ids[from + i]);
        if (!q.exec()) return sqlFailure(q.lastError());
        // The version is the record's last column, after the select * columns.
        const int versionAt = q.record().count() - 1;
        while (q.next()) {
            const auto it = at.constFind(q.value(0).toLongLong());
            // Rows whose ID was not requested are skipped.
            if (it == at.constEnd()) continue;
            QList<Cell> &row = out[*it];
            for (int i = 0; i < n; ++i)
                row[i] = cellOf(q.value(i + 1), shown[i].type);
            if (!version.isEmpty()) (*versions)[*it] = q.value(versionAt).toLongLong();
        }
        if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    }
    return out;
}

Result<QHash<qint64, Cell>> ScoreStore::loadColumn(const std::optional<Selection> &selection,
                                                   const Field &field)
{
    QSqlQuery q(database());
    // This reads the ID and one quoted column over the same selection as loadIds, giving one cell
    // per ID.
    if (Status run = runSelection(q, QStringLiteral("ID, ") + quoteIdentifier(field.name), selection); !run)
        return run.failure();
    QHash<qint64, Cell> out;
    while (q.next())
        out.insert(q.value(0).toLongLong(), cellOf(q.value(1), field.type));
    if (q.lastError().type() != QSqlError::NoError) return sqlFailure(q.lastError());
    return out;
}

Result<qint64> ScoreStore::rowCount()
{
    QSqlQuery q(database());
    // A count that returns no row is treated as a failure.
    if (!q.exec(sql::countRows) || !q.next()) return sqlFailure(q.lastError());
    return q.value(0).toLongLong();
}

// ---- deletions -------------------------------------------------------------------------------

Status ScoreStore::deleteExam(const QString &exam)
{
    // Each deletion goes through write(), so it runs in a transaction of its own unless one is
    // already open.
    return write(sql::deleteExam, {exam});
}
Status ScoreStore::deleteExamClass(const QString &exam, const QString &c)
{
    return write(sql::deleteExamClass, {exam, c});
}
Status ScoreStore::deleteExamStudent(const QString &exam, const QString &c, const QString &s)
{
    return write(sql::deleteExamStudent, {exam, c, s});
}
Status ScoreStore::deleteClass(const QString &c)
{
    return write(sql::deleteClass, {c});
}
Status ScoreStore::deleteStudent(const QString &c, const QString &s)
{
    return write(sql::deleteStudent, {c, s});
}

Status ScoreStore::clearAllScores()
{
    // The fields are read before the transaction begins.
    const auto all = fields();
    if (!all) return all.failure();
    Transaction tx(*this);
    if (!tx.begun()) return tx.begun();
    if (Status s = exec(sql::deleteAll); !s) return s;
    // Every field from index 6 on is dropped, 班名 included, leaving ID and the five identifying
    // columns as in a new grade's table.
    for (qsizetype i = layout::baseFieldCount; i < all->size(); ++i)
        if (Status s = dropColumn(all->at(i).name); !s) return s;
    return tx.commit();
}

Result<qint64> ScoreStore::countDeletion(const Selection &s, bool allExams)
{
    // A grade selection across all exams covers the whole table, so the plain row count answers
    // it.
    if (allExams && s.level == NodeLevel::Grade) return rowCount();
    QString text;
    QVariantList values;
    switch (s.level) {
    case NodeLevel::Grade:
        text = sql::countExam;
        values = {s.exam};
        break;
    case NodeLevel::Class:
        // Counting across all exams drops the exam condition; the values lists match each
        // statement's placeholders in order.
        text = allExams ? sql::countClass : sql::countExamClass;
        values = allExams ? QVariantList{s.className} : QVariantList{s.exam, s.className};
        break;
    case NodeLevel::Student:
        text = allExams ? sql::countStudent : sql::countExamStudent;
        values =
            allExams ? QVariantList{s.className, s.student} : QVariantList{s.exam, s.className, s.student};
        break;
    }
    QSqlQuery q(database());
    if (!q.prepare(text)) return sqlFailure(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    // Both a failed execution and a count with no row are reported as failures.
    if (!q.exec() || !q.next()) return sqlFailure(q.lastError());
    return q.value(0).toLongLong();
}

Status ScoreStore::backupTo(const QString &targetPath)
{
    // An existing file is refused before anything else, with the ExistsAlready kind, so it is
    // never overwritten.
    if (QFileInfo::exists(targetPath))
        return fail(FailureKind::ExistsAlready, QStringLiteral("备份文件%1已经存在").arg(targetPath));
    if (!m_engine) return fail(QStringLiteral("数据库没有打开."));
    return m_engine->backupTo(*this, targetPath);
}

Status ScoreStore::restoreFrom(const QString &sourcePath)
{
    // Restoring needs an open connection, not just an engine.
    if (!isOpen()) return fail(QStringLiteral("数据库没有打开."));
    return m_engine->restoreFrom(*this, sourcePath);
}

} // namespace marqivo
