// SPDX-License-Identifier: GPL-3.0-or-later
// The part of the grade store that differs between the two database engines: connecting,
// creating a grade, the schema's own statements, column types, fast appends, locking and copies.
// ScoreStore holds one and runs every statement both engines share itself; nothing outside data/
// sees which engine it is.
#pragma once

#include "data/gradelocation.h"
#include "data/result.h"
#include "data/scorestore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <memory>

namespace marqivo {

class StoreEngine
{
public:
    virtual ~StoreEngine() = default;

    // Adds and opens the connection `connection` to the grade at `where` and checks that it holds
    // a grade; the connection stays registered (and closed) when this fails.
    virtual Status open(const GradeLocation &where, const QString &connection) = 0;
    virtual Status quickCheck(QSqlDatabase db) = 0;
    virtual Result<QList<Field>> fields(QSqlDatabase db) = 0;
    // Refuses a column name the engine cannot keep as it stands.
    virtual Status checkColumnName(const QString &name) const = 0;
    virtual QString columnType(FieldType type) const = 0;
    // Run right after BEGIN: whatever makes writers of one grade wait for each other.
    virtual Status afterBegin(QSqlDatabase db) = 0;
    // The expression of a record's version (changed by every write of it, by anyone), or empty
    // when the engine keeps none: one program writes a file grade at a time.
    virtual QString versionColumn() const = 0;
    // The checked write of one record: its columns' values, then its ID, the version it was loaded
    // with and the values again. It writes only when the version still holds and a value differs
    // (an unchanged record keeps its version), and gives the new version. Empty without versions.
    virtual QString versionedUpdate(const QStringList &columns) const = 0;
    // A record's version now: one row when it is still there.
    virtual QString versionOf() const = 0;
    // An insert statement that gives the new record's ID (then its version), and that ID after it ran.
    virtual QString returningId(const QString &insert) const = 0;
    virtual Result<qint64> insertedId(QSqlQuery &q) const = 0;
    virtual Result<std::unique_ptr<RowAppender>> rowAppender(QSqlDatabase db, const QStringList &columns,
                                                             qsizetype rows, const BindRow &bind) = 0;
    // After rows came in with their own IDs: new records get IDs after the largest one.
    virtual Status afterExplicitIds(QSqlDatabase db) = 0;
    // Settings for a large write; the returned function puts them back.
    virtual std::function<void()> tuneForBulkWrite(QSqlDatabase db) = 0;
    virtual Status backupTo(ScoreStore &store, const QString &targetPath) = 0;
    virtual Status restoreFrom(ScoreStore &store, const QString &sourcePath) = 0;
};

// Shared by both engines.
QString uniqueConnectionName(const QString &prefix);
FieldType fieldTypeOf(const QString &declared);
QString describePostgresError(const QString &state, const QString &engineText);

std::unique_ptr<StoreEngine> makeSqliteEngine();
std::unique_ptr<StoreEngine> makePostgresEngine();

// One engine's way of making a new, empty grade (score table, accounts with "admin").
Status createSqliteGrade(const QString &path, const QString &adminHash);
Status createPostgresGrade(const GradeLocation &where, const QString &adminHash);
// A verified copy of a grade into a new file (never over one), and a grade's whole content
// replaced by a file's, in one transaction (gradecopy.h).
Status copyGradeToFile(ScoreStore &store, const QString &path);
Status replaceGradeFromFile(ScoreStore &store, const QString &path);
// Removes a grade that a failed copy left on the server.
Status dropPostgresGrade(const GradeLocation &where);
// The grades of a server: the schemas that hold both tables, sorted by name.
Result<QStringList> listPostgresGrades(const QString &server, const QString &password);

} // namespace marqivo
