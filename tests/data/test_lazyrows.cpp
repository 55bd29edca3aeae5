// SPDX-License-Identifier: GPL-3.0-or-later
// A grid's rows fetched a block at a time: what it shows, sorts and saves must be what the whole
// load into memory shows, sorts and saves.
#include "storefixture.h"

#include "data/lazyrows.h"
#include "data/scoreload.h"
#include "ops/gridops.h"

using namespace marqivo;
using marqivo::testing::GradeFixture;

namespace {

class LazyFixture : public GradeFixture
{
protected:
    void SetUp() override
    {
        GradeFixture::SetUp();
        addSubjects({QStringLiteral("语文"), QStringLiteral("总分")});
        // Ten records, two exams of two classes, scores not in ID order; ties on 总分 at 1e-7.
        const double totals[] = {71, 95, 80.00000005, 62, 80, 88, 95, 59, 80, 100};
        for (int i = 0; i < 10; ++i)
            addRow(i < 5 ? QStringLiteral("期中") : QStringLiteral("期末"),
                   i % 2 ? QStringLiteral("2班") : QStringLiteral("1班"),
                   QStringLiteral("%1").arg(i % 5, 2, 10, QLatin1Char('0')),
                   QStringLiteral("学生%1").arg(i % 5), {totals[i] - 10, totals[i]});
    }

    // Blocks of three rows, at most two held: ten rows need evictions.
    std::unique_ptr<LazyRows> lazy(const std::optional<Selection> &selection = {})
    {
        const auto ids = selection ? loadSelectionIds(store, *selection) : loadFullIds(store);
        EXPECT_TRUE(ids.ok());
        return std::make_unique<LazyRows>(store, selection, ids->fields, ids->ids, 3, 2);
    }
    ScoreView eager(const std::optional<Selection> &selection = {})
    {
        const auto view = selection ? loadSelectionView(store, *selection) : loadFullView(store);
        EXPECT_TRUE(view.ok());
        return *view;
    }
    static constexpr int total = 8; // 成绩名称 班级 学号 考号 姓名 班名 语文 语文名次 总分
};

TEST_F(LazyFixture, ShowsWhatTheWholeLoadShowsRowForRow)
{
    const std::optional<Selection> selections[] = {
        std::nullopt,
        Selection::grade(QStringLiteral("期末")),
        Selection::ofClass(QStringLiteral("2班"), QStringLiteral("期中")),
        Selection::ofStudent(QStringLiteral("1班"), QStringLiteral("学生2")),
        Selection::grade(QStringLiteral("没有这次考试")),
    };
    for (const auto &selection : selections) {
        const ScoreView whole = eager(selection);
        auto rows = lazy(selection);
        ASSERT_EQ(rows->rowCount(), whole.scores.table.dataRowCount());
        EXPECT_EQ(rows->ids(), whole.scores.ids);
        // Read from the bottom up, so that blocks come and go.
        for (int r = rows->rowCount() - 1; r >= 0; --r)
            for (int c = 0; c < rows->columnCount(); ++c)
                EXPECT_EQ(cellText(rows->cell(r, c)), whole.scores.table.text(r + 1, c)) << r << "," << c;
        const auto table = rows->toTable(whole.scores.table.header());
        ASSERT_TRUE(table.ok());
        EXPECT_EQ(toCsv(*table), toCsv(whole.scores.table));
    }
}

TEST_F(LazyFixture, FetchesOneBlockPerScreenAndHoldsOnlyABoundedNumber)
{
    auto rows = lazy();
    EXPECT_EQ(rows->fetches(), 0);
    for (int r = 0; r < 3; ++r)
        (void)rows->cell(r, total);
    EXPECT_EQ(rows->fetches(), 1); // rows 0..2 are one block
    (void)rows->cell(9, total);
    (void)rows->cell(4, total);
    EXPECT_EQ(rows->fetches(), 3);
    EXPECT_EQ(rows->heldBlocks(), 2);
    (void)rows->cell(0, total); // its block went for the last one
    EXPECT_EQ(rows->fetches(), 4);
    EXPECT_EQ(rows->heldBlocks(), 2);
}

TEST_F(LazyFixture, EditsSurviveScrollingAwayAndBack)
{
    auto rows = lazy();
    rows->setCell(1, total, QStringLiteral("66"));
    for (int r = 0; r < rows->rowCount(); ++r) // every block fetched again meanwhile
        (void)rows->cell(r, 0);
    EXPECT_EQ(rows->cell(1, total), Cell(QStringLiteral("66")));
    EXPECT_EQ(cellText(rows->cell(1, 4)), QStringLiteral("学生1")); // the rest of the row stays too
    EXPECT_TRUE(rows->isEdited(1));
    EXPECT_FALSE(rows->isEdited(0));
    const auto table = rows->toTable(eager().scores.table.header());
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(table->text(2, total), QStringLiteral("66"));
}

TEST_F(LazyFixture, SortReadsOneColumnAndOrdersAsTheWholeTableWould)
{
    const ScoreView whole = eager();
    for (const bool descending : {true, false}) {
        auto rows = lazy();
        rows->setCell(3, total, QStringLiteral("99")); // an unsaved edit takes part
        CellTable edited = whole.scores.table;
        edited.setCell(4, total, QStringLiteral("99"));
        const int before = rows->fetches();
        const auto column = rows->column(total);
        ASSERT_TRUE(column.ok());
        EXPECT_EQ(rows->fetches(), before); // no block was read for the sort
        CellTable sortColumn(QStringList{QStringLiteral("总分")});
        for (const Cell &c : *column)
            sortColumn.appendRow({c});
        const QList<int> order = sortedRowOrder(sortColumn, 0, descending);
        EXPECT_EQ(order, sortedRowOrder(edited, total, descending));
        rows->reorder(order);
        for (int r = 0; r < rows->rowCount(); ++r) {
            EXPECT_EQ(rows->ids()[r], whole.scores.ids[order[r]]);
            EXPECT_EQ(cellText(rows->cell(r, 4)),
                      edited.text(order[r] + 1, 4)); // names travel with their rows
            EXPECT_EQ(cellText(rows->cell(r, total)), edited.text(order[r] + 1, total));
        }
    }
}

TEST_F(LazyFixture, SaveAfterSortWritesEachRowToItsOwnRecord)
{
    const ScoreView whole = eager();
    auto rows = lazy();
    const auto column = rows->column(total);
    ASSERT_TRUE(column.ok());
    CellTable sortColumn(QStringList{QStringLiteral("总分")});
    for (const Cell &c : *column)
        sortColumn.appendRow({c});
    rows->reorder(sortedRowOrder(sortColumn, 0, true));
    rows->setCell(0, 6, QStringLiteral("1")); // the top row's 语文, in a block never shown before
    const auto table = rows->toTable(whole.scores.table.header());
    ASSERT_TRUE(table.ok());
    const SaveOutcome saved = saveGridRows(UserRole::Administrator, store, *table, rows->ids(),
                                           rows->fields(), int(whole.subjectList.size()));
    ASSERT_TRUE(saved.ok) << saved.notice.text.toStdString();
    EXPECT_EQ(saved.written, 10);
    CellTable expected = whole.scores.table;
    expected.setCell(10, 6, QStringLiteral("1"));     // the last record holds the highest 总分 (100)
    expected.setCell(10, total, QStringLiteral("1")); // its total follows; the others are not touched
    // The ranks are the exam's, computed again by the save: not what this is about.
    CellTable after = eager().scores.table;
    for (CellTable *t : {&expected, &after})
        for (int r = 1; r < t->rowCount(); ++r)
            for (int rank : {7, total + 1})
                t->setCell(r, rank, Cell());
    EXPECT_EQ(toCsv(after), toCsv(expected));
}

TEST_F(LazyFixture, ARecordDeletedMeanwhileShowsEmptyAndTheOthersKeepTheirPlaces)
{
    auto rows = lazy();
    ASSERT_TRUE(store.exec(QStringLiteral("delete from gy_cj where ID=?"), {rows->ids()[1]}).ok());
    EXPECT_EQ(cellText(rows->cell(0, 4)), QStringLiteral("学生0"));
    EXPECT_EQ(cellText(rows->cell(1, 4)), QString());
    EXPECT_EQ(cellText(rows->cell(2, 4)), QStringLiteral("学生2"));
}

} // namespace
