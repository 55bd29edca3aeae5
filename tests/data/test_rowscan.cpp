// SPDX-License-Identifier: GPL-3.0-or-later
// The one-pass reading under the statistics: a large file grade is read in slices of IDs on
// connections of its own, and the visitor must still see exactly the rows, in exactly the order,
// that the caller's connection alone gives; and never rows of another snapshot.
#include "storefixture.h"

#include "data/rowscan.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace marqivo::testing {
namespace {

struct Seen
{
    std::vector<std::optional<QString>> texts;
    std::vector<quint64> bits; // the numbers exactly, NaN included
    bool operator==(const Seen &) const = default;
};

struct Scan
{
    Result<bool> outcome = false;
    std::vector<Seen> rows;
    int readers = 0;
};

const RowQuery everyRow{QStringLiteral("班级, 姓名, ID, \"语文\", \"数学\""), {}, {}};

Scan scan(ScoreStore &store, const RowQuery &query, int readers, qint64 sliceRows = 97)
{
    Scan out;
    ScanSplit split;
    split.minRows = 1;
    split.sliceRows = sliceRows;
    split.readers = readers;
    split.readersUsed = &out.readers;
    out.outcome = scanRows(
        store, query, 2, 3,
        [&out](const QStringView *texts, const double *numbers) {
            Seen row;
            for (int c = 0; c < 2; ++c)
                row.texts.push_back(texts[c].isNull() ? std::nullopt
                                                      : std::optional<QString>(texts[c].toString()));
            for (int k = 0; k < 3; ++k) {
                quint64 b;
                std::memcpy(&b, &numbers[k], sizeof b);
                row.bits.push_back(b);
            }
            out.rows.push_back(std::move(row));
        },
        split);
    return out;
}

class RowScanTest : public GradeFixture
{
protected:
    void SetUp() override
    {
        GradeFixture::SetUp();
        addSubjects({QStringLiteral("语文"), QStringLiteral("数学")});
        // 3,000 rows: classes in runs, a missing and an empty class and name now and then,
        // missing scores, whole and fractional scores stored as integers and as reals.
        ASSERT_TRUE(store.exec(QStringLiteral(
            "insert into gy_cj (成绩名称, 班级, 学号, 考号, 姓名, \"语文\", \"数学\") "
            "select '考试' || (i / 1000), case when i % 211 = 0 then null when i % 307 = 0 then '' "
            "else (i / 50) || '班' end, i, 'K' || i, case when i % 401 = 0 then null when i % 503 = 0 "
            "then '' else '学生' || (i % 700) end, case when i % 13 = 0 then null when i % 2 = 0 then "
            "i % 101 else (i % 97) + 0.1 end, case when i % 17 = 0 then null else (i % 89) * 1.5 end "
            "from (with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
            "select i from n)")));
        // Holes in the IDs: whole slices without a row, and slices with a few.
        ASSERT_TRUE(
            store.exec(QStringLiteral("delete from gy_cj where ID between 400 and 900 or ID % 7 = 0")));
    }
};

TEST_F(RowScanTest, SlicesOnOtherConnectionsGiveTheRowsOfOneConnectionInOrder)
{
    const Scan alone = scan(store, everyRow, 1);
    ASSERT_TRUE(alone.outcome.ok() && *alone.outcome) << alone.outcome.error().toStdString();
    ASSERT_EQ(alone.readers, 1);
    ASSERT_GT(alone.rows.size(), 2000u);
    const struct
    {
        int readers;
        qint64 sliceRows;
    } cases[] = {{2, 97}, {3, 97}, {2, 1}, {4, 5000}};
    for (const auto &c : cases) {
        const Scan split = scan(store, everyRow, c.readers, c.sliceRows);
        ASSERT_TRUE(split.outcome.ok() && *split.outcome) << c.readers << "/" << c.sliceRows;
        EXPECT_EQ(split.readers, c.readers) << c.readers << "/" << c.sliceRows;
        EXPECT_TRUE(split.rows == alone.rows) << c.readers << "/" << c.sliceRows;
    }
    // A filtered read stays on the caller's connection.
    const RowQuery oneExam{everyRow.columns, QStringLiteral("成绩名称=?"), {QStringLiteral("考试1")}};
    const Scan filtered = scan(store, oneExam, 2);
    ASSERT_TRUE(filtered.outcome.ok() && *filtered.outcome);
    EXPECT_EQ(filtered.readers, 1);
    EXPECT_TRUE(filtered.rows == scan(store, oneExam, 1).rows);
    EXPECT_GT(filtered.rows.size(), 500u);
}

TEST_F(RowScanTest, ATextAmongTheNumbersIsSaidWhereverItLies)
{
    for (const char *where : {"ID = 2", "ID = 1500", "ID = 3000"}) {
        ASSERT_TRUE(
            store.exec(QStringLiteral("update gy_cj set \"数学\" = '缺考' where ") + QLatin1String(where)));
        for (int readers : {1, 2, 3}) {
            const Scan s = scan(store, everyRow, readers);
            ASSERT_TRUE(s.outcome.ok()) << where << " " << readers;
            EXPECT_FALSE(*s.outcome) << where << " " << readers;
        }
        ASSERT_TRUE(
            store.exec(QStringLiteral("update gy_cj set \"数学\" = 1 where ") + QLatin1String(where)));
    }
}

// The other connections cannot see what this one has written and not yet committed: then this
// one reads alone.
TEST_F(RowScanTest, WritesNotYetCommittedHereAreRead)
{
    Transaction t(store);
    ASSERT_TRUE(t.begun());
    addRow(QStringLiteral("考试9"), QStringLiteral("新班"), QStringLiteral("9001"), QStringLiteral("新生"),
           {100, 100});
    const Scan s = scan(store, everyRow, 2);
    ASSERT_TRUE(s.outcome.ok() && *s.outcome);
    EXPECT_EQ(s.readers, 1);
    ASSERT_FALSE(s.rows.empty());
    EXPECT_EQ(s.rows.back().texts[0], std::optional<QString>(QStringLiteral("新班")));
}

// Another program's write: not yet committed, it is not read; holding the file for its commit,
// the scan waits for it and reads all of what it wrote.
TEST_F(RowScanTest, AnotherProgramsWriteIsReadWholeOrNotAtAll)
{
    const Scan before = scan(store, everyRow, 1);
    ASSERT_TRUE(before.outcome.ok() && *before.outcome);
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("begin immediate")));
        ASSERT_TRUE(q.exec(QStringLiteral("update gy_cj set \"语文\" = 0")));
        const Scan pending = scan(store, everyRow, 2);
        ASSERT_TRUE(pending.outcome.ok() && *pending.outcome);
        EXPECT_EQ(pending.readers, 2);
        EXPECT_TRUE(pending.rows == before.rows);

        ASSERT_TRUE(q.exec(QStringLiteral("commit")));
        ASSERT_TRUE(q.exec(QStringLiteral("begin exclusive")));
        ASSERT_TRUE(q.exec(QStringLiteral("update gy_cj set \"语文\" = 1")));
        std::thread commitSoon([&q] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            q.exec(QStringLiteral("commit"));
        });
        const Scan held = scan(store, everyRow, 2);
        commitSoon.join();
        ASSERT_TRUE(held.outcome.ok() && *held.outcome) << held.outcome.error().toStdString();
        ASSERT_EQ(held.rows.size(), before.rows.size());
        const double one = 1;
        quint64 oneBits;
        std::memcpy(&oneBits, &one, sizeof oneBits);
        EXPECT_TRUE(std::all_of(held.rows.begin(), held.rows.end(),
                                [oneBits](const Seen &r) { return r.bits[1] == oneBits; }));
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// A large file grade reads the classes' sizes on a second connection: the lists must be the same,
// and writes not yet committed on the caller's connection must be in them.
TEST_F(RowScanTest, ListsOfALargeFileGradeAreTheListsOfOneConnection)
{
    auto treeOf = [](const GradeLists &lists) {
        QStringList out;
        for (const ClassStudents &c : lists.tree)
            out << c.className + QLatin1Char(':') + c.students.join(QLatin1Char(','));
        return out;
    };
    // Names kept apart from the empty ones, so that the tree does not stop at once.
    ASSERT_TRUE(store.exec(QStringLiteral("update gy_cj set 班级 = 'x' where 班级 is null or 班级 = ''")));
    ASSERT_TRUE(store.exec(QStringLiteral("update gy_cj set 姓名 = 'y' where 姓名 is null or 姓名 = ''")));
    const auto small = loadGradeLists(store, Tree::Omitted);
    const auto smallTree = loadGradeLists(store, Tree::Loaded);
    ASSERT_TRUE(small && smallTree);
    ASSERT_GT(smallTree->tree.size(), 20);
    // Past the size where the other connections are used.
    ASSERT_TRUE(store.exec(QStringLiteral("create table padding (b blob)")));
    ASSERT_TRUE(store.exec(QStringLiteral("insert into padding values (zeroblob(20000000))")));
    for (const Tree tree : {Tree::Omitted, Tree::Loaded}) {
        const auto large = loadGradeLists(store, tree);
        ASSERT_TRUE(large);
        EXPECT_EQ(large->classList, small->classList);
        EXPECT_EQ(large->classSizes, small->classSizes);
        EXPECT_EQ(large->examList, small->examList);
        EXPECT_EQ(large->rowCount, small->rowCount);
        EXPECT_EQ(large->stopped, small->stopped);
        EXPECT_EQ(treeOf(*large), tree == Tree::Loaded ? treeOf(*smallTree) : QStringList());
    }

    Transaction t(store);
    ASSERT_TRUE(t.begun());
    addRow(QStringLiteral("考试1"), QStringLiteral("新班"), QStringLiteral("9001"), QStringLiteral("新生"),
           {100, 100});
    const auto written = loadGradeLists(store, Tree::Loaded);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->classList.last(), QStringLiteral("新班"));
    EXPECT_EQ(written->classSizes.last(), 1);
    EXPECT_EQ(treeOf(*written).last(), QStringLiteral("新班:新生"));
}

} // namespace
} // namespace marqivo::testing
