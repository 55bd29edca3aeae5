// SPDX-License-Identifier: GPL-3.0-or-later
// ScoreStore: one connection to a grade database: a SQLite file (the files keep their .mdb names)
// or a grade on a PostgreSQL server (one schema per grade). The caller names the grade by its
// GradeLocation and never learns which engine it talks to: statements both engines run alike
// live here, the rest with the engine (storeengine.h).
// Table gy_cj holds one row per student per exam, table manager the login accounts. Every
// statement text of the program lives in data/; values always go in as bound parameters and
// column names taken from workbooks are validated and quoted. Nothing here throws or shows a
// message: reads give a Result, writes a Status, each carrying the reason in the user's words.
#pragma once

#include "data/celltable.h"
#include "data/gradelocation.h"
#include "data/result.h"
#include "data/selection.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace marqivo {

// Field types of gy_cj, with the numbers the reports use for them.
enum class FieldType { Other = 0, Long = 3, Double = 5, Text = 202 };

struct Field
{
    QString name;
    FieldType type = FieldType::Other;
};

struct Account
{
    QString name;
    QString stored; // the stored password hash (or a legacy MD5 digest)
};

// Rows of gy_cj as a grid shows them: every field after ID, header row first, plus the ID of
// each data row (ids[i] belongs to table row i + 1).
struct ScoreTable
{
    QList<Field> fields; // without ID
    CellTable table;
    QList<qint64> ids;
};

struct ClassStudents
{
    QString className;
    QStringList students; // distinct, ordered by the smallest 学号 under which each occurs
};

struct ClassSize
{
    QString className;
    int students = 0;       // distinct student names, a missing one and an empty one apart
    bool emptyName = false; // one of them is missing or empty
};

// A database error in the user's words: a locked, read-only, full or damaged file (and the
// engine's other known conditions) is named as such; anything else keeps the engine's text after
// a short Chinese lead. Every path that reports a database error goes through one of these.
QString describeSqlError(const class QSqlError &error);
// The same for an error of the engine's own interface: its result code and message.
QString describeSqliteError(int code, const QString &engineText);
// Those errors as failures, of kind Busy (locked by another program) or Damaged where they say so.
Failure sqlFailure(const class QSqlError &error);
Failure sqliteFailure(int code, const QString &engineText);
Failure postgresFailure(const QString &state, const QString &engineText);

// "name" with embedded quotes doubled: the only way a column name reaches a statement.
QString quoteIdentifier(const QString &name);
// A name a workbook may give a subject column: non-empty, at most 50 characters, no quotes,
// brackets, control characters or separators, and not one of the table's own columns. The
// failure says which rule the name breaks.
Status checkSubjectName(const QString &name);
bool isValidColumnName(const QString &name);

// Where a bulk append puts one row's values, in column order. A text must live until the
// appender's finish(): an engine may bind it without a copy and write it with a later group.
class RowBinder
{
public:
    virtual void null() = 0;
    virtual void text(const QString &value) = 0;
    virtual void real(double value) = 0;
    virtual void integer(qint64 value) = 0;

protected:
    ~RowBinder() = default;
};
using BindRow = std::function<void(qsizetype row, RowBinder &binder)>;

// Appends rows to gy_cj inside the caller's transaction, each as BindRow gives its values; the
// engine's fastest way (batched statements, COPY).
class RowAppender
{
public:
    virtual ~RowAppender() = default;
    virtual Status add(qsizetype row) = 0;
    // Writes what is still held back; every added row is in the table afterwards.
    virtual Status finish() = 0;
    virtual qsizetype written() const = 0;
};

class StoreEngine;

class ScoreStore
{
public:
    ScoreStore();
    ~ScoreStore();
    ScoreStore(const ScoreStore &) = delete;
    ScoreStore &operator=(const ScoreStore &) = delete;

    // Opens an existing grade database; refuses a missing file, a file that is not a database,
    // a database without the two tables and an engine other than the one the program links.
    Status open(const QString &path);
    // The same for either kind of grade; a server grade also needs its server to answer.
    Status open(const GradeLocation &where);
    void close();
    bool isOpen() const;
    // The grade file (empty for a server grade).
    QString path() const { return m_location.path; }
    const GradeLocation &location() const { return m_location; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_connection; }

    // SQLite's quick check of the whole file (structure, pages, indexes): a failure when it finds
    // damage or cannot run. Done once before the first write of a run; costs a read of the file.
    Status quickCheck();

    // Writes a new grade database: empty gy_cj with its six columns, manager with "admin".
    // Refuses to replace an existing file.
    static Status createGradeDatabase(const QString &path, const QString &adminPassword);
    // The same for either kind of grade; on a server it makes the grade's schema, and refuses a
    // name already there.
    static Status createGrade(const GradeLocation &where, const QString &adminPassword);
    // The grades of a server, sorted by name.
    static Result<QStringList> serverGrades(const QString &server, const QString &password = {});

    // --- accounts (table manager) ---
    Result<QList<Account>> accounts();
    // The stored hash of a user; an empty optional when there is no such user.
    Result<std::optional<QString>> storedPassword(const QString &user);
    Result<bool> userExists(const QString &user);
    Status addAccount(const QString &user, const QString &stored);
    Status setStoredPassword(const QString &user, const QString &stored);
    Status deleteAccount(const QString &user);

    // --- schema of gy_cj ---
    Result<QList<Field>> fields();                         // in table order, ID included
    Status addColumn(const QString &name, FieldType type); // an existing column counts as success
    Status dropColumn(const QString &name);
    // The indexes of gy_cj (duplicate key; class and name). A bulk load into an empty table is
    // faster with the indexes built once afterwards.
    Status dropScoreIndexes();
    Status createScoreIndexes();

    // --- reads ---
    // Classes in order of first appearance with their distinct students, from one grouped query.
    Result<QList<ClassStudents>> classStudents();
    // Classes in order of first appearance with their number of distinct students, without the
    // students themselves: a row per class from the database. A missing class and an empty one
    // read as one, as in classStudents().
    Result<QList<ClassSize>> classSizes();
    // The whole table, or the rows of a selection (grade: the exam; class: the exam and class;
    // student: the class and name over all exams), in insertion order.
    Result<ScoreTable> loadAll();
    Result<ScoreTable> loadSelection(const Selection &selection);
    // What a grid needs to show a large load a screenful at a time: the IDs of the rows that
    // loadAll (no selection) or loadSelection would give, in their order, remembered with their
    // versions as a load remembers them; then the cells of chosen records, and one column of
    // every row of the load.
    Result<QList<qint64>> loadIds(const std::optional<Selection> &selection);
    // The cells of the records `ids` names in `shown` (the leading fields after ID), in the order
    // of `ids`; a record deleted meanwhile gives a row of empty cells. Where records carry versions,
    // `versions` (when given) gets each record's version as read with its cells, in the same order
    // (0 for a deleted one); nothing is remembered of them.
    Result<QList<QList<Cell>>> loadRowsById(const QList<qint64> &ids, const QList<Field> &shown,
                                            QList<qint64> *versions = nullptr);
    // The cell of `field` of every row of the load, by ID.
    Result<QHash<qint64, Cell>> loadColumn(const std::optional<Selection> &selection, const Field &field);
    Result<qint64> rowCount();

    // --- deletions ---
    Status deleteExam(const QString &exam);                                // grade root
    Status deleteExamClass(const QString &exam, const QString &className); // class node
    Status deleteExamStudent(const QString &exam, const QString &className, const QString &student);
    Status deleteClass(const QString &className);                           // all exams
    Status deleteStudent(const QString &className, const QString &student); // all exams
    // Deletes every row and drops every column after 姓名, in one transaction.
    Status clearAllScores();
    // The rows the deletion of `selection` would remove (with `allExams` on the grade root: every
    // row, as clearing removes them).
    Result<qint64> countDeletion(const Selection &selection, bool allExams);

    // A consistent copy of the open database (even with other connections open); refuses to
    // replace an existing file.
    Status backupTo(const QString &targetPath);
    // Replaces the whole content of the open database by that of the database at `sourcePath`,
    // in one transaction (the file stays where it is, so other connections keep working).
    Status restoreFrom(const QString &sourcePath);

    // Runs `sql` with `values` bound in order. For the statement builders of data/ only.
    Status exec(const QString &sql, const QVariantList &values = {});
    // A write transaction: writers of one grade (on a server: on every computer) wait for each
    // other, so an import and a deletion never interleave.
    Status beginTransaction();
    Status commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // For the statement builders of data/: fast appends of many rows, the engine's settings for a
    // large write (the function puts them back), and an insert that gives the new record's ID.
    Result<std::unique_ptr<RowAppender>> rowAppender(const QStringList &columns, qsizetype rows,
                                                     const BindRow &bind);
    std::function<void()> tuneForBulkWrite();
    QString returningId(const QString &insert) const;

    // Row versions, on an engine that keeps them (a server): every load remembers each record's
    // version, and a save writes a record only while its version is the one remembered, so that
    // nothing another teacher saved meanwhile is overwritten.
    bool hasRowVersions() const;
    std::optional<qint64> rowVersion(qint64 id) const;
    // The checked write of a record's `columns` (see StoreEngine::versionedUpdate): bound are the
    // values, the ID, the version and the values again; a row back holds the new version.
    QString versionedUpdate(const QStringList &columns) const;
    // Without a row back: whether the record still has the version it was loaded with (then it
    // was left as it was, its values unchanged) or someone else changed or deleted it.
    Result<bool> versionHolds(qint64 id);
    void rememberRowVersion(qint64 id, qint64 version);
    // After rows or accounts came in with their own IDs: later ones are numbered after them.
    Status afterExplicitIds();
    Result<qint64> insertedId(QSqlQuery &q);

private:
    Result<ScoreTable> loadRows(const QString &sql, const QVariantList &values);
    // Prepares and runs `select <what> from gy_cj <the selection's condition> order by ID`.
    Status runSelection(QSqlQuery &q, const QString &what, const std::optional<Selection> &selection);
    // One statement as its own write transaction, or as part of the caller's.
    Status write(const QString &sql, const QVariantList &values);

    QString m_connection;
    GradeLocation m_location;
    std::unique_ptr<StoreEngine> m_engine;
    bool m_inTransaction = false;
    QHash<qint64, qint64> m_versions;
};

// Commits on commit(), rolls back when it goes out of scope otherwise.
class Transaction
{
public:
    explicit Transaction(ScoreStore &store) : m_store(store), m_begun(store.beginTransaction()) {}
    ~Transaction()
    {
        if (pending()) m_store.rollback();
    }
    // Whether the transaction started, with the reason when it did not.
    const Status &begun() const { return m_begun; }
    Status commit()
    {
        if (!pending()) return m_begun.ok() ? Status(fail(QStringLiteral("事务已经结束."))) : m_begun;
        m_done = true;
        return m_store.commit();
    }

private:
    bool pending() const { return m_begun.ok() && !m_done; }
    ScoreStore &m_store;
    Status m_begun;
    bool m_done = false;
};

} // namespace marqivo
