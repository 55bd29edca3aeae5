// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/navigation.h"

#include "data/scoreload.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <functional>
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
} // namespace sql

namespace {

// About 60,000 records: below, a second connection costs more than it saves.
constexpr qint64 largeGradeBytes = 16 << 20;

// The exams in order of first appearance, and the number of rows (summed over the exams).
struct Exams
{
    QStringList names;
    qint64 rows = 0;
};

// One read on a connection of its own to a file grade, on a thread of its own.
template <typename T> class ReadBeside
{
public:
    using Read = std::function<Result<T>(ScoreStore &)>;

    void start(const GradeLocation &where, const Read &read)
    {
        m_thread = std::jthread([this, where, read] {
            ScoreStore reader;
            if (reader.open(where)) m_result = read(reader);
        });
    }

    // What the other connection read; read on `store` where it was not started or failed (a real
    // failure then comes again, from the caller's own connection).
    Result<T> take(ScoreStore &store, const Read &read)
    {
        if (m_thread.joinable()) m_thread.join();
        if (m_result && m_result->ok()) return std::move(*m_result);
        return read(store);
    }

private:
    std::optional<Result<T>> m_result;
    std::jthread m_thread; // after the result: joined before it goes
};

Result<Exams> examsInOrder(ScoreStore &store)
{
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::examsInOrder)) return sqlFailure(q.lastError());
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
    // The exams, the classes' sizes and the tree's students each walk an index of the whole
    // grade. A large file grade has the sizes and the students read on connections of their own
    // meanwhile; one written to and not yet committed on this connection is read here alone, as
    // the others would not see those writes.
    const bool beside = !store.location().onServer() && !store.inTransaction() &&
                        std::thread::hardware_concurrency() > 1 &&
                        QFileInfo(store.path()).size() >= largeGradeBytes;
    const auto readSizes = [](ScoreStore &s) { return s.classSizes(); };
    const auto readStudents = [](ScoreStore &s) { return s.classStudents(); };
    ReadBeside<QList<ClassSize>> sizesBeside;
    ReadBeside<QList<ClassStudents>> studentsBeside;
    if (beside) {
        sizesBeside.start(store.location(), readSizes);
        if (tree == Tree::Loaded) studentsBeside.start(store.location(), readStudents);
    }
    auto exams = examsInOrder(store);
    if (!exams) return exams.failure();
    const auto sizes = sizesBeside.take(store, readSizes);
    if (!sizes) return sizes.failure();
    const auto columns = gridColumns(store);
    if (!columns) return columns.failure();
    GradeLists out;
    out.examList = std::move(exams->names);
    out.rowCount = exams->rows;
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
    const auto classes = studentsBeside.take(store, readStudents);
    if (!classes) return classes.failure();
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
        if (out.stopped) break;
    }
    return out;
}

Result<bool> treeStopsEarly(ScoreStore &store)
{
    QSqlQuery q(store.database());
    q.setForwardOnly(true);
    if (!q.exec(sql::emptyName)) return sqlFailure(q.lastError());
    return q.next();
}

} // namespace marqivo
