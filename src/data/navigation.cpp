// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/navigation.h"

#include "data/scoreload.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <thread>

namespace marqivo {

namespace sql {
const QString examsInOrder =
    QStringLiteral("select 成绩名称, min(ID) as first, count(*) from gy_cj group by 成绩名称 order by first");
// The tree stops at the first empty class or student name it meets, and it meets every one: so
// it stops exactly when there is one. A missing name reads as an empty one.
const QString emptyName = QStringLiteral(
    "select 1 from gy_cj where 班级 is null or 班级 = '' or 姓名 is null or 姓名 = '' limit 1");
}

namespace {

// About 60,000 records: below, a second connection costs more than it saves.
constexpr qint64 largeGradeBytes = 16 << 20;

// The exams in order of first appearance, and the number of rows (summed over the exams).
struct Exams
{
    QStringList names;
    qint64 rows = 0;
};

Result<Exams> examsInOrder(ScoreStore &store)
{
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::examsInOrder))
        return fail(describeSqlError(q.lastError()));
    Exams out;
    while (q.next()) {
        out.names.append(q.value(0).toString());
        out.rows += q.value(2).toLongLong();
    }
    return out;
}

} // namespace

Result<GradeLists> loadGradeLists(ScoreStore &store, Tree tree)
{
    Exams examsRead;
    // The exams and the classes' sizes each walk an index of the whole grade. A large file grade
    // has the sizes read on a second connection meanwhile; one written to and not yet committed
    // on this connection is read here alone, as the other would not see those writes. Where the
    // second connection fails, this one tries again and tells.
    std::optional<Result<QList<ClassSize>>> sizesRead;
    {
        std::jthread other;
        if (!store.location().onServer() && !store.inTransaction() && std::thread::hardware_concurrency() > 1 &&
            QFileInfo(store.path()).size() >= largeGradeBytes) {
            other = std::jthread([&sizesRead, where = store.location()] {
                ScoreStore reader;
                if (reader.open(where)) sizesRead = reader.classSizes();
            });
        }
        auto exams = examsInOrder(store);
        if (other.joinable())
            other.join();
        if (!exams)
            return exams.failure();
        examsRead = std::move(*exams);
    }
    if (!sizesRead || !sizesRead->ok())
        sizesRead = store.classSizes();
    const auto &sizes = *sizesRead;
    if (!sizes)
        return sizes.failure();
    const auto columns = gridColumns(store);
    if (!columns)
        return columns.failure();
    GradeLists out;
    out.examList = std::move(examsRead.names);
    out.rowCount = examsRead.rows;
    out.subjectList = columns->subjectList;
    // Sizes count every distinct student of a class, so the rates always divide by the students
    // the counts come from, even where the tree stops at an empty name.
    for (const ClassSize &c : *sizes) {
        out.classList.append(c.className);
        out.classSizes.append(c.students);
    }
    if (tree == Tree::Omitted) {
        // The tree meets every class and name until it stops: it stops exactly when one is empty.
        out.stopped = std::any_of(sizes->begin(), sizes->end(),
                                  [](const ClassSize &c) { return c.className.isEmpty() || c.emptyName; });
        return out;
    }
    const auto classes = store.classStudents();
    if (!classes)
        return classes.failure();
    for (const ClassStudents &c : *classes) {
        if (c.className.isEmpty()) {
            out.stopped = true;
            break;
        }
        ClassStudents node{c.className, {}};
        for (const QString &s : c.students) {
            if (s.isEmpty()) {
                out.stopped = true;
                break;
            }
            node.students.append(s);
        }
        out.tree.append(node);
        if (out.stopped)
            break;
    }
    return out;
}

Result<bool> treeStopsEarly(ScoreStore &store)
{
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::emptyName))
        return fail(describeSqlError(q.lastError()));
    return q.next();
}

} // namespace marqivo
