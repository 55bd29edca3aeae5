// SPDX-License-Identifier: GPL-3.0-or-later
// ScoreStore: one connection to a grade database (SQLite; the files keep their .mdb names).
// Table gy_cj holds one row per student per exam, table manager the login accounts. Every
// statement text of the program lives in data/; values always go in as bound parameters and
// column names taken from workbooks are validated and quoted. Nothing here throws or shows a
// message: a failing operation returns false and leaves its reason in lastError().
#pragma once

#include "data/celltable.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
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

enum class NodeLevel { Grade = 1, Class = 2, Student = 3 };

// What the tree and the exam selector select.
struct Selection
{
    NodeLevel level = NodeLevel::Grade;
    QString exam;      // empty when no exam is chosen
    QString className; // class node, or the parent class of a student node
    QString student;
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

inline const QStringList baseColumns = {QStringLiteral("ID"), QStringLiteral("成绩名称"), QStringLiteral("班级"),
                                        QStringLiteral("学号"), QStringLiteral("考号"), QStringLiteral("姓名")};

// A database error in the user's words: a locked, read-only, full or damaged file is named as
// such; anything else keeps the engine's text after a short Chinese lead.
QString describeSqlError(const class QSqlError &error);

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

    // Opens an existing grade database; refuses a missing file, a file that is not a database
    // and a database without the two tables. The error is a sentence for the user.
    bool open(const QString &path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }
    QSqlDatabase database() const;
    QString connectionName() const { return m_connection; }

    // Writes a new grade database: empty gy_cj with its six columns, manager with "admin".
    // Refuses to replace an existing file.
    static bool createGradeDatabase(const QString &path, const QString &adminPassword, QString *error);

    // --- accounts (table manager) ---
    std::optional<QList<Account>> accounts();
    // The stored hash of a user; nullopt when the user does not exist or the read failed.
    std::optional<QString> storedPassword(const QString &user);
    bool userExists(const QString &user);
    bool addAccount(const QString &user, const QString &stored);
    bool setStoredPassword(const QString &user, const QString &stored);
    bool deleteAccount(const QString &user);

    // --- schema of gy_cj ---
    QList<Field> fields(); // in table order, ID included
    bool addColumn(const QString &name, FieldType type); // an existing column counts as success
    bool dropColumn(const QString &name);
    // The indexes of gy_cj (duplicate key; class and name). A bulk load into an empty table is
    // faster with the indexes built once afterwards.
    bool dropScoreIndexes();
    bool createScoreIndexes();

    // --- reads ---
    // (成绩名称, 班级) of every row in insertion order.
    QList<std::pair<QString, QString>> examClassPairs();
    // Classes in order of first appearance with their distinct students, from one grouped query.
    std::optional<QList<ClassStudents>> classStudents();
    // The whole table, or the rows of a selection (grade: the exam; class: the exam and class;
    // student: the class and name over all exams), in insertion order.
    std::optional<ScoreTable> loadAll();
    std::optional<ScoreTable> loadSelection(const Selection &selection);
    qint64 rowCount();

    // --- deletions ---
    bool deleteExam(const QString &exam);                                   // grade root
    bool deleteExamClass(const QString &exam, const QString &className);    // class node
    bool deleteExamStudent(const QString &exam, const QString &className, const QString &student);
    bool deleteClass(const QString &className);                             // all exams
    bool deleteStudent(const QString &className, const QString &student);   // all exams
    // Deletes every row and drops every column after 姓名, in one transaction.
    bool clearAllScores();

    // A consistent copy of the open database (even with other connections open); refuses to
    // replace an existing file.
    bool backupTo(const QString &targetPath);

    // Runs `sql` with `values` bound in order; false (and lastError) on failure. For the
    // statement builders of data/ only.
    bool exec(const QString &sql, const QVariantList &values = {});
    bool beginTransaction();
    bool commit();
    void rollback();

    void setError(const QString &text) { m_lastError = text; }

private:
    bool verifySchema();
    std::optional<ScoreTable> loadRows(const QString &sql, const QVariantList &values);

    QString m_connection;
    QString m_path;
    QString m_lastError;
};

// Commits on commit(), rolls back when it goes out of scope otherwise.
class Transaction
{
public:
    explicit Transaction(ScoreStore &store) : m_store(store), m_active(store.beginTransaction()) {}
    ~Transaction()
    {
        if (m_active)
            m_store.rollback();
    }
    bool active() const { return m_active; }
    bool commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        return m_store.commit();
    }

private:
    ScoreStore &m_store;
    bool m_active;
};

} // namespace marqivo
