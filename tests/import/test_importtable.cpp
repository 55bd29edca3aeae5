// SPDX-License-Identifier: GPL-3.0-or-later
// The import table: the template's header rules, the 6th-column notice, trimming, several
// sheets, and the totals and ranks laid out as they are stored.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "data/rules.h"
#include "import/importtable.h"
#include "importfixtures.h"

using namespace marqivo;
using namespace marqivo::test;

namespace {

const QString fixtures = QStringLiteral(MARQIVO_TEST_DATA "/import/");

// Builds one data row in the template's column order: exam, class, a fixed student number "01", an
// examinee number, the name, then the given scores. The examinee number is "n:1" followed by the
// name's hash modulo 1000, so a remainder of 42 gives "n:142". The same name always gives the same
// number, and different names usually differ.
QStringList row(const QString &exam, const QString &cls, const QString &name, const QStringList &scores)
{
    return QStringList{exam, cls, QStringLiteral("01"),
                       QStringLiteral("n:1") + QString::number(qHash(name) % 1000), name} +
           scores;
}

// Each test case writes its rows to a new workbook in a temporary directory and reads it back
// through the real workbook opener and importTable reader, so every check covers both the file
// format and the parsing rules.
class ImportTableTest : public ::testing::Test
{
protected:
    // The directory and every workbook written into it are removed when the fixture is destroyed
    // after each test.
    QTemporaryDir dir;
    // The default choice "1" reads only the first sheet. Multi-sheet tests pass
    // importtexts::allSheets or another sheet number instead.
    ReadOutcome read(const Rows &rows, const QString &choice = QStringLiteral("1"))
    {
        // The running counter gives each call its own file name, so several reads within one test
        // never overwrite each other's workbook.
        const QString p = dir.filePath(QStringLiteral("w%1.xlsx").arg(counter++));
        writeXlsx(p, rows);
        return readPath(p, choice);
    }
    ReadOutcome readPath(const QString &p, const QString &choice = QStringLiteral("1"))
    {
        QString error;
        auto reader = openWorkbook(p, &error);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. A failed open still records a failure with the opener's error
        // text.
        EXPECT_TRUE(reader) << error.toStdString();
        // When the workbook cannot be opened, a default-constructed outcome is returned so the
        // caller's own checks still run and report against it.
        return reader ? readImportTable(*reader, choice) : ReadOutcome{};
    }
    int counter = 0;
};

TEST_F(ImportTableTest, HeaderRulesStopTheImportWithTheirMessage)
{
    const QStringList data = row(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("张三"),
                                 {QStringLiteral("n:90"), QStringLiteral("n:80"), QStringLiteral("n:70")});
    QStringList bigHeader = header({});
    for (int j = 6; j <= 300; ++j)
        bigHeader.append(QStringLiteral("科%1").arg(j));
    // Each case pairs a trace label and a header row with the exact stop text expected. An empty
    // message means only the shared refusal phrase is checked.
    const struct
    {
        const char *what;
        QStringList header;
        QString message;
    } cases[] = {
        {"quote in a subject", header({QStringLiteral("语\"文")}), QString()},
        {"bracket in a subject", header({QStringLiteral("数学[1]")}), QString()},
        {"repeated subject", header({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("语文")}),
         importtexts::subjectRepeats.arg(8).arg(QStringLiteral("H"), QStringLiteral("语文"))},
        {"same first character", header({QStringLiteral("物理"), QStringLiteral("物化")}),
         importtexts::rankCollision.arg(7).arg(QStringLiteral("G"), QStringLiteral("物化"),
                                               QStringLiteral("物理"), QStringLiteral("物名"))},
        // A given 总分 is compared with the sums, not taken as a subject.
        {"only a total besides the base columns", header({QStringLiteral("总分")}),
         importtexts::noSubjects.arg(1)},
        {"rank column taken by 班名", header({QStringLiteral("班会")}),
         importtexts::reservedSubject.arg(6).arg(QStringLiteral("F"), QStringLiteral("班会"),
                                                 QStringLiteral("班名"))},
        {"300 columns", bigHeader, importtexts::tooManySubjects.arg(295)},
        {"no subjects", header({}), importtexts::noSubjects.arg(1)},
        // A line break is refused before any message quotes the text (the first five headers
        // are otherwise quoted, subjects too).
        {"line break in a subject", header({QStringLiteral("语文"), QStringLiteral("数\n学")}),
         importtexts::headerLineBreak.arg(7).arg(QStringLiteral("G"))},
        {"line break in a fixed header",
         {QStringLiteral("成绩名称"), QStringLiteral("班\r\n别"), QStringLiteral("学号"),
          QStringLiteral("考号"), QStringLiteral("姓名"), QStringLiteral("语文")},
         importtexts::headerLineBreak.arg(2).arg(QStringLiteral("B"))},
    };
    // Every case uses the same single data row, so the header alone decides the refusal. The stop
    // title is the shared header title in every case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOutcome r = read({c.header, data});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.stop.title, importtexts::headerTitle);
        if (!c.message.isEmpty())
            EXPECT_EQ(r.stop.text, c.message);
        else
            EXPECT_TRUE(r.stop.text.contains(QStringLiteral("不能使用"))) << r.stop.text.toStdString();
    }
}

// Column C (学号) is blanked in the header. An empty cell among the five fixed headers must not
// trigger any header rule, so the read succeeds.
TEST_F(ImportTableTest, EmptyHeaderCellsAmongTheFirstFiveAreNotChecked)
{
    QStringList h = header();
    h[2] = QString();
    const ReadOutcome r =
        read({h, row(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("张三"),
                     {QStringLiteral("n:1"), QStringLiteral("n:2"), QStringLiteral("n:3")})});
    EXPECT_TRUE(r.ok) << r.stop.text.toStdString();
}

// A sheet whose only cell is empty and a sheet holding just the header row both stop with the same
// empty-sheet message.
TEST_F(ImportTableTest, EmptySheetAndHeaderOnly)
{
    EXPECT_EQ(read({{QStringLiteral("")}}).stop.text, importtexts::emptySheet);
    EXPECT_EQ(read({header()}).stop.text, importtexts::emptySheet);
}

// The notice depends only on the first subject column (column F): a zero or a word there raises
// one two-second notice. A zero in a later subject column raises none.
TEST_F(ImportTableTest, SixthColumnNoticeForAZeroOrWordFirstScore)
{
    for (const QString &first : {QStringLiteral("n:0"), QStringLiteral("良好")}) {
        const ReadOutcome r =
            read({header(), row(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("张三"),
                                {first, QStringLiteral("n:2"), QStringLiteral("n:3")})});
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.notices.size(), 1);
        EXPECT_EQ(r.notices[0].text, importtexts::notScore);
        EXPECT_EQ(r.notices[0].timeoutMs, 2000);
    }
    const ReadOutcome fine =
        read({header(), row(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("张三"),
                            {QStringLiteral("n:88"), QStringLiteral("n:0"), QStringLiteral("n:3")})});
    EXPECT_TRUE(fine.notices.isEmpty());
}

// Rows without an exam name are trimmed only from the end. Here 乙 stays because 丙 follows it,
// while 丁 and the row holding only a ninth-column value are dropped. The empty row in between is
// skipped, so 丙 lands at index 2 and the count is 3.
TEST_F(ImportTableTest, TrailingRowsWithoutExamAreTrimmedMiddleOnesKept)
{
    const QStringList scores = {QStringLiteral("n:1"), QStringLiteral("n:2"), QStringLiteral("n:3")};
    const ReadOutcome r =
        read({header(),
              row(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("甲"), scores),
              row(QString(), QStringLiteral("1班"), QStringLiteral("乙"), scores),
              {}, // an empty row: left out
              row(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("丙"), scores),
              row(QString(), QStringLiteral("1班"), QStringLiteral("丁"), scores),
              {QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
               QStringLiteral("n:5")}});
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.table.rowCount, 3);
    EXPECT_EQ(r.table.identifier(1, 4), QStringLiteral("乙"));
    EXPECT_EQ(r.table.identifier(2, 4), QStringLiteral("丙"));
}

// With all sheets chosen, later sheets' rows follow the earlier ones and their header rows are not
// read as data. Choosing sheet 2 alone gives its 2 rows. An empty choice matches no sheet and
// stops the import.
TEST_F(ImportTableTest, AllSheetsFollowEachOtherAndSkipLaterHeaders)
{
    const ReadOutcome r = readPath(fixtures + QStringLiteral("three_sheets.xls"), importtexts::allSheets);
    ASSERT_TRUE(r.ok) << r.stop.text.toStdString();
    ASSERT_EQ(r.table.rowCount, 3);
    EXPECT_EQ(r.table.identifier(0, 4), QStringLiteral("张三"));
    EXPECT_EQ(r.table.identifier(2, 4), QStringLiteral("王五"));
    EXPECT_EQ(r.table.score(2, 2), 62);

    const ReadOutcome second = readPath(fixtures + QStringLiteral("three_sheets.xls"), QStringLiteral("2"));
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.table.rowCount, 2);
    EXPECT_EQ(sheetChoices(3), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                            QStringLiteral("全部")}));
    EXPECT_EQ(readPath(fixtures + QStringLiteral("three_sheets.xls"), QString()).stop.text,
              importtexts::noSheet);
}

// Sheets large enough to be read in several pieces, whose rows change length part-way: the room
// the reader sets aside from the first rows is too little or too much, and every row still
// arrives whole and in order, over one sheet or several.
TEST_F(ImportTableTest, LargeSheetsWithRowsOfChangingLengthArriveWhole)
{
    // A run is a stretch of consecutive rows whose exam names share one length. Switching lengths
    // mid-sheet changes how wide the rows are, which is what the reader's up-front size estimate
    // has to survive.
    struct Run
    {
        int rows;
        int examLength; // the exam name's length: long rows first read as a thin sheet
    };
    struct Case
    {
        const char *name;
        QList<QList<Run>> sheets;
        QString choice;
    };
    // The first two cases put the length change in the opposite direction, so the estimate from
    // the first rows is first too large and then too small. The third spreads runs over two sheets
    // read together.
    const Case cases[] = {
        {"long rows, then many short ones", {{{1200, 300}, {5000, 2}}}, QStringLiteral("1")},
        {"short rows, then a few long ones", {{{5000, 2}, {300, 300}}}, QStringLiteral("1")},
        {"two sheets of different density", {{{3000, 2}}, {{800, 300}, {3000, 4}}}, importtexts::allSheets},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<SheetSpec> sheets;
        QStringList exams, names;
        QList<double> firstScores;
        for (const QList<Run> &runs : c.sheets) {
            Rows rows{header()};
            for (const Run &run : runs) {
                // n is the row's index over all sheets, so expected values can be looked up by the
                // table row index. For n = 301 the first score is 301 % 151 / 2.0 = 75.
                for (int i = 0; i < run.rows; ++i) {
                    const int n = int(names.size());
                    const QString exam = QString(run.examLength, QChar(u'考')) + QString::number(n % 7);
                    const QString name = QStringLiteral("学生%1").arg(n);
                    rows.append({QStringLiteral("is:") + exam, QStringLiteral("1班"), QStringLiteral("01"),
                                 QStringLiteral("n:%1").arg(n), QStringLiteral("is:") + name,
                                 QStringLiteral("n:%1").arg(n % 151 / 2.0), QStringLiteral("n:2"),
                                 QStringLiteral("n:3")});
                    exams.append(exam);
                    names.append(name);
                    firstScores.append(n % 151 / 2.0);
                }
            }
            // Sheets are named S1, S2 and so on in order. Each starts with the same default
            // header, so reading all sheets never meets a differing header.
            sheets.append({QStringLiteral("S%1").arg(sheets.size() + 1), rows});
        }
        const QString p = dir.filePath(QStringLiteral("large%1.xlsx").arg(counter++));
        writeXlsx(p, sheets);
        const ReadOutcome r = readPath(p, c.choice);
        ASSERT_TRUE(r.ok) << r.stop.text.toStdString();
        ASSERT_EQ(r.table.rowCount, names.size());
        // The flat score buffer must hold exactly rowCount × rowStride values. This shows the
        // space reserved from the first rows was trimmed or grown to fit, not left with slack.
        ASSERT_EQ(r.table.scores.size(), size_t(names.size() * r.table.rowStride()));
        for (qsizetype i = 0; i < names.size(); ++i) {
            ASSERT_EQ(r.table.identifier(i, 0), exams[i]) << i;
            // The examinee number was written as the number n and must come back as the identifier
            // text of that same integer.
            ASSERT_EQ(r.table.identifier(i, 3), QString::number(i)) << i;
            ASSERT_EQ(r.table.identifier(i, 4), names[i]) << i;
            ASSERT_EQ(r.table.score(i, 0), firstScores[i]) << i;
            ASSERT_EQ(r.table.score(i, 2), 3) << i;
        }
    }
}

// The second sheet swaps 英语 for 物理, so its subjects differ from the first sheet's. The stop text
// names that sheet by position (2) and by its name.
TEST_F(ImportTableTest, AllSheetsRefusesASheetWithAnotherHeader)
{
    const QString p = dir.filePath(QStringLiteral("mixed.xlsx"));
    const QStringList scores = {QStringLiteral("n:1"), QStringLiteral("n:2"), QStringLiteral("n:3")};
    writeXlsx(p, {{QStringLiteral("一"), Rows{header(), row(QStringLiteral("期中"), QStringLiteral("1班"),
                                                            QStringLiteral("甲"), scores)}},
                  {QStringLiteral("二"),
                   Rows{header({QStringLiteral("语文"), QStringLiteral("物理"), QStringLiteral("数学")}),
                        row(QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("乙"), scores)}}});
    const ReadOutcome r = readPath(p, importtexts::allSheets);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stop.text, importtexts::sheetHeaderDiffers.arg(2).arg(QStringLiteral("二")));

    // The same subjects in another order: each column goes to its subject.
    const QString q = dir.filePath(QStringLiteral("reordered.xlsx"));
    writeXlsx(q, {{QStringLiteral("一"), Rows{header(), row(QStringLiteral("期中"), QStringLiteral("1班"),
                                                            QStringLiteral("甲"), scores)}},
                  {QStringLiteral("二"),
                   Rows{header({QStringLiteral("语文"), QStringLiteral("英语"), QStringLiteral("数学")}),
                        row(QStringLiteral("期中"), QStringLiteral("2班"), QStringLiteral("乙"), scores)}}});
    const ReadOutcome both = readPath(q, importtexts::allSheets);
    ASSERT_TRUE(both.ok) << both.stop.text.toStdString();
    EXPECT_EQ(both.table.score(1, 1), 3); // 乙's 数学, from the second sheet's third subject
    // 英语 gets 2, the value under the second sheet's second subject.
    EXPECT_EQ(both.table.score(1, 2), 2);
}

// A 10,000-character name is kept whole. The formula cell contributes its stored result, 91.5. The
// date cell comes back as its spreadsheet day number, 45293 for 2024-01-02.
TEST_F(ImportTableTest, LongCellsAndFormulasAreTakenAsTheyAre)
{
    const QString longName = QString(10000, QChar(u'长'));
    const ReadOutcome r =
        read({header(),
              {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("n:1"),
               QStringLiteral("is:") + longName, QStringLiteral("f:SUM(X1:X3)=91.5"), QStringLiteral("n:2"),
               QStringLiteral("d:2024-01-02")}});
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.table.identifier(0, 4), longName);
    EXPECT_EQ(r.table.score(0, 0), 91.5);
    EXPECT_EQ(r.table.score(0, 2), 45293);
}

// Builds a table without a workbook. Each row gets five identifiers (exam, a class alternating
// 1班/2班 by row parity, student number, examinee number, name). Its scores are appended to one flat
// row-major list, so every inner list must hold exactly one value per subject or later rows shift.
ImportTable tableOf(const QStringList &subjects, const QList<QList<double>> &scores)
{
    ImportTable t;
    t.subjects = subjects;
    for (int r = 0; r < scores.size(); ++r) {
        for (const QString &id :
             {QStringLiteral("期中"), QStringLiteral("%1班").arg(r % 2 + 1), QStringLiteral("0%1").arg(r),
              QStringLiteral("10%1").arg(r), QStringLiteral("生%1").arg(r)})
            t.identifiers.push_back(id);
        for (double v : scores[r])
            t.scores.push_back(v);
        ++t.rowCount;
    }
    return t;
}

TEST(Ranks, LayoutTotalsAndCompetitionRanks)
{
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
    {
        // The list {1, 2} picks 语文 and 数学 by 1-based position for the 主总 column. For the first row
        // that is 100 + 90 = 190, beside the full total of 270.
        RankedImport r = computeTotalsAndRanks(
            tableOf(subjects, {{100, 90, 80}, {90, 90.00000005, 0}, {0, 0, 0}}), {1, 2});
        const CellTable grid = rankedGrid(r);
        // The grid has six leading columns (five identifiers plus 班名), then a value and a rank
        // column for each subject, then for 总分, then for 主总: 6 + 2 × 5 = 16.
        EXPECT_EQ(grid.columnCount, 6 + 2 * (3 + 2));
        EXPECT_EQ(grid.header(),
                  (QStringList{QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                               QStringLiteral("考号"), QStringLiteral("姓名"), QStringLiteral("班名"),
                               QStringLiteral("语文"), QStringLiteral("语名"), QStringLiteral("数学"),
                               QStringLiteral("数名"), QStringLiteral("英语"), QStringLiteral("英名"),
                               QStringLiteral("总分"), QStringLiteral("总名"), QStringLiteral("主总"),
                               QStringLiteral("主名")}));
        EXPECT_EQ(grid.text(1, 12), QStringLiteral("270"));
        EXPECT_EQ(grid.text(1, 14), QStringLiteral("190"));
        // 90 and 90.00000005 tie; an all-empty row ranks after every positive value.
        EXPECT_EQ(grid.text(1, 9), QStringLiteral("1"));
        EXPECT_EQ(grid.text(2, 9), QStringLiteral("1"));
        // Competition ranking: two rows share rank 1, so the next distinct value gets rank 3, not
        // 2.
        EXPECT_EQ(grid.text(3, 9), QStringLiteral("3"));
        EXPECT_EQ(grid.text(3, 13), QStringLiteral("3"));
        // The total is printed with its full precision even though it tied with 180 for ranking.
        EXPECT_EQ(grid.text(2, 12), QStringLiteral("180.00000005"));
    }
    {
        // With no main subjects picked, only 总分 is added after the subjects, so the grid has 6 + 2
        // × 4 = 14 columns.
        RankedImport r = computeTotalsAndRanks(
            tableOf(subjects, {{98, 1, 1}, {95, 1, 1}, {95, 1, 1}, {90, 1, 90.001}}), {});
        const CellTable grid = rankedGrid(r);
        EXPECT_EQ(grid.columnCount, 6 + 2 * (3 + 1));
        EXPECT_EQ(r.rankedNames.last(), QStringLiteral("总分"));
        QStringList ranks;
        for (int row = 1; row <= 4; ++row)
            ranks.append(grid.text(row, 7));
        // The 语文 scores 98, 95, 95, 90 rank 1, 2, 2, 4: the tie shares rank 2 and the next row
        // skips to 4.
        EXPECT_EQ(ranks, (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2"),
                                      QStringLiteral("4")}));
        EXPECT_EQ(grid.text(4, 11), QStringLiteral("1")); // 90.001 beats 1
        // Rows alternate 1班 and 2班, and each class is listed once.
        EXPECT_EQ(importClassList(r), (QStringList{QStringLiteral("1班"), QStringLiteral("2班")}));
    }
}

// Large imports rank their columns on two threads: the same ranks as one sort per column.
TEST(Ranks, LargeImportMatchesCompetitionRanks)
{
    // A fixed-seed linear congruential generator makes the 12,000 rows the same on every run.
    // Values run from 0 to 150 in half steps, so ties are frequent across the split.
    QList<QList<double>> scores;
    quint32 seed = 7;
    for (int r = 0; r < 12000; ++r) {
        QList<double> row;
        for (int k = 0; k < 3; ++k) {
            seed = seed * 1103515245u + 12345u;
            row.append((seed >> 16) % 301 / 2.0);
        }
        scores.append(row);
    }
    const RankedImport r = computeTotalsAndRanks(
        tableOf({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")}, scores), {2});
    // Every ranked column is checked, including the totals, against competitionRanks over that
    // column's values in row order.
    for (int k = 0; k < r.rankedCount(); ++k) {
        std::vector<double> column;
        for (qsizetype row = 0; row < r.rowCount; ++row)
            column.push_back(r.value(row, k));
        const std::vector<int> expected = competitionRanks(column);
        for (qsizetype row = 0; row < r.rowCount; ++row)
            ASSERT_EQ(r.rank(row, k), expected[size_t(row)]) << k << " " << row;
    }
}

TEST(Consistency, SubjectAndClassWarningsArePositional)
{
    // Stored subject and class lists are compared with the import's by position. Empty stored
    // lists give no warnings, and matching lists (subjects plus 总分, classes in order) give none
    // either.
    RankedImport r = computeTotalsAndRanks(tableOf({QStringLiteral("语文")}, {{1}, {2}}), {});
    EXPECT_TRUE(consistencyWarnings({}, {}, r).isEmpty());
    EXPECT_TRUE(consistencyWarnings({QStringLiteral("语文"), QStringLiteral("总分")},
                                    {QStringLiteral("1班"), QStringLiteral("2班")}, r)
                    .isEmpty());
    // The classes are the same two in swapped order, and that alone is enough for the class
    // warning. The subject warning comes first in the list.
    const Notices w = consistencyWarnings({QStringLiteral("数学"), QStringLiteral("总分")},
                                          {QStringLiteral("2班"), QStringLiteral("1班")}, r);
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0].text, storetexts::subjectsDiffer);
    EXPECT_EQ(w[1].text, importtexts::classesDiffer);
    EXPECT_EQ(w[1].title, QStringLiteral("操作提示"));
}

// Only lowercase .xls, .xlsx and .csv pass. The extension is taken from the file name, so an
// upper-case extension or a directory named like a workbook is refused.
TEST(Drop, ExtensionRule)
{
    EXPECT_TRUE(isDroppableWorkbook(QStringLiteral("/a/成绩.xls")));
    EXPECT_TRUE(isDroppableWorkbook(QStringLiteral("/a/成绩.xlsx")));
    EXPECT_TRUE(isDroppableWorkbook(QStringLiteral("/a/成绩.csv")));
    EXPECT_FALSE(isDroppableWorkbook(QStringLiteral("/a/SCORES.XLS")));
    EXPECT_FALSE(isDroppableWorkbook(QStringLiteral("/a/成绩.doc")));
    EXPECT_FALSE(isDroppableWorkbook(QStringLiteral("/a.xls/成绩")));
}

} // namespace
