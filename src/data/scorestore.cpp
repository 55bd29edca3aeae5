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

#include <sqlite3.h>

namespace marqivo {

// ---- statement texts -------------------------------------------------------------------------
namespace sql {
const QString createScores = QStringLiteral(
    "CREATE TABLE gy_cj (ID INTEGER PRIMARY KEY AUTOINCREMENT, 成绩名称 VARCHAR(50), 班级 VARCHAR(50), "
    "学号 VARCHAR(50), 考号 VARCHAR(50), 姓名 VARCHAR(50))");
const QString createScoreKey = QStringLiteral("CREATE INDEX IF NOT EXISTS gy_cj_key ON gy_cj (成绩名称, 考号, 姓名)");
const QString createScoreClass = QStringLiteral("CREATE INDEX IF NOT EXISTS gy_cj_class ON gy_cj (班级, 姓名)");
const QString dropScoreKey = QStringLiteral("DROP INDEX IF EXISTS gy_cj_key");
const QString dropScoreClass = QStringLiteral("DROP INDEX IF EXISTS gy_cj_class");
const QString createManager = QStringLiteral(
    "CREATE TABLE manager (编号 INTEGER PRIMARY KEY AUTOINCREMENT, 用户名 VARCHAR(50), 密码 VARCHAR(50), "
    "权限 LONG DEFAULT 0)");
const QString insertAccount = QStringLiteral("insert into manager (用户名,密码) values (?,?)");
const QString listAccounts = QStringLiteral("select 用户名, 密码 from manager order by 编号");
const QString accountPassword = QStringLiteral("select 密码 from manager where 用户名=?");
const QString changePassword = QStringLiteral("update manager  set   密码=?  where  用户名=?");
const QString deleteAccount = QStringLiteral("delete from manager  where 用户名=?");
const QString tables = QStringLiteral("select name from sqlite_master where type='table' and name in ('gy_cj','manager')");
const QString columns = QStringLiteral("PRAGMA table_info(gy_cj)");
const QString studentsByClass = QStringLiteral(
    "select 班级, 姓名, min(学号), min(ID) from gy_cj group by 班级, 姓名");
const QString allRows = QStringLiteral("select * from gy_cj  order by ID asc");
const QString gradeRows = QStringLiteral("select * from gy_cj  where 成绩名称=? order by id ASC ");
const QString classRows = QStringLiteral("select * from gy_cj  where 成绩名称=? and  班级=? order by id ASC ");
const QString studentRows = QStringLiteral("select * from gy_cj  where  班级=? and  姓名=? order by id ASC ");
const QString countRows = QStringLiteral("select count(*) from gy_cj");
const QString deleteExam = QStringLiteral("delete from gy_cj  where 成绩名称=?");
const QString deleteExamClass = QStringLiteral("delete from gy_cj  where 成绩名称=? and  班级=?");
const QString deleteExamStudent = QStringLiteral("delete from gy_cj  where 成绩名称=? and  班级=? and  姓名=?");
const QString deleteClass = QStringLiteral("delete from gy_cj  where  班级=?");
const QString deleteStudent = QStringLiteral("delete from gy_cj  where   班级=? and  姓名=?");
const QString deleteAll = QStringLiteral("delete from  gy_cj  ");
// What each deletion above would remove, counted before the user is asked.
const QString countExam = QStringLiteral("select count(*) from gy_cj where 成绩名称=?");
const QString countExamClass = QStringLiteral("select count(*) from gy_cj where 成绩名称=? and 班级=?");
const QString countExamStudent = QStringLiteral("select count(*) from gy_cj where 成绩名称=? and 班级=? and 姓名=?");
const QString countClass = QStringLiteral("select count(*) from gy_cj where 班级=?");
const QString countStudent = QStringLiteral("select count(*) from gy_cj where 班级=? and 姓名=?");
const QString addColumn = QStringLiteral("ALTER TABLE gy_cj ADD COLUMN %1 %2");
const QString dropColumn = QStringLiteral("ALTER TABLE gy_cj DROP COLUMN %1");
const QString backup = QStringLiteral("VACUUM INTO ?");
const QString engineVersion = QStringLiteral("select sqlite_version()");
const QString quickCheck = QStringLiteral("PRAGMA quick_check");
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
    const QString lower = engineText.toLower();
    if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        return QStringLiteral("数据库正被其他程序使用,请稍后再试.");
    if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
        return QStringLiteral("数据库文件是只读的,不能修改.");
    if (lower.contains(QLatin1String("full")))
        return QStringLiteral("磁盘已满,数据没有写入.");
    if (lower.contains(QLatin1String("malformed")) || lower.contains(QLatin1String("not a database")))
        return QStringLiteral("数据库文件已经损坏.");
    if (lower.contains(QLatin1String("disk i/o")))
        return QStringLiteral("读写数据库文件时出错,磁盘可能已满或已经损坏.");
    return QStringLiteral("数据库操作失败:") + engineText;
}

QString describeSqlError(const QSqlError &error)
{
    const QString engine = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return describeSqliteError(ok ? code : 0, engine);
}

QString quoteIdentifier(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

bool isValidColumnName(const QString &name, QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (name.trimmed().isEmpty())
        return fail(QStringLiteral("科目名称不能为空"));
    if (name.size() > 50)
        return fail(QStringLiteral("科目名称过长"));
    static const QString forbidden = QStringLiteral("\"'`[]().,;:!?%*/\\|<>=+&#@$^~{}");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.isSpace() || forbidden.contains(c))
            return fail(QStringLiteral("科目名称含有不能用作列名的字符"));
    }
    if (layout::isReservedName(name))
        return fail(QStringLiteral("科目名称与表格固有列重名"));
    return true;
}

namespace {

// Every connection has a name of its own, whichever thread opens it.
QString uniqueConnectionName(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

Failure sqlFailure(const QSqlError &error) { return fail(describeSqlError(error)); }

FieldType fieldTypeOf(const QString &declared)
{
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")))
        return FieldType::Text;
    if (t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")))
        return FieldType::Double;
    if (t.contains(QLatin1String("LONG")) || t.contains(QLatin1String("INT")))
        return FieldType::Long;
    return FieldType::Other;
}

QString typeName(FieldType type)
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

bool looksLikeSqlite(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

Cell cellOf(const QVariant &v, FieldType type)
{
    if (v.isNull())
        return {};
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
        if (ok)
            return n;
        const double d = v.toDouble(&ok);
        return ok ? Cell(qlonglong(d)) : Cell(v.toString());
    }
    default:
        return {};
    }
}

} // namespace

ScoreStore::ScoreStore()
    : m_connection(uniqueConnectionName(QStringLiteral("marqivo-")))
{
}

ScoreStore::~ScoreStore() { close(); }

QSqlDatabase ScoreStore::database() const { return QSqlDatabase::database(m_connection, false); }

bool ScoreStore::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && database().isOpen();
}

Status ScoreStore::open(const QString &path)
{
    close();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return fail(QStringLiteral("数据库不存在.请重新下载或建立数据库."));
    if (!looksLikeSqlite(path))
        return fail(QStringLiteral("文件%1不是本软件的年级数据库,或已经损坏.").arg(info.fileName()));
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open())
            failure = QStringLiteral("无法打开数据库%1:%2").arg(info.fileName(), describeSqlError(db.lastError()));
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connection);
        return fail(failure);
    }
    m_path = path;
    Status checked = verifyEngine();
    if (checked)
        checked = verifySchema();
    if (!checked)
        close();
    return checked;
}

// The import writes through the connection's own SQLite handle, with the SQLite library this
// program links; both must be one and the same library version, or the handle cannot be trusted.
Status ScoreStore::verifyEngine()
{
    QSqlQuery q(database());
    if (!q.exec(sql::engineVersion) || !q.next())
        return fail(QStringLiteral("数据库文件%1已经损坏或被其他程序锁定:%2")
                        .arg(QFileInfo(m_path).fileName(), describeSqlError(q.lastError())));
    const QString driver = q.value(0).toString();
    const QString linked = QString::fromLatin1(sqlite3_libversion());
    if (driver != linked)
        return fail(QStringLiteral("数据库引擎版本不一致(Qt数据库驱动为SQLite %1,本程序为SQLite %2),请重新安装本软件.")
                        .arg(driver, linked));
    return {};
}

Status ScoreStore::verifySchema()
{
    QSqlQuery q(database());
    if (!q.exec(sql::tables))
        return fail(QStringLiteral("数据库文件%1已经损坏或被其他程序锁定:%2")
                        .arg(QFileInfo(m_path).fileName(), describeSqlError(q.lastError())));
    int found = 0;
    while (q.next())
        ++found;
    if (found != 2)
        return fail(QStringLiteral("文件%1不是本软件的年级数据库,或已经损坏.").arg(QFileInfo(m_path).fileName()));
    return {};
}

void ScoreStore::close()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_path.clear();
}

Status ScoreStore::createGradeDatabase(const QString &path, const QString &adminPassword)
{
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("数据库%1已经存在,不能覆盖.").arg(QFileInfo(path).fileName()));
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
            const QString hash = hashPassword(adminPassword);
            bool ok = !hash.isEmpty() && db.transaction() && q.exec(sql::createScores) && q.exec(sql::createScoreKey) &&
                      q.exec(sql::createScoreClass) && q.exec(sql::createManager) && q.prepare(sql::insertAccount);
            if (ok) {
                q.addBindValue(QStringLiteral("admin"));
                q.addBindValue(hash);
                ok = q.exec();
            }
            ok = ok && db.commit();
            if (!ok)
                failure = describeSqlError(q.lastError().type() != QSqlError::NoError ? q.lastError() : db.lastError());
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

Status ScoreStore::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery q(database());
    if (!q.prepare(statement))
        return sqlFailure(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return sqlFailure(q.lastError());
    return {};
}

Status ScoreStore::beginTransaction()
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        return fail(QStringLiteral("数据库没有打开."));
    if (!db.transaction())
        return sqlFailure(db.lastError());
    return {};
}

Status ScoreStore::commit()
{
    QSqlDatabase db = database();
    if (!db.commit()) {
        const Failure why = sqlFailure(db.lastError());
        db.rollback();
        return why;
    }
    return {};
}

void ScoreStore::rollback() { database().rollback(); }

Status ScoreStore::quickCheck()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql::quickCheck))
        return fail(describeSqlError(q.lastError()));
    // One row "ok" when sound, else one row per problem found.
    if (q.next() && q.value(0).toString() == QLatin1String("ok") && !q.next())
        return {};
    return fail(QStringLiteral("数据库文件已经损坏."));
}

// ---- accounts --------------------------------------------------------------------------------

Result<QList<Account>> ScoreStore::accounts()
{
    QSqlQuery q(database());
    if (!q.exec(sql::listAccounts))
        return sqlFailure(q.lastError());
    QList<Account> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

Result<std::optional<QString>> ScoreStore::storedPassword(const QString &user)
{
    QSqlQuery q(database());
    if (!q.prepare(sql::accountPassword))
        return sqlFailure(q.lastError());
    q.addBindValue(user);
    if (!q.exec())
        return sqlFailure(q.lastError());
    if (!q.next())
        return std::optional<QString>();
    return std::optional<QString>(q.value(0).toString());
}

Result<bool> ScoreStore::userExists(const QString &user)
{
    const auto stored = storedPassword(user);
    if (!stored)
        return stored.failure();
    return stored->has_value();
}

Status ScoreStore::addAccount(const QString &user, const QString &stored) { return exec(sql::insertAccount, {user, stored}); }

Status ScoreStore::setStoredPassword(const QString &user, const QString &stored)
{
    return exec(sql::changePassword, {stored, user});
}

Status ScoreStore::deleteAccount(const QString &user) { return exec(sql::deleteAccount, {user}); }

// ---- schema ----------------------------------------------------------------------------------

Result<QList<Field>> ScoreStore::fields()
{
    QSqlQuery q(database());
    if (!q.exec(sql::columns))
        return sqlFailure(q.lastError());
    QList<Field> out;
    while (q.next())
        out.append({q.value(1).toString(), fieldTypeOf(q.value(2).toString())});
    if (out.isEmpty())
        return fail(QStringLiteral("数据库中没有成绩表gy_cj."));
    return out;
}

Status ScoreStore::addColumn(const QString &name, FieldType type)
{
    const auto existing = fields();
    if (!existing)
        return existing.failure();
    if (std::any_of(existing->begin(), existing->end(),
                    [&](const Field &f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; }))
        return {};
    return exec(sql::addColumn.arg(quoteIdentifier(name), typeName(type)));
}

Status ScoreStore::dropScoreIndexes()
{
    Status s = exec(sql::dropScoreKey);
    return s ? exec(sql::dropScoreClass) : s;
}

Status ScoreStore::createScoreIndexes()
{
    Status s = exec(sql::createScoreKey);
    return s ? exec(sql::createScoreClass) : s;
}

Status ScoreStore::dropColumn(const QString &name) { return exec(sql::dropColumn.arg(quoteIdentifier(name))); }

// ---- reads -----------------------------------------------------------------------------------

Result<QList<ClassStudents>> ScoreStore::classStudents()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql::studentsByClass))
        return sqlFailure(q.lastError());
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
    while (q.next()) {
        const QString cls = q.value(0).toString();
        const qint64 id = q.value(3).toLongLong();
        auto it = index.find(cls);
        if (it == index.end()) {
            it = index.insert(cls, int(groups.size()));
            groups.append({cls, id, {}});
        }
        Group &g = groups[*it];
        g.firstId = std::min(g.firstId, id);
        g.students.append({q.value(1).toString(), q.value(2).toString(), id});
    }
    std::sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.firstId < b.firstId; });
    QList<ClassStudents> out;
    out.reserve(groups.size());
    for (Group &g : groups) {
        std::stable_sort(g.students.begin(), g.students.end(), [](const Entry &a, const Entry &b) {
            if (a.number != b.number)
                return a.number < b.number;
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

Result<ScoreTable> ScoreStore::loadRows(const QString &statement, const QVariantList &values)
{
    const auto all = fields();
    if (!all)
        return all.failure();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        return sqlFailure(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return sqlFailure(q.lastError());
    ScoreTable out;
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
        out.ids.append(q.value(0).toLongLong());
        out.table.rows.append(std::move(row));
    }
    if (q.lastError().type() != QSqlError::NoError)
        return sqlFailure(q.lastError());
    return out;
}

Result<ScoreTable> ScoreStore::loadAll() { return loadRows(sql::allRows, {}); }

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
    return fail(QStringLiteral("无效的选择."));
}

Result<qint64> ScoreStore::rowCount()
{
    QSqlQuery q(database());
    if (!q.exec(sql::countRows) || !q.next())
        return sqlFailure(q.lastError());
    return q.value(0).toLongLong();
}

// ---- deletions -------------------------------------------------------------------------------

Status ScoreStore::deleteExam(const QString &exam) { return exec(sql::deleteExam, {exam}); }
Status ScoreStore::deleteExamClass(const QString &exam, const QString &c) { return exec(sql::deleteExamClass, {exam, c}); }
Status ScoreStore::deleteExamStudent(const QString &exam, const QString &c, const QString &s)
{
    return exec(sql::deleteExamStudent, {exam, c, s});
}
Status ScoreStore::deleteClass(const QString &c) { return exec(sql::deleteClass, {c}); }
Status ScoreStore::deleteStudent(const QString &c, const QString &s) { return exec(sql::deleteStudent, {c, s}); }

Status ScoreStore::clearAllScores()
{
    const auto all = fields();
    if (!all)
        return all.failure();
    Transaction tx(*this);
    if (!tx.begun())
        return tx.begun();
    if (Status s = exec(sql::deleteAll); !s)
        return s;
    for (qsizetype i = layout::baseFieldCount; i < all->size(); ++i)
        if (Status s = dropColumn(all->at(i).name); !s)
            return s;
    return tx.commit();
}

Result<qint64> ScoreStore::countDeletion(const Selection &s, bool allExams)
{
    if (allExams && s.level == NodeLevel::Grade)
        return rowCount();
    QString text;
    QVariantList values;
    switch (s.level) {
    case NodeLevel::Grade:
        text = sql::countExam;
        values = {s.exam};
        break;
    case NodeLevel::Class:
        text = allExams ? sql::countClass : sql::countExamClass;
        values = allExams ? QVariantList{s.className} : QVariantList{s.exam, s.className};
        break;
    case NodeLevel::Student:
        text = allExams ? sql::countStudent : sql::countExamStudent;
        values = allExams ? QVariantList{s.className, s.student} : QVariantList{s.exam, s.className, s.student};
        break;
    }
    QSqlQuery q(database());
    if (!q.prepare(text))
        return sqlFailure(q.lastError());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return sqlFailure(q.lastError());
    return q.value(0).toLongLong();
}

Status ScoreStore::backupTo(const QString &targetPath)
{
    if (QFileInfo::exists(targetPath))
        return fail(QStringLiteral("备份文件%1已经存在").arg(targetPath));
    Status s = exec(sql::backup, {targetPath});
    if (!s)
        QFile::remove(targetPath);
    return s;
}

sqlite3 *ScoreStore::sqliteHandle() const
{
    if (!isOpen())
        return nullptr;
    const QVariant v = database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

Status ScoreStore::restoreFrom(const QString &sourcePath)
{
    sqlite3 *target = sqliteHandle();
    if (!target)
        return fail(QStringLiteral("数据库没有打开."));
    sqlite3 *source = nullptr;
    const QByteArray name = QFile::encodeName(sourcePath);
    if (sqlite3_open_v2(name.constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const QString why = source ? QString::fromUtf8(sqlite3_errmsg(source)) : QString();
        sqlite3_close(source);
        return fail(QStringLiteral("无法打开备份文件:") + why);
    }
    sqlite3_busy_timeout(source, 3000);
    // The backup interface copies every page into this connection's file in one write
    // transaction: other connections see either the old grade or the restored one, and a failure
    // half-way leaves the old one.
    Status result;
    sqlite3_backup *copy = sqlite3_backup_init(target, "main", source, "main");
    if (!copy) {
        result = fail(QStringLiteral("恢复失败:") + QString::fromUtf8(sqlite3_errmsg(target)));
    } else {
        int rc = SQLITE_OK;
        for (int tries = 0; tries < 60; ++tries) {
            rc = sqlite3_backup_step(copy, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            sqlite3_sleep(50);
        }
        const int finished = sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE)
            result = fail(rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                              ? QStringLiteral("数据库正被其他程序使用,请稍后再试.")
                              : QStringLiteral("恢复失败:") + QString::fromUtf8(sqlite3_errstr(rc)));
        else if (finished != SQLITE_OK)
            result = fail(QStringLiteral("恢复失败:") + QString::fromUtf8(sqlite3_errstr(finished)));
    }
    sqlite3_close(source);
    return result;
}

} // namespace marqivo
