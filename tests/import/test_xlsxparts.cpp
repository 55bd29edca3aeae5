// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet and shared-string parts of .xlsx: our scanner reads what spreadsheet writers make
// without falling back, gives exactly what expat gives, and leaves to expat (with the same
// verdict) whatever is malformed or unusual, however the part is cut into chunks.
#include <gtest/gtest.h>

#include <QStringList>

#include "import/xlsxparts.h"

using namespace marqivo;
using namespace marqivo::xlsx;

namespace {

class MemoryPart final : public PartStream
{
public:
    // Keeps only a reference to the data, so the string must outlive the part. next() serves at
    // most chunk bytes at a time.
    MemoryPart(const std::string &data, size_t chunk) : m_data(data), m_chunk(chunk) {}
    qint64 next(const char **data) override
    {
        // At the end, the remaining size is 0, so next() returns 0 bytes, which ends the part.
        const size_t n = std::min(m_chunk, m_data.size() - m_at);
        *data = m_data.data() + m_at;
        m_at += n;
        return qint64(n);
    }
    bool rewind() override
    {
        m_at = 0;
        // Counts the rewinds, so a test can see how often a reader started over.
        ++rewinds;
        return true;
    }
    qint64 size() const override { return qint64(m_data.size()); }
    int rewinds = 0;

private:
    const std::string &m_data;
    size_t m_chunk;
    size_t m_at = 0;
};

// The shared-string table: a t="s" cell with value 0 reads as 成绩名称 and one with value 1 as 班级.
const std::vector<QString> strings = {QStringLiteral("成绩名称"), QStringLiteral("班级")};

struct Read
{
    SheetReading reading;
    QStringList cells;  // "row,column=text", "row,column=#number" or "row,column?formula"
    QStringList merges; // "first row,first column:last row,last column"
    int rewinds = 0;
};

// The default chunk of 1 MiB holds each test part whole. Numbers print with 17 significant digits,
// so two doubles that differ always print differently. Formulas without a result print with "?",
// all other cells with "=". The sink always returns true, so every cell is delivered.
Read readSheet(const std::string &xml, Parser parser, size_t chunk = 1 << 20)
{
    MemoryPart part(xml, chunk);
    Read out;
    std::vector<MergedRange> merges;
    out.reading = readSheetPart(
        part, strings,
        [&](int row, int column, const WorkbookCell &cell) {
            out.cells.append(QStringLiteral("%1,%2%3").arg(row).arg(column).arg(
                cell.kind == WorkbookCell::Kind::Number ? QStringLiteral("=#%1").arg(cell.number, 0, 'g', 17)
                : cell.kind == WorkbookCell::Kind::Uncomputed ? QStringLiteral("?") + cell.text
                                                              : QStringLiteral("=") + cell.text));
            return true;
        },
        {}, parser, &merges);
    // Each merged range is printed as first row,first column:last row,last column, so merges
    // compare as plain strings.
    for (const MergedRange &m : merges)
        out.merges.append(QStringLiteral("%1,%2:%3,%4")
                              .arg(m.firstRow)
                              .arg(m.firstColumn)
                              .arg(m.lastRow)
                              .arg(m.lastColumn));
    out.rewinds = part.rewinds;
    return out;
}

std::string sheet(const std::string &rows)
{
    // Wraps rows in a worksheet with the spreadsheetml namespace and an XML declaration, as
    // writers produce them.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// Chunk sizes that cut every token somewhere, and the whole part at once.
const size_t chunkSizes[] = {1, 2, 7, 1 << 20};

} // namespace

// What writers put into sheets: the scanner reads it alone, in any chunks, as expat does.
TEST(SheetScanner, ReadsWhatWritersMakeAsExpatDoes)
{
    const struct
    {
        const char *what;
        std::string xml;
        QStringList cells;
        QStringList merges = {};
    } cases[] = {
        {"shared strings and numbers",
         sheet(R"(<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r="B1" s="2" t="s"><v>1</v></c>)"
               R"(<c r="C1"><v>98.5</v></c></row>)"),
         {"1,1=成绩名称", "1,2=班级", "1,3=#98.5"}},
        {"prefixes, attributes in any order and either quote",
         "<x:worksheet xmlns:x='m'><x:sheetData><x:row spans='1:2' r='3'><x:c t='s' r='B3'><x:v>1</x:v></x:c>"
         "<x:c  r = \"C3\"\n\tt=\"n\" ><x:v>7</x:v ></x:c></x:row></x:sheetData></x:worksheet>",
         {"3,2=班级", "3,3=#7"}},
        {"inline and rich text with entities, references and phonetics",
         sheet(
             R"(<row r="2"><c r="A2" t="inlineStr"><is><t xml:space="preserve"> a&amp;b &lt;&gt;&quot;&apos;</t></is></c>)"
             R"(<c r="B2" t="inlineStr"><is><r><rPr><b/></rPr><t>&#x4E2D;</t></r><r><t>&#25991;</t></r>)"
             R"(<rPh sb="0" eb="1"><t>zhong</t></rPh></is></c></row>)"),
         {"2,1= a&b <>\"'", "2,2=中文"}},
        {"self-closing cells, formulas, booleans, errors, dates, escapes",
         sheet(R"(<row r="4"><c r="A4" s="1"/><c r="B4"><f>1+1</f><v>2</v></c><c r="C4" t="b"><v>1</v></c>)"
               R"(<c r="D4" t="e"><v>#N/A</v></c><c r="E4" t="str"><v>a_x000D_b</v></c>)"
               R"(<c r="F4" t="d"><v>2024-01-02</v></c><c t="s"><v>0</v></c></row>)"),
         {"4,2=#2", "4,3=TRUE", "4,4=#N/A", "4,5=a\rb", "4,6=#45293", "4,7=成绩名称"}},
        {"CDATA, comments, processing instructions, line ends, byte order mark",
         "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<!-- by hand --><?app x?><worksheet><sheetData>\r\n"
         "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<a>\r\n&amp;]]>\r\nb</t></is></c>"
         "<!-- between --><?p?><c r=\"B1\"><v><![CDATA[5]]></v></c></row></sheetData></worksheet><!-- end "
         "-->\n",
         {"1,1=<a>\n&amp;\nb", "1,2=#5"}},
        {"formulas saved without their result, and merged cells after the rows",
         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>SUM(B1:C1)</f></c><c r=\"B1\"><f t=\"shared\" "
         "si=\"0\"/></c><c r=\"C1\" t=\"str\"><f>T(A1)</f><v></v></c><c r=\"D1\"><f>&quot;a&quot;&amp;"
         "1</f><v>3</v></c></row></sheetData><mergeCells count=\"3\"><mergeCell ref=\"A1:B3\"/>"
         "<mergeCell ref=\"C5\"/><mergeCell ref=\"D2:C1\"/></mergeCells></worksheet>",
         {"1,1?SUM(B1:C1)", "1,2?", "1,4=#3"},
         {"1,1:3,2", "1,3:2,4"}},
    };
    for (const auto &c : cases) {
        // Expat's reading is checked against the expected cells first, then serves as the
        // reference for the scanner.
        const Read expat = readSheet(c.xml, Parser::Expat);
        EXPECT_EQ(expat.reading.end, SheetReading::End::Read) << c.what;
        EXPECT_EQ(expat.cells, c.cells) << c.what;
        EXPECT_EQ(expat.merges, c.merges) << c.what;
        for (size_t chunk : chunkSizes) {
            // ScannerOnly does not fall back to expat, so every chunk size must be read by the
            // scanner alone and must equal expat's result.
            const Read scanned = readSheet(c.xml, Parser::ScannerOnly, chunk);
            EXPECT_EQ(scanned.reading.end, SheetReading::End::Read) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(scanned.cells, expat.cells) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(scanned.merges, expat.merges) << c.what << ", chunks of " << chunk;
        }
    }
}

// Malformed parts are refused as expat refuses them, and what expat accepts beyond the scanner
// is read by expat; either way the sink gets each cell once.
TEST(SheetScanner, LeavesTheVerdictToExpat)
{
    const std::string cell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";
    const struct
    {
        const char *what;
        std::string xml;
        SheetReading::End end;
    } cases[] = {
        {"unclosed element", sheet(cell).substr(0, sheet(cell).size() - 12), SheetReading::End::Damaged},
        {"mismatched end tag", sheet(cell + "<row r=\"2\"><c r=\"A2\"><v>2</c></v></row>"),
         SheetReading::End::Damaged},
        {"unknown entity", sheet(cell + "<row r=\"2\"><c r=\"A2\" t=\"str\"><v>&nbsp;</v></c></row>"),
         SheetReading::End::Damaged},
        {"reference to a character XML cannot hold", sheet(cell + "<row><c><v>&#1;</v></c></row>"),
         SheetReading::End::Damaged},
        {"bad UTF-8", sheet(cell + "<row><c t=\"str\"><v>\xC3\x28</v></c></row>"),
         SheetReading::End::Damaged},
        {"stray <", sheet(cell + "<row><c><v>1 < 2</v></c></row>"), SheetReading::End::Damaged},
        {"attributes without a blank", sheet(cell + "<row r=\"2\"spans=\"1\"/>"), SheetReading::End::Damaged},
        {"repeated attribute", sheet(cell + "<row r=\"2\" r=\"3\"/>"), SheetReading::End::Damaged},
        {"text after the root", sheet(cell) + "x", SheetReading::End::Damaged},
        {"truncated in a tag", sheet(cell).substr(0, 150), SheetReading::End::Damaged},
        {"empty part", "", SheetReading::End::Damaged},
        {"names beyond ASCII", sheet(cell + "<数据 值=\"1\"/><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"),
         SheetReading::End::Read},
        {"document type with an entity",
         "<!DOCTYPE w [<!ENTITY n \"42\">]><worksheet><sheetData>" + cell +
             "<row r=\"2\"><c r=\"A2\"><v>&n;</v></c></row></sheetData></worksheet>",
         SheetReading::End::Read},
    };
    for (const auto &c : cases) {
        const Read expat = readSheet(c.xml, Parser::Expat);
        ASSERT_EQ(expat.reading.end, c.end) << c.what;
        for (size_t chunk : chunkSizes) {
            // Parser::Scanner falls back to expat. Every case must set scannerGaveUp and still end
            // and deliver cells as expat alone does, with no cell given twice.
            const Read read = readSheet(c.xml, Parser::Scanner, chunk);
            EXPECT_TRUE(read.reading.scannerGaveUp) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(read.reading.end, expat.reading.end) << c.what << ", chunks of " << chunk;
            EXPECT_EQ(read.cells, expat.cells) << c.what << ", chunks of " << chunk;
        }
    }
}

// A stretch without elements or text: expat refuses one of 4 MB (a forged token); the scanner
// leaves a shorter one to expat, and a longer one is refused as before.
TEST(SheetScanner, LongStretchesWithoutContentAsBefore)
{
    // A comment of 2 MiB or 5 MiB sits between two rows. Only the 5 MiB one passes the 4 MiB limit
    // the test expects expat to refuse.
    for (const size_t length : {size_t(2) << 20, size_t(5) << 20}) {
        const std::string xml =
            sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><!--" + std::string(length, 'x') +
                  "--><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>");
        const Read expat = readSheet(xml, Parser::Expat, 256 * 1024);
        const Read read = readSheet(xml, Parser::Scanner, 256 * 1024);
        EXPECT_EQ(expat.reading.end,
                  length > (size_t(4) << 20) ? SheetReading::End::Damaged : SheetReading::End::Read);
        EXPECT_EQ(read.reading.end, expat.reading.end) << length;
        EXPECT_EQ(read.cells, expat.cells) << length;
        EXPECT_TRUE(read.reading.scannerGaveUp);
    }
}

TEST(SheetScanner, LimitsAsExpatGivesThem)
{
    // One byte more than maxCellBytes in a single inline string.
    const std::string longText = "<row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>" +
                                 std::string(maxCellBytes + 1, 'a') + "</t></is></c></row>";
    const struct
    {
        std::string rows;
        SheetReading::End end;
    } cases[] = {
        {longText, SheetReading::End::CellTooLong},
        {"<row r=\"1048577\"/>", SheetReading::End::TooManyRows},
        {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", SheetReading::End::TooManyColumns},
    };
    for (const auto &c : cases) {
        const Read expat = readSheet(sheet(c.rows), Parser::Expat);
        const Read scanned = readSheet(sheet(c.rows), Parser::ScannerOnly, 4096);
        EXPECT_EQ(expat.reading.end, c.end);
        EXPECT_EQ(scanned.reading.end, c.end);
        // The scanner must stop at the same cell as expat, so its message can name the same row
        // and column.
        EXPECT_EQ(scanned.reading.row, expat.reading.row);
        EXPECT_EQ(scanned.reading.column, expat.reading.column);
    }
}

TEST(StringsScanner, RichTextAndPhoneticsAsExpat)
{
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst xmlns=\"m\" count=\"3\" "
        "uniqueCount=\"3\"><si><t>成绩</t></si>"
        "<si><r><rPr><sz val=\"11\"/></rPr><t xml:space=\"preserve\">a </t></r><r><t>&amp;b_x0009_</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></si><si><t/></si></sst>";
    // The rich runs join into one string, the phonetic run is dropped, _x0009_ becomes a tab and
    // the empty <t/> gives an empty string.
    const std::vector<QString> expected = {QStringLiteral("成绩"), QStringLiteral("a &b\t"), QString()};
    for (const Parser parser : {Parser::Expat, Parser::ScannerOnly}) {
        for (size_t chunk : chunkSizes) {
            std::vector<QString> out;
            MemoryPart part(xml, chunk);
            EXPECT_EQ(readStringsPart(part, &out, parser).end, StringsReading::End::Read);
            EXPECT_EQ(out, expected);
        }
    }
    // Cutting the last 3 characters leaves the closing tag unfinished. This read uses the default
    // parser, which must give up and report the part as damaged.
    const std::string broken = xml.substr(0, xml.size() - 3);
    std::vector<QString> out;
    MemoryPart part(broken, 64);
    const StringsReading r = readStringsPart(part, &out);
    EXPECT_EQ(r.end, StringsReading::End::Damaged);
    EXPECT_TRUE(r.scannerGaveUp);
}
