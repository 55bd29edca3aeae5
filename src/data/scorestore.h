// SPDX-License-Identifier: GPL-3.0-or-later
// ScoreStore: one connection to a grade database (SQLite; the files keep their .mdb names).
// Table gy_cj holds one row per student per exam, table manager the login accounts. Every
// statement text of the program lives in data/; values always go in as bound parameters and
// column names taken from workbooks are validated and quoted. Nothing here throws or shows a
// message: reads give a Result, writes a Status, each carrying the reason in the user's words.
#pragma once

#include "data/celltable.h"
#include "data/result.h"
#include "data/selection.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

struct sqlite3;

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

// A database error in the user's words: a locked, read-only, full or damaged file (and the
// engine's other known conditions) is named as such; anything else keeps the engine's text after
// a short Chinese lead. Every path that reports a database error goes through one of these.
QString describeSqlError(const class QSqlError &error);
// The same for an error of the engine's own interface: its result code and message.
QString describeSqliteError(int code, const QString &engineText);

// "name" with embedded quotes doubled: the only way a column name reaches a statement.
QString quoteIdentifier(const QString &name);
// A name a workbook may give a subject column: non-empty, at most 50 characters, no quotes,
// brackets, control characters or separators, and not one of the table's own columns.
bool isValidColumnName(const QString &name, QString *why = nullptr);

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
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_connection; }

    // SQLite's quick check of the whole file (structure, pages, indexes): a failure when it finds
    // damage or cannot run. Done once before the first write of a run; costs a read of the file.
    Status quickCheck();

    // Writes a new grade database: empty gy_cj with its six columns, manager with "admin".
    // Refuses to replace an existing file.
    static Status createGradeDatabase(const QString &path, const QString &adminPassword);

    // --- accounts (table manager) ---
    Result<QList<Account>> accounts();
    // The stored hash of a user; an empty optional when there is no such user.
    Result<std::optional<QString>> storedPassword(const QString &user);
    Result<bool> userExists(const QString &user);
    Status addAccount(const QString &user, const QString &stored);
    Status setStoredPassword(const QString &user, const QString &stored);
    Status deleteAccount(const QString &user);

    // --- schema of gy_cj ---
    Result<QList<Field>> fields(); // in table order, ID included
    Status addColumn(const QString &name, FieldType type); // an existing column counts as success
    Status dropColumn(const QString &name);
    // The indexes of gy_cj (duplicate key; class and name). A bulk load into an empty table is
    // faster with the indexes built once afterwards.
    Status dropScoreIndexes();
    Status createScoreIndexes();

    // --- reads ---
    // Classes in order of first appearance with their distinct students, from one grouped query.
    Result<QList<ClassStudents>> classStudents();
    // The whole table, or the rows of a selection (grade: the exam; class: the exam and class;
    // student: the class and name over all exams), in insertion order.
    Result<ScoreTable> loadAll();
    Result<ScoreTable> loadSelection(const Selection &selection);
    Result<qint64> rowCount();

    // --- deletions ---
    Status deleteExam(const QString &exam);                                   // grade root
    Status deleteExamClass(const QString &exam, const QString &className);    // class node
    Status deleteExamStudent(const QString &exam, const QString &className, const QString &student);
    Status deleteClass(const QString &className);                             // all exams
    Status deleteStudent(const QString &className, const QString &student);   // all exams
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
    // The connection's own SQLite handle (checked at open to be the library this program links);
    // null when closed.
    sqlite3 *sqliteHandle() const;

    // Runs `sql` with `values` bound in order. For the statement builders of data/ only.
    Status exec(const QString &sql, const QVariantList &values = {});
    Status beginTransaction();
    Status commit();
    void rollback();

private:
    Status verifySchema();
    Status verifyEngine();
    Result<ScoreTable> loadRows(const QString &sql, const QVariantList &values);

    QString m_connection;
    QString m_path;
};

// Commits on commit(), rolls back when it goes out of scope otherwise.
class Transaction
{
public:
    explicit Transaction(ScoreStore &store) : m_store(store), m_begun(store.beginTransaction()) {}
    ~Transaction()
    {
        if (pending())
            m_store.rollback();
    }
    // Whether the transaction started, with the reason when it did not.
    const Status &begun() const { return m_begun; }
    Status commit()
    {
        if (!pending())
            return m_begun.ok() ? Status(fail(QStringLiteral("事务已经结束."))) : m_begun;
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
