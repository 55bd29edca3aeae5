// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/scorestore.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <atomic>

#include "data/passwords.h"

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
const QString examsAndClasses = QStringLiteral("select  成绩名称,班级  from gy_cj  order by ID asc");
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
const QString addColumn = QStringLiteral("ALTER TABLE gy_cj ADD COLUMN %1 %2");
const QString dropColumn = QStringLiteral("ALTER TABLE gy_cj DROP COLUMN %1");
const QString backup = QStringLiteral("VACUUM INTO ?");
} // namespace sql

QString describeSqlError(const QSqlError &error)
{
    const QString engine = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    const QString lower = engine.toLower();
    if (lower.contains(QLatin1String("locked")) || lower.contains(QLatin1String("busy")))
        return QStringLiteral("数据库正被其他程序使用,请稍后再试.");
    if (lower.contains(QLatin1String("readonly")) || lower.contains(QLatin1String("read-only")))
        return QStringLiteral("数据库文件是只读的,不能修改.");
    if (lower.contains(QLatin1String("full")))
        return QStringLiteral("磁盘已满,数据没有写入.");
    if (lower.contains(QLatin1String("malformed")) || lower.contains(QLatin1String("not a database")) ||
        lower.contains(QLatin1String("disk i/o")))
        return QStringLiteral("数据库文件已经损坏.");
    return QStringLiteral("数据库操作失败:") + engine;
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
    static const QStringList reserved = {QStringLiteral("ID"), QStringLiteral("成绩名称"), QStringLiteral("班级"),
                                         QStringLiteral("学号"), QStringLiteral("考号"), QStringLiteral("姓名"),
                                         QStringLiteral("班名")};
    if (reserved.contains(name, Qt::CaseInsensitive))
        return fail(QStringLiteral("科目名称与表格固有列重名"));
    return true;
}

namespace {

std::atomic<int> connectionCounter{0};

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
    : m_connection(QStringLiteral("marqivo-%1").arg(connectionCounter.fetch_add(1)))
{
}

ScoreStore::~ScoreStore() { close(); }

QSqlDatabase ScoreStore::database() const { return QSqlDatabase::database(m_connection, false); }

bool ScoreStore::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && database().isOpen();
}

bool ScoreStore::open(const QString &path)
{
    close();
    m_lastError.clear();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        m_lastError = QStringLiteral("数据库不存在.请重新下载或建立数据库.");
        return false;
    }
    if (!looksLikeSqlite(path)) {
        m_lastError = QStringLiteral("文件%1不是本软件的年级数据库,或已经损坏.").arg(info.fileName());
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            m_lastError = QStringLiteral("无法打开数据库%1:%2").arg(info.fileName(), db.lastError().text());
        }
    }
    if (!m_lastError.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connection);
        return false;
    }
    m_path = path;
    if (!verifySchema()) {
        const QString why = m_lastError;
        close();
        m_lastError = why;
        return false;
    }
    return true;
}

bool ScoreStore::verifySchema()
{
    QSqlQuery q(database());
    if (!q.exec(sql::tables)) {
        m_lastError = QStringLiteral("数据库文件%1已经损坏或被其他程序锁定:%2")
                          .arg(QFileInfo(m_path).fileName(), q.lastError().text());
        return false;
    }
    int found = 0;
    while (q.next())
        ++found;
    if (found != 2) {
        m_lastError = QStringLiteral("文件%1不是本软件的年级数据库,或已经损坏.").arg(QFileInfo(m_path).fileName());
        return false;
    }
    return true;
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

bool ScoreStore::createGradeDatabase(const QString &path, const QString &adminPassword, QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (QFileInfo::exists(path))
        return fail(QStringLiteral("数据库%1已经存在,不能覆盖.").arg(QFileInfo(path).fileName()));
    // Build the database under a temporary name and rename it into place, so that a failure
    // never leaves a half-made grade database behind.
    const QString temp = path + QStringLiteral(".%1.tmp").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString name = QStringLiteral("marqivo-create-%1").arg(connectionCounter.fetch_add(1));
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(temp);
        if (!db.open()) {
            failure = db.lastError().text();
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
                failure = q.lastError().text().isEmpty() ? db.lastError().text() : q.lastError().text();
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (failure.isEmpty() && !QFile::rename(temp, path))
        failure = QStringLiteral("无法写入%1").arg(path);
    if (!failure.isEmpty()) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        return fail(failure);
    }
    return true;
}

bool ScoreStore::exec(const QString &statement, const QVariantList &values)
{
    QSqlQuery q(database());
    if (!q.prepare(statement)) {
        m_lastError = describeSqlError(q.lastError());
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        m_lastError = describeSqlError(q.lastError());
        return false;
    }
    return true;
}

bool ScoreStore::beginTransaction()
{
    QSqlDatabase db = database();
    if (!db.isOpen() || !db.transaction()) {
        m_lastError = describeSqlError(db.lastError());
        return false;
    }
    return true;
}

bool ScoreStore::commit()
{
    QSqlDatabase db = database();
    if (!db.commit()) {
        m_lastError = describeSqlError(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

void ScoreStore::rollback() { database().rollback(); }

// ---- accounts --------------------------------------------------------------------------------

std::optional<QList<Account>> ScoreStore::accounts()
{
    QSqlQuery q(database());
    if (!q.exec(sql::listAccounts)) {
        m_lastError = describeSqlError(q.lastError());
        return std::nullopt;
    }
    QList<Account> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::optional<QString> ScoreStore::storedPassword(const QString &user)
{
    QSqlQuery q(database());
    q.prepare(sql::accountPassword);
    q.addBindValue(user);
    if (!q.exec()) {
        m_lastError = describeSqlError(q.lastError());
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

bool ScoreStore::userExists(const QString &user)
{
    const auto list = accounts();
    if (!list)
        return false;
    return std::any_of(list->begin(), list->end(), [&](const Account &a) { return a.name == user; });
}

bool ScoreStore::addAccount(const QString &user, const QString &stored)
{
    return exec(sql::insertAccount, {user, stored});
}

bool ScoreStore::setStoredPassword(const QString &user, const QString &stored)
{
    return exec(sql::changePassword, {stored, user});
}

bool ScoreStore::deleteAccount(const QString &user) { return exec(sql::deleteAccount, {user}); }

// ---- schema ----------------------------------------------------------------------------------

QList<Field> ScoreStore::fields()
{
    QList<Field> out;
    QSqlQuery q(database());
    if (!q.exec(sql::columns)) {
        m_lastError = describeSqlError(q.lastError());
        return out;
    }
    while (q.next())
        out.append({q.value(1).toString(), fieldTypeOf(q.value(2).toString())});
    return out;
}

bool ScoreStore::addColumn(const QString &name, FieldType type)
{
    const QList<Field> existing = fields();
    if (std::any_of(existing.begin(), existing.end(), [&](const Field &f) { return f.name.compare(name, Qt::CaseInsensitive) == 0; }))
        return true;
    return exec(sql::addColumn.arg(quoteIdentifier(name), typeName(type)));
}

bool ScoreStore::dropScoreIndexes() { return exec(sql::dropScoreKey) && exec(sql::dropScoreClass); }
bool ScoreStore::createScoreIndexes() { return exec(sql::createScoreKey) && exec(sql::createScoreClass); }

bool ScoreStore::dropColumn(const QString &name) { return exec(sql::dropColumn.arg(quoteIdentifier(name))); }

// ---- reads -----------------------------------------------------------------------------------

QList<std::pair<QString, QString>> ScoreStore::examClassPairs()
{
    QList<std::pair<QString, QString>> out;
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql::examsAndClasses)) {
        m_lastError = describeSqlError(q.lastError());
        return out;
    }
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

std::optional<QList<ClassStudents>> ScoreStore::classStudents()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(sql::studentsByClass)) {
        m_lastError = describeSqlError(q.lastError());
        return std::nullopt;
    }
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

std::optional<ScoreTable> ScoreStore::loadRows(const QString &statement, const QVariantList &values)
{
    const QList<Field> all = fields();
    if (all.isEmpty()) {
        if (m_lastError.isEmpty())
            m_lastError = QStringLiteral("成绩表不存在");
        return std::nullopt;
    }
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.prepare(statement)) {
        m_lastError = describeSqlError(q.lastError());
        return std::nullopt;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        m_lastError = describeSqlError(q.lastError());
        return std::nullopt;
    }
    ScoreTable out;
    out.fields = all.mid(1);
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
    return out;
}

std::optional<ScoreTable> ScoreStore::loadAll() { return loadRows(sql::allRows, {}); }

std::optional<ScoreTable> ScoreStore::loadSelection(const Selection &s)
{
    switch (s.level) {
    case NodeLevel::Grade:
        return loadRows(sql::gradeRows, {s.exam});
    case NodeLevel::Class:
        return loadRows(sql::classRows, {s.exam, s.className});
    case NodeLevel::Student:
        return loadRows(sql::studentRows, {s.className, s.student});
    }
    return std::nullopt;
}

qint64 ScoreStore::rowCount()
{
    QSqlQuery q(database());
    if (!q.exec(sql::countRows) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// ---- deletions -------------------------------------------------------------------------------

bool ScoreStore::deleteExam(const QString &exam) { return exec(sql::deleteExam, {exam}); }
bool ScoreStore::deleteExamClass(const QString &exam, const QString &c) { return exec(sql::deleteExamClass, {exam, c}); }
bool ScoreStore::deleteExamStudent(const QString &exam, const QString &c, const QString &s)
{
    return exec(sql::deleteExamStudent, {exam, c, s});
}
bool ScoreStore::deleteClass(const QString &c) { return exec(sql::deleteClass, {c}); }
bool ScoreStore::deleteStudent(const QString &c, const QString &s) { return exec(sql::deleteStudent, {c, s}); }

bool ScoreStore::clearAllScores()
{
    const QList<Field> all = fields();
    if (all.isEmpty())
        return false;
    Transaction tx(*this);
    if (!tx.active() || !exec(sql::deleteAll))
        return false;
    for (qsizetype i = baseColumns.size(); i < all.size(); ++i)
        if (!dropColumn(all[i].name))
            return false;
    return tx.commit();
}

bool ScoreStore::backupTo(const QString &targetPath)
{
    if (QFileInfo::exists(targetPath)) {
        m_lastError = QStringLiteral("备份文件%1已经存在").arg(targetPath);
        return false;
    }
    if (!exec(sql::backup, {targetPath})) {
        QFile::remove(targetPath);
        return false;
    }
    return true;
}

} // namespace marqivo
