// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks as schools receive them, in every format: merged cells, formulas with and without
// their results, identifiers stored as long numbers, and OpenDocument's repeated rows, columns
// and spans.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "import/importtable.h"
#include "import/workbook.h"
#include "importfixtures.h"

using namespace marqivo;
using namespace marqivo::test;

namespace {

const QString fixtures = QStringLiteral(MARQIVO_TEST_DATA "/import/");

// Every cell of a sheet as "row,column=text", an Uncomputed one as "row,column?formula", a number
// that lost digits with a trailing "!"; one line each.
std::string lines(const QStringList &cells)
{
    return cells.join(QLatin1Char('\n')).toStdString();
}

QStringList cells(WorkbookReader &reader, int sheet = 0)
{
    QStringList out;
    EXPECT_TRUE(reader.readSheet(sheet, [&](int r, int c, const WorkbookCell &cell) {
        const bool uncomputed = cell.kind == WorkbookCell::Kind::Uncomputed;
        out.append(QStringLiteral("%1,%2%3%4%5")
                       .arg(r)
                       .arg(c)
                       .arg(uncomputed ? QStringLiteral("?") : QStringLiteral("="),
                            uncomputed ? cell.text : workbookCellText(cell),
                            cell.digitsLost ? QStringLiteral("!") : QString()));
        return true;
    })) << reader.error().toStdString();
    return out;
}

std::vector<MergedRange> sorted(std::vector<MergedRange> v)
{
    std::sort(v.begin(), v.end(), [](const MergedRange &a, const MergedRange &b) {
        return std::tie(a.firstRow, a.firstColumn) < std::tie(b.firstRow, b.firstColumn);
    });
    return v;
}

class Shapes : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }

    std::unique_ptr<WorkbookReader> open(const QString &file)
    {
        QString error;
        auto reader = openWorkbook(file, &error);
        EXPECT_TRUE(reader) << error.toStdString();
        return reader;
    }
};

// The same merged sheet in the three formats: a title across the top (where one is), 成绩名称
// over all the rows, 班级 per class. Readers give the top-left cell only, and the rectangles.
TEST_F(Shapes, MergedCellsAreReportedInEveryFormat)
{
    writeRawXlsx(path(QStringLiteral("m.xlsx")),
                 "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>期中</t></is></c>"
                 "<c r=\"B1\" t=\"inlineStr\"><is><t>1班</t></is></c></row>"
                 "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>2班</t></is></c></row></sheetData>"
                 "<mergeCells count=\"4\"><mergeCell ref=\"A1:A4\"/><mergeCell ref=\"B1:B2\"/>"
                 "<mergeCell ref=\"B3:B4\"/><mergeCell ref=\"C9\"/><mergeCell ref=\"D1:XFE1\"/></mergeCells>"
                 "</worksheet>");
    writeOds(
        path(QStringLiteral("m.ods")),
        "<table:table table:name=\"成绩\"><table:table-column table:number-columns-repeated=\"2\"/>"
        "<table:table-row><table:table-cell table:number-rows-spanned=\"4\" office:value-type=\"string\">"
        "<text:p>期中</text:p></table:table-cell><table:table-cell table:number-rows-spanned=\"2\" "
        "office:value-type=\"string\"><text:p>1班</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:covered-table-cell/><table:covered-table-cell office:value-type=\"string\">"
        "<text:p>hidden</text:p></table:covered-table-cell></table:table-row>"
        "<table:table-row><table:covered-table-cell/><table:table-cell table:number-rows-spanned=\"2\" "
        "office:value-type=\"string\"><text:p>2班</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:covered-table-cell table:number-columns-repeated=\"2\"/></table:table-row>"
        "</table:table>");
    const std::vector<MergedRange> merges = {{1, 1, 4, 1}, {1, 2, 2, 2}, {3, 2, 4, 2}};
    const QStringList expected = {QStringLiteral("1,1=期中"), QStringLiteral("1,2=1班"),
                                  QStringLiteral("3,2=2班")};
    for (const QString &name : {QStringLiteral("m.xlsx"), QStringLiteral("m.ods")}) {
        SCOPED_TRACE(name.toStdString());
        auto reader = open(path(name));
        ASSERT_TRUE(reader);
        EXPECT_EQ(lines(cells(*reader)), lines(expected));
        EXPECT_EQ(sorted(reader->mergedRanges()), merges);
    }
    // The .xls fixture: the same, a row lower under its header.
    auto reader = open(fixtures + QStringLiteral("merged.xls"));
    ASSERT_TRUE(reader);
    const QStringList all = cells(*reader);
    EXPECT_TRUE(all.contains(QStringLiteral("2,1=期中")));
    EXPECT_FALSE(all.contains(QStringLiteral("3,1=期中")));
    EXPECT_EQ(sorted(reader->mergedRanges()),
              (std::vector<MergedRange>{{2, 1, 5, 1}, {2, 2, 3, 2}, {4, 2, 5, 2}}));
    // A sheet read next reports its own rectangles only.
    writeRawXlsx(path(QStringLiteral("plain.xlsx")), "<worksheet><sheetData/></worksheet>");
    auto plain = open(path(QStringLiteral("plain.xlsx")));
    ASSERT_TRUE(plain);
    cells(*plain);
    EXPECT_TRUE(plain->mergedRanges().empty());
}

// Formula cells give their saved result; one saved without its result is Uncomputed.
TEST_F(Shapes, FormulaResultsAreReadAndMissingOnesMarked)
{
    writeRawXlsx(
        path(QStringLiteral("f.xlsx")),
        "<worksheet><sheetData><row r=\"2\"><c r=\"F2\"><f>SUM(A2:B2)</f><v>85</v></c>"
        "<c r=\"G2\"><f>A2/2</f><v>83.5</v></c><c r=\"H2\" t=\"str\"><f>IF(A2,\"缺考\",\"\")</f>"
        "<v>缺考</v></c><c r=\"I2\" t=\"str\"><f>T(\"\")</f><v></v></c>"
        "<c r=\"J2\"><f>B2&amp;C2</f></c><c r=\"K2\"><f t=\"shared\" si=\"0\"/></c></row></sheetData>"
        "</worksheet>");
    auto xlsx = open(path(QStringLiteral("f.xlsx")));
    ASSERT_TRUE(xlsx);
    EXPECT_EQ(
        lines(cells(*xlsx)),
        lines((QStringList{QStringLiteral("2,6=85"), QStringLiteral("2,7=83.5"), QStringLiteral("2,8=缺考"),
                           QStringLiteral("2,10?B2&C2"), QStringLiteral("2,11?")})));

    writeOds(
        path(QStringLiteral("f.ods")),
        "<table:table table:name=\"S\"><table:table-row>"
        "<table:table-cell table:formula=\"of:=[.A1]+1\" office:value-type=\"float\" office:value=\"85\">"
        "<text:p>85</text:p></table:table-cell>"
        "<table:table-cell table:formula=\"of:=&quot;缺&quot;&amp;&quot;考&quot;\" "
        "office:value-type=\"string\" "
        "office:string-value=\"缺考\"><text:p>缺考</text:p></table:table-cell>"
        "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"float\" office:value=\"0\" "
        "calcext:value-type=\"error\"><text:p>#DIV/0!</text:p></table:table-cell>"
        "<table:table-cell table:formula=\"of:=[.A1]*2\"/>"
        "<table:table-cell table:formula=\"of:=[.A1]*3\" office:value-type=\"float\"/>"
        "</table:table-row></table:table>");
    auto ods = open(path(QStringLiteral("f.ods")));
    ASSERT_TRUE(ods);
    EXPECT_EQ(lines(cells(*ods)),
              lines((QStringList{QStringLiteral("1,1=85"), QStringLiteral("1,2=缺考"),
                                 QStringLiteral("1,3=#DIV/0!"), QStringLiteral("1,4?=[.A1]*2"),
                                 QStringLiteral("1,5?=[.A1]*3")})));

    // Saved with results (as LibreOffice's "Excel 97"): numbers, a text from its STRING record,
    // TRUE, an error; an empty text result is an empty cell; a text result whose STRING record
    // is missing has no result.
    auto xls = open(fixtures + QStringLiteral("formulas.xls"));
    ASSERT_TRUE(xls);
    const QStringList all = cells(*xls);
    for (const char *expected :
         {"2,6=85", "2,7=83.5", "2,8=缺考", "3,6=TRUE", "3,7=#DIV/0!", "4,6?", "4,7=60"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_FALSE(all.contains(QStringLiteral("3,8=")));
    EXPECT_FALSE(all.contains(QStringLiteral("3,8?")));
    // A writer that saved no result for any formula (every one "empty"): none was computed.
    auto none = open(fixtures + QStringLiteral("no_results.xls"));
    ASSERT_TRUE(none);
    const QStringList uncomputed = cells(*none);
    EXPECT_TRUE(uncomputed.contains(QStringLiteral("2,6?")));
    EXPECT_TRUE(uncomputed.contains(QStringLiteral("2,7?")));

    // Scores of an Uncomputed cell are no number, whatever the formula's text.
    WorkbookCell cell;
    cell.kind = WorkbookCell::Kind::Uncomputed;
    cell.text = QStringLiteral("1+A1");
    EXPECT_EQ(workbookCellNumber(cell), 0);
    EXPECT_EQ(workbookCellText(cell), QString());
}

// 学号 and 考号 typed as numbers keep every digit the file holds; a number of more than 15
// digits whose later digits the spreadsheet dropped is marked, never shown in exponent form.
TEST_F(Shapes, LongIdentifiersKeepTheirDigits)
{
    const struct
    {
        const char *literal;
        const char *shown; // with "!" when marked
    } cases[] = {
        {"202401010101010101", "202401010101010101"},   {"2.02401010101010101E+17", "202401010101010101"},
        {"2.0240101010101E+17", "202401010101010000!"}, // as Excel writes 18 typed digits
        {"20240101010101", "20240101010101"},           {"1234567890123456", "1234567890123456"},
        {"-9007199254740993", "-9007199254740993"},     {"95.5", "95.5"},
    };
    QByteArray xlsx = "<worksheet><sheetData><row r=\"1\">";
    QByteArray ods = "<table:table table:name=\"S\"><table:table-row>";
    QStringList expected;
    int column = 0;
    for (const auto &c : cases) {
        ++column;
        xlsx += "<c r=\"" + columnLetters(column).toLatin1() + "1\"><v>" + c.literal + "</v></c>";
        ods += QByteArray("<table:table-cell office:value-type=\"float\" office:value=\"") + c.literal +
               "\"><text:p>x</text:p></table:table-cell>";
        expected.append(QStringLiteral("1,%1=%2").arg(column).arg(QString::fromLatin1(c.shown)));
    }
    writeRawXlsx(path(QStringLiteral("ids.xlsx")), xlsx + "</row></sheetData></worksheet>");
    writeOds(path(QStringLiteral("ids.ods")), ods + "</table:table-row></table:table>");
    for (const QString &name : {QStringLiteral("ids.xlsx"), QStringLiteral("ids.ods")}) {
        SCOPED_TRACE(name.toStdString());
        auto reader = open(path(name));
        ASSERT_TRUE(reader);
        EXPECT_EQ(lines(cells(*reader)), lines(expected));
    }
    // .xls holds doubles only: 18 digits typed are 15 kept.
    auto xls = open(fixtures + QStringLiteral("merged.xls"));
    ASSERT_TRUE(xls);
    const QStringList all = cells(*xls);
    EXPECT_TRUE(all.contains(QStringLiteral("2,4=202401010101010000!"))) << lines(all);
    // .csv keeps what was typed.
    writeFile(path(QStringLiteral("ids.csv")), "202401010101010101\n");
    auto csv = open(path(QStringLiteral("ids.csv")));
    ASSERT_TRUE(csv);
    EXPECT_EQ(lines(cells(*csv)), lines(QStringList{QStringLiteral("1,1=202401010101010101")}));
}

// OpenDocument writes runs once with a count: empty runs move the position only, runs with
// content are given cell by cell, within the format's bounds and a budget.
TEST_F(Shapes, OdsRepeatsSpansAndTexts)
{
    writeOds(
        path(QStringLiteral("r.ods")),
        "<table:table table:name=\"一班\"><table:table-column table:number-columns-repeated=\"16384\"/>"
        "<table:table-header-rows><table:table-row>"
        "<table:table-cell office:value-type=\"string\"><text:p>姓名</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"2\" "
        "office:value-type=\"string\"><text:p>分</text:p>"
        "</table:table-cell><table:table-cell table:number-columns-repeated=\"16381\"/></table:table-row>"
        "</table:table-header-rows>"
        "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell office:value-type=\"string\">"
        "<text:p>a<text:s text:c=\"2\"/>b<text:tab/>c</text:p><text:p>第二段<text:span>!</text:span></text:p>"
        "<office:annotation><text:p>批注</text:p></office:annotation></table:table-cell>"
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.35\"><text:p>35%</text:p>"
        "</table:table-cell><table:table-cell office:value-type=\"boolean\" office:boolean-value=\"true\">"
        "<text:p>TRUE</text:p></table:table-cell><table:table-cell office:value-type=\"date\" "
        "office:date-value=\"2024-01-02\"><text:p>2024/1/2</text:p></table:table-cell></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048570\"><table:table-cell "
        "table:number-columns-repeated=\"16384\"/></table:table-row>"
        "</table:table><table:table table:name=\"二班\"><table:table-row><table:table-cell "
        "office:value-type=\"currency\" office:value=\"12.5\"><text:p>¥12.50</text:p></table:table-cell>"
        "</table:table-row></table:table>");
    auto reader = open(path(QStringLiteral("r.ods")));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sheetNames(), (QStringList{QStringLiteral("一班"), QStringLiteral("二班")}));
    QStringList expected = {QStringLiteral("1,1=姓名"), QStringLiteral("1,2=分"), QStringLiteral("1,3=分")};
    for (int row : {2, 3})
        expected += {QStringLiteral("%1,1=a  b\tc\n第二段!").arg(row), QStringLiteral("%1,2=0.35").arg(row),
                     QStringLiteral("%1,3=TRUE").arg(row), QStringLiteral("%1,4=2024/1/2").arg(row)};
    EXPECT_EQ(lines(cells(*reader)), lines(expected));
    EXPECT_EQ(lines(cells(*reader, 1)), lines(QStringList{QStringLiteral("1,1=12.5")}));

    // What goes beyond the format or the budget is refused with the reason.
    const QByteArray cell = "<table:table-cell office:value-type=\"float\" office:value=\"1\"/>";
    const QByteArray longText(40000, 'x');
    const struct
    {
        const char *what;
        QByteArray table;
        QString refusal;
    } refused[] = {
        {"content below the last row",
         "<table:table-row table:number-rows-repeated=\"1048576\"/><table:table-row>" + cell +
             "</table:table-row>",
         workbooktexts::tooManyRows.arg(QStringLiteral("S")).arg(1048576)},
        {"content right of the last column",
         "<table:table-row><table:table-cell table:number-columns-repeated=\"16384\"/>" + cell +
             "</table:table-row>",
         workbooktexts::tooManyColumns.arg(QStringLiteral("S")).arg(16384)},
        {"a cell longer than a cell holds",
         "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + longText +
             "</text:p></table:table-cell></table:table-row>",
         workbooktexts::cellTooLong.arg(QStringLiteral("S"), QStringLiteral("A1"))},
        {"a few bytes repeated into billions of cells",
         "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
         "table:number-columns-repeated=\"16384\" office:value-type=\"float\" "
         "office:value=\"1\"/></table:table-row>",
         workbooktexts::sheetDamaged.arg(QStringLiteral("S"))},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        writeOds(path(QStringLiteral("bad.ods")),
                 "<table:table table:name=\"S\">" + c.table + "</table:table>");
        auto bad = open(path(QStringLiteral("bad.ods")));
        ASSERT_TRUE(bad);
        qint64 delivered = 0;
        EXPECT_FALSE(bad->readSheet(0, [&](int, int, const WorkbookCell &) { return ++delivered > 0; }));
        EXPECT_EQ(bad->error(), c.refusal);
    }
}

TEST_F(Shapes, OdsIsFoundByItsMimetype)
{
    const QByteArray table = "<table:table table:name=\"S\"><table:table-row><table:table-cell "
                             "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
                             "</table:table-row></table:table>";
    // Named as anything: the content decides.
    writeOds(path(QStringLiteral("scores.xlsx")), table);
    EXPECT_EQ(detectWorkbookFormat(path(QStringLiteral("scores.xlsx"))), WorkbookFormat::Ods);
    auto reader = open(path(QStringLiteral("scores.xlsx")));
    ASSERT_TRUE(reader);
    EXPECT_EQ(lines(cells(*reader)), lines(QStringList{QStringLiteral("1,1=x")}));
    // Without the mimetype it is a zip that is no workbook; broken XML is a damaged workbook.
    writeOds(path(QStringLiteral("plain.ods")), table, false);
    QString error;
    EXPECT_FALSE(openWorkbook(path(QStringLiteral("plain.ods")), &error));
    EXPECT_EQ(error, workbooktexts::notWorkbook.arg(QStringLiteral("plain.ods")));
    writeOds(path(QStringLiteral("broken.ods")), "<table:table table:name=\"S\"><table:table-row>");
    EXPECT_FALSE(openWorkbook(path(QStringLiteral("broken.ods")), &error));
    EXPECT_EQ(error, workbooktexts::damaged.arg(QStringLiteral("broken.ods")));
    EXPECT_TRUE(importtexts::fileFilter.startsWith(QStringLiteral("成绩表格 (*.xlsx *.xls *.ods *.csv)")));
}

} // namespace
