// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting, class ranking and saving the score grid.
#include "storefixture.h"

#include "data/scoreload.h"
#include "ops/gridops.h"

using namespace marqivo;
using marqivo::testing::GradeFixture;

namespace {
// Builds a one-column CellTable with one appended row per value, so sorting and ranking can be
// checked on column 0 alone; with no values, no row is appended.
CellTable column(const QList<Cell> &values)
{
    CellTable t(QStringList{QStringLiteral("值")});
    for (const Cell &v : values)
        t.appendRow({v});
    return t;
}
} // namespace

TEST(GridSort, HeaderClicksAlternateAndShareOneState)
{
    // Trace: clicks on 3, 3, 3 give true, false, true; switching to 4 restarts at true, then
    // false; back on 3 the sequence restarts at true rather than continuing from column 3's last
    // value (true, which would have given false).
    SortState s;
    EXPECT_TRUE(nextSortDescending(s, 3));
    EXPECT_FALSE(nextSortDescending(s, 3));
    EXPECT_TRUE(nextSortDescending(s, 3));
    EXPECT_TRUE(nextSortDescending(s, 4)); // another column starts with descending
    EXPECT_FALSE(nextSortDescending(s, 4));
    EXPECT_TRUE(nextSortDescending(s, 3)); // the toggle does not remember columns
}

TEST(GridSort, StableOrderByLeadingNumber)
{
    // Each case sorts one column: values are the cells, descending is the direction, and order
    // lists the source row indices in their expected sorted sequence.
    const struct
    {
        QList<Cell> values;
        bool descending;
        QList<int> order;
    } cases[] = {
        {{QStringLiteral("85"), QStringLiteral("９０"), QStringLiteral("85.5"), QStringLiteral("缺考")},
         true,
         {1, 2, 0, 3}},
        {{QStringLiteral("85"), QStringLiteral("９０"), QStringLiteral("85.5"), QStringLiteral("缺考")},
         false,
         {3, 0, 2, 1}},
        {{90.0, 90.00000005, 80.0}, true, {0, 1, 2}},
        {{90.00000005, 90.0, 80.0}, false, {2, 0, 1}},
        {{QStringLiteral("张三"), QStringLiteral("李四")}, true, {0, 1}},
        {{}, true, {}},
    };
    // Worked cases: the full-width ９０ reads as 90, so descending gives 90, 85.5, 85 and then the
    // text with no number, and ascending puts that text first; 90.0 and 90.00000005 count as
    // equal, so they keep their input order in both directions; names without numbers keep their
    // order, and no rows give an empty order.
    for (const auto &c : cases)
        EXPECT_EQ(sortedRowOrder(column(c.values), 0, c.descending), c.order);
}

TEST(ClassRank, EqualTextsShareRanks)
{
    // Ranks follow competition style: the two 90s share rank 2, and 85 takes rank 4, not 3,
    // because three rows are ahead of it.
    EXPECT_EQ(classRanks(column({QStringLiteral("95"), QStringLiteral("90"), QStringLiteral("90"),
                                 QStringLiteral("85")}),
                         0),
              (QList<int>{1, 2, 2, 4}));
    // Ties are decided on the text, not the value: 90 and 90.0 are different texts, so they get
    // ranks 1 and 2.
    EXPECT_EQ(classRanks(column({QStringLiteral("90"), QStringLiteral("90.0")}), 0), (QList<int>{1, 2}));
}

TEST(ClassRank, GuardsInOrder)
{
    // Each case breaks one guard: no exam chosen, an empty grid, a grade-level node, and sort
    // column 4, which is refused with the request to click a subject header while 6 passes; a
    // student-level node stops with no notice, and only a class node with column 6 goes on.
    const struct
    {
        const char *exam;
        int rows;
        NodeLevel level;
        int column;
        const char *text;
        int ms;
        bool stop;
    } cases[] = {
        {"", 5, NodeLevel::Class, 6, "左边的考试内容尚未选择,没有需要计算的数据.", 2000, true},
        {"期中", 0, NodeLevel::Class, 6, "表格无数据,请先导入成绩.", 1000, true},
        {"期中", 5, NodeLevel::Grade, 6, "当前树形框目录处于年级状态无法班级排名,请先点击相应班级.", 2000,
         true},
        {"期中", 5, NodeLevel::Class, 4, "请先点击表头上需要按此排序的学科,再点击本按钮排序.", 2000, true},
        {"期中", 5, NodeLevel::Student, 6, "", 0, true},
        {"期中", 5, NodeLevel::Class, 6, "", 0, false},
    };
    for (const auto &c : cases) {
        const ClassRankCheck r = checkClassRank(QString::fromUtf8(c.exam), c.rows, c.level, c.column);
        EXPECT_EQ(r.stop, c.stop);
        EXPECT_EQ(r.notice.text, QString::fromUtf8(c.text));
        // A zero ms means the case gives no notice, so no timeout is checked; the refusals use
        // 2000 ms, except the empty grid, which uses 1000 ms.
        if (c.ms) EXPECT_EQ(r.notice.timeoutMs, c.ms);
    }
}

TEST(Save, Refusals)
{
    // The first argument says whether anything changed; with false, the save is refused whatever
    // the rest holds.
    EXPECT_EQ(checkSave(false, QStringLiteral("期中"), 5).text, QStringLiteral("尚未无修改记录,不需要保存."));
    // An exam text equal to the prompt 请选择考试内容 counts as no exam chosen.
    EXPECT_EQ(checkSave(true, QStringLiteral("请选择考试内容"), 5).text,
              QStringLiteral("考试内容尚未选择,没有修改记录需要保存."));
    // A row count of 1 is refused as an empty grid and 2 passes, so the threshold lies between
    // them; an empty text means the save may go on.
    EXPECT_EQ(checkSave(true, QStringLiteral("期中"), 1).text,
              QStringLiteral("表格尚无数据,,没有修改记录需要保存."));
    EXPECT_TRUE(checkSave(true, QStringLiteral("期中"), 2).text.isEmpty());
}

class SaveFixture : public GradeFixture
{
protected:
    // Builds one class with two records in the same exam that differ in name and scores, then
    // loads the class view that each save test copies, edits and passes back.
    void SetUp() override
    {
        GradeFixture::SetUp();
        addSubjects({QStringLiteral("语文"), QStringLiteral("总分")});
        // Two records share 考号 and 成绩名称: a save must keep them apart.
        addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("甲"),
               {90, 90});
        addRow(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("乙"),
               {80, 80});
        // The load result is dereferenced directly, so the fixture relies on it succeeding for
        // this selection.
        view =
            *loadSelectionView(store, {NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}});
    }
    // Holds the loaded class view: scores.table is the editable grid, scores.ids holds one record
    // id per record row, scores.fields is passed with them, and subjectList gives the subject
    // count handed to the save.
    ScoreView view;
};

TEST_F(SaveFixture, RowsAreWrittenByRecordIdInOneTransaction)
{
    // Works on a copy of the grid, so view stays as loaded; row 2 gets a new score in column 6 and
    // row 1 a text in column 5.
    CellTable grid = view.scores.table;
    grid.setCell(2, 6, QStringLiteral("85.5"));
    grid.setCell(1, 5, QStringLiteral("1"));
    const SaveOutcome r = saveGridRows(UserRole::Administrator, store, grid, view.scores.ids,
                                       view.scores.fields, int(view.subjectList.size()));
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    // Both rows count as written; the reload shows row 1's column 6 still at 90 and row 2's at
    // 85.5, so the two records sharing 考号 01 were not confused.
    EXPECT_EQ(r.written, 2);
    EXPECT_EQ(r.notice.text, QStringLiteral("修改数据成功,共2条记录."));
    EXPECT_EQ(r.notice.title, QStringLiteral("数据修改成功!"));
    const auto after =
        loadSelectionView(store, {NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}});
    EXPECT_EQ(after->scores.table.text(1, 6), QStringLiteral("90"));
    EXPECT_EQ(after->scores.table.text(2, 6), QStringLiteral("85.5"));
    EXPECT_EQ(after->scores.table.text(1, 5), QStringLiteral("1"));
}

TEST_F(SaveFixture, TextInAScoreColumnIsRefusedAndNothingIsWritten)
{
    CellTable grid = view.scores.table;
    // Row 1 is valid and row 2 is not; the reload showing 90 in row 1 proves the valid row was not
    // written either, and the refusal quotes the offending text.
    grid.setCell(1, 6, QStringLiteral("70"));
    grid.setCell(2, 6, QStringLiteral("良好"));
    const SaveOutcome r = saveGridRows(UserRole::Administrator, store, grid, view.scores.ids,
                                       view.scores.fields, int(view.subjectList.size()));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.notice.text.contains(QStringLiteral("良好")));
    const auto after =
        loadSelectionView(store, {NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}});
    EXPECT_EQ(after->scores.table.text(1, 6), QStringLiteral("90"));
}

TEST_F(SaveFixture, InsertedRowsBecomeRecordsAndEmptyOnesAreSkipped)
{
    CellTable grid = view.scores.table;
    // Ids run parallel to the record rows; appending 0 twice marks the two new grid rows, one
    // filled in and one blank, as records not yet in the store.
    QList<qint64> ids = view.scores.ids;
    grid.appendRow({QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("03"),
                    QStringLiteral("K03"), QStringLiteral("丙"), QString(), QStringLiteral("77")});
    grid.appendRow();
    ids << 0 << 0;
    const SaveOutcome r = saveGridRows(UserRole::Administrator, store, grid, ids, view.scores.fields,
                                       int(view.subjectList.size()));
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    // Two updates plus one insert make 3; the blank row is skipped, so its id stays 0, while the
    // inserted record at index 2 gets a positive id.
    EXPECT_EQ(r.written, 3);
    EXPECT_GT(r.newIds[2], 0);
    EXPECT_EQ(r.newIds[3], 0);
    EXPECT_EQ(*store.rowCount(), 3);

    // A new row without its class is refused as a whole.
    grid.setCell(4, 0, QStringLiteral("期中"));
    // r.newIds carries the id given to the inserted record, so this round sees that record as
    // existing and only the edited blank row as new.
    const SaveOutcome refused = saveGridRows(UserRole::Administrator, store, grid, r.newIds,
                                             view.scores.fields, int(view.subjectList.size()));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.notice.text.startsWith(QStringLiteral("新增的第4行")));
    EXPECT_EQ(*store.rowCount(), 3);

    // A score that is not a number after it is named first; the rows written before either go
    // back with the rest.
    grid.setCell(1, 6, QStringLiteral("11"));
    grid.appendRow({QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("05"),
                    QStringLiteral("K05"), QStringLiteral("戊"), QString(), QStringLiteral("良好")});
    QList<qint64> more = r.newIds;
    more << 0;
    const SaveOutcome both = saveGridRows(UserRole::Administrator, store, grid, more, view.scores.fields,
                                          int(view.subjectList.size()));
    EXPECT_FALSE(both.ok);
    EXPECT_TRUE(both.notice.text.startsWith(QStringLiteral("第5行“语文”列的内容“良好”")))
        << both.notice.text.toStdString();
    EXPECT_EQ(*store.rowCount(), 3);
    const auto after =
        loadSelectionView(store, {NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}});
    EXPECT_EQ(after->scores.table.text(1, 6), QStringLiteral("90"));
}

TEST_F(SaveFixture, ALockedDatabaseIsReportedAndNothingChanges)
{
    // A second connection to the same file takes an exclusive lock, so the save cannot write, and
    // its refusal must say the database is in use by another program.
    ScoreStore other;
    ASSERT_TRUE(other.open(path));
    ASSERT_TRUE(other.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    CellTable grid = view.scores.table;
    grid.setCell(1, 6, QStringLiteral("10"));
    const SaveOutcome r = saveGridRows(UserRole::Administrator, store, grid, view.scores.ids,
                                       view.scores.fields, int(view.subjectList.size()));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.notice.text.contains(QStringLiteral("数据库正被其他程序使用")))
        << r.notice.text.toStdString();
    // The lock is released before the reload so the read is not blocked; the row still reads 90.
    ASSERT_TRUE(other.exec(QStringLiteral("ROLLBACK")));
    const auto after =
        loadSelectionView(store, {NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}});
    EXPECT_EQ(after->scores.table.text(1, 6), QStringLiteral("90"));
}

// The save and class ranking refuse a guest themselves, before anything is written.
TEST_F(SaveFixture, AGuestIsRefusedByTheSaveAndTheClassRanking)
{
    // The grid copy gets an edit in row 1 so there is something to save; both calls must refuse
    // before touching the store or the grid.
    CellTable grid = view.scores.table;
    grid.setCell(1, 6, QStringLiteral("10"));
    const SaveOutcome saved = saveGridRows(UserRole::Guest, store, grid, view.scores.ids, view.scores.fields,
                                           int(view.subjectList.size()));
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.notice.text, QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    // Ranks the class on column 6; for a guest, ranked stays false and column 5 of row 1 stays
    // empty in the grid that was passed in.
    const ClassRankOutcome ranked = rankClassAndSave(
        UserRole::Guest, store, grid, view.scores.ids, view.scores.fields, int(view.subjectList.size()),
        Selection::ofClass(QStringLiteral("1班"), QStringLiteral("期中")), 6);
    EXPECT_FALSE(ranked.ranked);
    EXPECT_EQ(ranked.refusal.text, QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
    EXPECT_EQ(grid.text(1, 5), QString());
    const auto after =
        loadSelectionView(store, {NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}});
    EXPECT_EQ(after->scores.table.text(1, 6), QStringLiteral("90"));
}

// A block pasted into the grid follows the save's rule of each column it lands in.
TEST_F(SaveFixture, PastedBlocksAreCheckedAsTheSaveChecksThem)
{
    const CellTable &grid = view.scores.table; // 2 rows; 成绩名称 … 姓名, 班名, 语文, 语名, 总分, 总名
    // Each case pastes a block at a grid position; refusal is the expected start of the message
    // (null when the block pastes), and cut is whether the check reports the block as reaching
    // past the grid.
    const struct
    {
        const char *what;
        int row, column;
        QList<QStringList> block;
        const char *refusal; // start of the refusal; null: pasted
        bool cut;
    } cases[] = {
        {"numbers and blanks", 1, 6, {{"88", ""}, {" 77.5 ", "2"}}, nullptr, false},
        {"text in name columns", 1, 3, {{"K9", "丁", "好"}}, nullptr, false},
        {"a word in a score column", 1, 6, {{"88"}, {"良好"}}, "第2行“语文”列不能粘贴“良好”", false},
        {"a word in a rank column", 2, 6, {{"88", "第一"}}, "第2行“语名”列不能粘贴“第一”", false},
        {"longer than the grid", 2, 6, {{"1"}, {"2"}}, nullptr, true},
        {"wider than the grid", 1, 9, {{"1", "2", "3"}}, nullptr, true},
        {"on the header", 0, 6, {{"1"}}, "请先选中要粘贴到的第一个单元格", false},
    };
    // Traces: numbers pass with surrounding spaces and blanks; a word is refused in 语文 (column 6)
    // and in 语名 (column 7, the second cell of a block placed at column 6); messages count grid
    // rows, so the second block row placed from row 1 is named 第2行; two rows from row 2 and three
    // columns from column 9 reach past the grid, so both are cut but not refused; row 0 is
    // refused.
    for (const auto &c : cases) {
        QList<QStringList> block;
        for (const QStringList &row : c.block)
            block.append(row);
        const PasteCheck check = checkPaste(grid, view.scores.fields, c.row, c.column, block);
        // A prefix is compared because the refusal goes on after the quoted cell.
        if (c.refusal)
            EXPECT_TRUE(check.refusal.text.startsWith(QString::fromUtf8(c.refusal)))
                << c.what << ": " << check.refusal.text.toStdString();
        else
            EXPECT_EQ(check.refusal.text, QString()) << c.what;
        EXPECT_EQ(check.cut, c.cut) << c.what;
    }
}

TEST(Clipboard, TabSeparatedCellsGoBothWays)
{
    // Cells holding a tab, a quote or a line break are wrapped in quotes with inner quotes
    // doubled; plain and empty cells are written bare, and every row, the last one too, ends with
    // \n.
    const QList<QStringList> rows = {
        {QStringLiteral("张三"), QString(), QStringLiteral("90")},
        {QStringLiteral("a\tb"), QStringLiteral("say \"hi\""), QStringLiteral("two\nlines")}};
    const QString text = toTabSeparated(rows);
    EXPECT_EQ(text, QStringLiteral("张三\t\t90\n\"a\tb\"\t\"say \"\"hi\"\"\"\t\"two\nlines\"\n"));
    // Parsing the written text gives back the same rows, including the empty cell and the quoted
    // line break.
    EXPECT_EQ(parseTabSeparated(text), rows);
    // As spreadsheets put it there: CRLF line ends, with or without the last one.
    EXPECT_EQ(parseTabSeparated(QStringLiteral("1\t2\r\n3\t4")),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")},
                                  {QStringLiteral("3"), QStringLiteral("4")}}));
    // A tab before the line end yields a trailing empty cell, while the final CRLF adds no empty
    // row; empty text gives no rows at all.
    EXPECT_EQ(parseTabSeparated(QStringLiteral("x\t\r\n")),
              (QList<QStringList>{{QStringLiteral("x"), QString()}}));
    EXPECT_TRUE(parseTabSeparated(QString()).isEmpty());
}
