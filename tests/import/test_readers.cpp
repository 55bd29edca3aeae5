// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook readers: every cell type of .xlsx, .xls and .csv, sheets in workbook order, and
// broken, encrypted or foreign files.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "import/importtable.h"
#include "import/workbook.h"
#include "importfixtures.h"

using namespace marqivo;
using namespace marqivo::test;

namespace {

// Test data root for the .xls fixtures, formed by pasting the build-time MARQIVO_TEST_DATA string
// literal in front of "/import/".
const QString fixtures = QStringLiteral(MARQIVO_TEST_DATA "/import/");

// Every cell of a sheet as "row,column=text".
QStringList cells(WorkbookReader &reader, int sheet = 0)
{
    // Cells come back as "row,column=text" with 1-based numbers, so the first cell of a sheet is
    // "1,1=…".
    QStringList out;
    // The callback returns true so that reading goes on to the end of the sheet. A false result
    // from readSheet fails the expectation and prints the reader's own error.
    EXPECT_TRUE(reader.readSheet(sheet, [&](int r, int c, const WorkbookCell &cell) {
        out.append(QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(workbookCellText(cell)));
        return true;
    })) << reader.error().toStdString();
    return out;
}

// Each test gets a fresh QTemporaryDir, and path() places every written workbook inside it. Files
// from one test are therefore never seen by another.
class Readers : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(Readers, XlsxCellTypesReadAsTheirText)
{
    // One row of thirteen cells, one per cell kind. The prefix on each value picks how writeXlsx
    // stores it, and a bare value becomes a shared string.
    writeXlsx(
        path(QStringLiteral("t.xlsx")),
        Rows{{QStringLiteral("共享"), QStringLiteral("is:内联"), QStringLiteral("n:95.5"),
              QStringLiteral("n:1E+2"), QStringLiteral("b:1"), QStringLiteral("f:B1+C1=10"),
              QStringLiteral("fs:T(A1)=文本"), QStringLiteral("d:2024-01-02"), QStringLiteral("e:#DIV/0!"),
              QStringLiteral("n:0.1234567890123456789"), QStringLiteral("n:20240000012345"),
              QStringLiteral("is:a_x000D_b"), QStringLiteral("is:")}});
    QString error;
    auto reader = openWorkbook(path(QStringLiteral("t.xlsx")), &error);
    ASSERT_TRUE(reader) << error.toStdString();
    // Twelve expected entries for thirteen written cells: the empty inline string at column 13
    // yields no entry. Formula cells read as their saved result after the "=", not as the formula.
    // The long fraction is cut to 13 digits after the point, while the 14-digit integer
    // 20240000012345 keeps every digit.
    const QStringList expected = {QStringLiteral("1,1=共享"),
                                  QStringLiteral("1,2=内联"),
                                  QStringLiteral("1,3=95.5"),
                                  QStringLiteral("1,4=100"),
                                  QStringLiteral("1,5=TRUE"),
                                  QStringLiteral("1,6=10"),
                                  QStringLiteral("1,7=文本"),
                                  QStringLiteral("1,8=45293"), // the date as the workbook's serial number
                                  QStringLiteral("1,9=#DIV/0!"),
                                  QStringLiteral("1,10=0.1234567890123"),
                                  QStringLiteral("1,11=20240000012345"),
                                  QStringLiteral("1,12=a\rb")};
    EXPECT_EQ(cells(*reader), expected);
}

TEST_F(Readers, XlsxSheetsComeInWorkbookOrder)
{
    // The sheet names are deliberately not in any sortable order. A reader that sorted names, or
    // lost the workbook's order, would fail here.
    writeXlsx(path(QStringLiteral("s.xlsx")), {{QStringLiteral("甲"), Rows{{QStringLiteral("a")}}},
                                               {QStringLiteral("乙"), Rows{{QStringLiteral("b")}}},
                                               {QStringLiteral("丙"), Rows{{QStringLiteral("c")}}}});
    QString error;
    auto reader = openWorkbook(path(QStringLiteral("s.xlsx")), &error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sheetNames(),
              (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    // Sheet index 2 is the third sheet, 丙, holding only "c" at A1.
    EXPECT_EQ(cells(*reader, 2), QStringList{QStringLiteral("1,1=c")});
}

TEST_F(Readers, XlsFixtureReadsNumbersTextAndDates)
{
    QString error;
    auto reader = openWorkbook(fixtures + QStringLiteral("scores.xls"), &error);
    ASSERT_TRUE(reader) << error.toStdString();
    const QStringList all = cells(*reader);
    // Membership checks rather than a full list, because the fixture holds more cells than these.
    // The value 1001 reads without a decimal point, 缺考 as text, and 88.5 as a fraction.
    EXPECT_TRUE(all.contains(QStringLiteral("2,4=1001")));
    EXPECT_TRUE(all.contains(QStringLiteral("3,7=缺考")));
    EXPECT_TRUE(all.contains(QStringLiteral("3,8=88.5")));
    EXPECT_TRUE(all.contains(QStringLiteral("5,6=45293"))); // 2024-01-02
    // Row 4 column 8 must yield no entry at all, which shows that a blank cell in the fixture is
    // skipped, not delivered as empty text.
    EXPECT_FALSE(all.contains(QStringLiteral("4,8=")));
}

// The same scores as .xlsx, .xls and three kinds of .csv give the same import table.
TEST_F(Readers, AllFormatsGiveTheSameTable)
{
    // Row 3 puts 缺考 where 数学 goes, so a non-number in a score column is tested in every format.
    const Rows rows = {
        header(),
        {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"), QStringLiteral("n:1001"),
         QStringLiteral("张三"), QStringLiteral("n:98"), QStringLiteral("n:95"), QStringLiteral("n:90")},
        {QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("02"), QStringLiteral("n:1002"),
         QStringLiteral("李四"), QStringLiteral("n:95"), QStringLiteral("缺考"), QStringLiteral("n:88.5")}};
    writeXlsx(path(QStringLiteral("a.xlsx")), rows);
    // The last line quotes two fields. This checks that quotes are removed and that CRLF endings
    // do not leave a stray carriage return in the 英语 column.
    const QString csv = QStringLiteral("成绩名称,班级,学号,考号,姓名,语文,数学,英语\r\n"
                                       "期中,1班,01,1001,张三,98,95,90\r\n"
                                       "\"期中\",1班,02,1002,\"李四\",95,缺考,88.5\r\n");
    // Three byte forms of the same CSV text: UTF-8 with a byte-order mark, UTF-8 without one, and
    // GB18030. The reader must find the encoding itself to give equal tables.
    writeFile(path(QStringLiteral("bom.csv")), "\xEF\xBB\xBF" + csv.toUtf8());
    writeFile(path(QStringLiteral("utf8.csv")), csv.toUtf8());
    QStringEncoder gbk("GB18030");
    // If GB18030 is not available to QStringEncoder, the test stops here rather than writing an
    // empty or wrong gbk.csv.
    ASSERT_TRUE(gbk.isValid());
    writeFile(path(QStringLiteral("gbk.csv")), gbk.encode(csv));
    for (const QString &name : {QStringLiteral("a.xlsx"), QStringLiteral("bom.csv"),
                                QStringLiteral("utf8.csv"), QStringLiteral("gbk.csv")}) {
        SCOPED_TRACE(name.toStdString());
        QString error;
        auto reader = openWorkbook(path(name), &error);
        ASSERT_TRUE(reader) << error.toStdString();
        // readImportTable runs on the reader after it opens. Its outcome holds either the table or
        // a stop message.
        const ReadOutcome read = readImportTable(*reader, QStringLiteral("1"));
        ASSERT_TRUE(read.ok) << read.stop.text.toStdString();
        EXPECT_EQ(read.table.subjects,
                  (QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")}));
        // rowCount counts data rows only, so the header line is not among the 2.
        ASSERT_EQ(read.table.rowCount, 2);
        // identifier() and score() take a 0-based data row. Row 1 is 李四's row; identifier columns
        // 3 and 4 are 考号 and 姓名, and score column 1 is 数学 among the three subjects.
        EXPECT_EQ(read.table.identifier(1, 3), QStringLiteral("1002"));
        EXPECT_EQ(read.table.identifier(1, 4), QStringLiteral("李四"));
        // 缺考 is not a number, so it gives NaN and not 0.
        EXPECT_TRUE(std::isnan(read.table.score(1, 1))); // blank: no score
        EXPECT_EQ(read.table.score(1, 2), 88.5);
    }
}

TEST_F(Readers, CsvQuotesAndLineBreaksInsideFields)
{
    // Worked example of the parse. The second field un-doubles the quotes to b,"c" and keeps its
    // comma. The third field keeps its CRLF inside the quotes. The next line starts with an empty
    // field, so the empty 2,1 yields no entry and only 2,2=x appears.
    writeFile(path(QStringLiteral("q.csv")), "a,\"b,\"\"c\"\"\",\"d\r\ne\"\n,x\n");
    QString error;
    auto reader = openWorkbook(path(QStringLiteral("q.csv")), &error);
    ASSERT_TRUE(reader);
    EXPECT_EQ(cells(*reader), (QStringList{QStringLiteral("1,1=a"), QStringLiteral("1,2=b,\"c\""),
                                           QStringLiteral("1,3=d\r\ne"), QStringLiteral("2,2=x")}));
}

TEST(ColumnLetters, SpreadsheetNotation)
{
    // Letters count in base 26 with no zero digit. 27 = 1·26+1 is AA, 52 = 1·26+26 is AZ, 53 is
    // BA, and 16384 = 24·676+6·26+4 is XFD, the last column.
    const std::pair<int, const char *> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},    {52, "AZ"},
                                                  {53, "BA"}, {256, "IV"}, {16384, "XFD"}};
    for (const auto &[column, letters] : cases) {
        EXPECT_EQ(columnLetters(column), QLatin1String(letters));
        // Row digits after the letters are ignored, so "AA7" gives column 27. Both directions are
        // checked against the same table.
        EXPECT_EQ(columnOfReference((std::string(letters) + "7").c_str()), column);
    }
}

// Files that are no workbook, or a broken or locked one: a sentence naming the file, no reader.
TEST_F(Readers, BadFilesGiveAClearMessage)
{
    // A valid package with only a header row, used as the source for the truncated and corrupted
    // cases.
    writeXlsx(path(QStringLiteral("good.xlsx")), Rows{header()});
    QFile good(path(QStringLiteral("good.xlsx")));
    good.open(QIODevice::ReadOnly);
    const QByteArray bytes = good.readAll();
    QByteArray corrupt = bytes;
    // Every seventh byte is flipped from offset 200 to 200 before the end. The case's expected
    // text is empty, so the loop checks only that some refusal message comes back.
    for (qsizetype i = 200; i < corrupt.size() - 200; i += 7)
        corrupt[i] = char(corrupt[i] ^ 0x5A);
    // An encrypted .xlsx is a compound file holding the EncryptedPackage stream.
    QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    encrypted += QByteArray(1024, '\0') + QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32) +
                 QByteArray(1024, '\0');
    // Each case is written to its named file, and refusalOf must return a message. When expected
    // is not empty, the message must match it word for word.
    const struct
    {
        const char *name;
        QByteArray content;
        QString expected;
    } cases[] = {
        {"notes.xlsx", "这不是表格,只是一段文字.",
         workbooktexts::notWorkbook.arg(QStringLiteral("notes.xlsx"))},
        {"truncated.xlsx", bytes.left(bytes.size() / 2),
         workbooktexts::damaged.arg(QStringLiteral("truncated.xlsx"))},
        {"corrupt.xlsx", corrupt, QString()},
        {"locked.xlsx", encrypted, workbooktexts::encrypted.arg(QStringLiteral("locked.xlsx"))},
        {"garbage.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x01'),
         workbooktexts::damaged.arg(QStringLiteral("garbage.xls"))},
        {"empty.xlsx", QByteArray(), workbooktexts::notWorkbook.arg(QStringLiteral("empty.xlsx"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(QString::fromUtf8(c.name));
        writeFile(p, c.content);
        const QString error = refusalOf(p);
        EXPECT_FALSE(error.isEmpty());
        if (!c.expected.isEmpty()) EXPECT_EQ(error, c.expected);
    }
    QString error;
    // A path that does not exist gives no reader and the missing-file message with the file's
    // name.
    EXPECT_FALSE(openWorkbook(path(QStringLiteral("missing.xlsx")), &error));
    EXPECT_EQ(error, workbooktexts::missing.arg(QStringLiteral("missing.xlsx")));
}

// Workbooks beyond the format's own bounds, or forged to take the program's memory: refused with
// a message that says why, before anything is inflated where the package's sizes tell.
TEST_F(Readers, XlsxBeyondTheFormatsBoundsIsRefused)
{
    // Raw sheet XML, which writeRawXlsx packs as sheet1 together with an optional sharedStrings
    // part.
    const QByteArray head = "<worksheet><sheetData>";
    const QByteArray tail = "</sheetData></worksheet>";
    const QByteArray inlineCell = "<c r=\"A1\" t=\"inlineStr\"><is><t>";
    const QString s = QStringLiteral("S");
    const struct
    {
        const char *name;
        QByteArray sheet;
        QByteArray strings;
        QString expected; // empty: only the start is compared (sizes vary)
        // When not null, only this prefix of the message is compared, since the sizes quoted after
        // it vary.
        const char *startsWith;
    } cases[] = {
        {"row.xlsx",
         head + "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>" + tail,
         {},
         workbooktexts::tooManyRows.arg(s).arg(1048576),
         nullptr},
        {"rowref.xlsx",
         head + "<row r=\"2\"><c r=\"B1048577\"><v>1</v></c></row>" + tail,
         {},
         workbooktexts::tooManyRows.arg(s).arg(1048576),
         nullptr},
        {"rows.xlsx",
         head + QByteArray("<row/>").repeated(1048577) + tail,
         {},
         workbooktexts::tooManyRows.arg(s).arg(1048576),
         nullptr},
        {"column.xlsx",
         head + "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>" + tail,
         {},
         workbooktexts::tooManyColumns.arg(s).arg(16384),
         nullptr},
        {"columns.xlsx",
         head + "<row r=\"1\">" + QByteArray("<c><v>1</v></c>").repeated(16385) + "</row>" + tail,
         {},
         workbooktexts::tooManyColumns.arg(s).arg(16384),
         nullptr},
        {"long.xlsx",
         head + "<row r=\"1\">" + inlineCell + QByteArray(100000, 'x') + "</t></is></c></row>" + tail,
         {},
         workbooktexts::cellTooLong.arg(s, QStringLiteral("A1")),
         nullptr},
        // 40 MB of shared strings packed into a few kilobytes; a sheet the same.
        {"strings.xlsx", head + tail, "<sst><si><t>" + QByteArray(40 << 20, 'a') + "</t></si></sst>",
         QString(), "Excel文件strings.xlsx解压后的内容过大(xl/sharedStrings.xml"},
        {"sheet.xlsx",
         head + "<row r=\"1\">" + QByteArray(40 << 20, ' ') + "</row>" + tail,
         {},
         QString(),
         "Excel文件sheet.xlsx解压后的内容过大(xl/worksheets/sheet1.xml"},
        {"token.xlsx",
         head + "<row r=\"1\"><c r=\"A1\" x=\"" + QByteArray(8 << 20, 'x') + "\"/></row>" + tail,
         {},
         workbooktexts::sheetDamaged.arg(s),
         nullptr},
    };
    // Every case expects a message from refusalOf, and a case with startsWith set is compared by
    // prefix only.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(QString::fromLatin1(c.name));
        writeRawXlsx(p, c.sheet, c.strings);
        const QString error = refusalOf(p);
        if (c.startsWith)
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.startsWith))) << error.toStdString();
        else
            EXPECT_EQ(error, c.expected);
    }
}

// A package whose part inflates beyond the size it declares is stopped at that size.
TEST_F(Readers, XlsxPartLargerThanDeclaredIsDamaged)
{
    const QString p = path(QStringLiteral("lying.xlsx"));
    // More than 2 MiB of spaces, so the real inflated size is far beyond the size forged below.
    writeRawXlsx(p, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>" +
                        QByteArray(2 << 20, ' ') + "</sheetData></worksheet>");
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    // The uncompressed size in the local header (offset 22) and the central directory (24).
    for (const auto &[signature, offset] :
         {std::pair{QByteArray("PK\x03\x04"), 22}, std::pair{QByteArray("PK\x01\x02"), 24}}) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            // ZIP places the file name right after a fixed header, 30 bytes long in a local header
            // and 46 in a central-directory entry.
            const qsizetype nameAt = at + (signature[2] == 3 ? 30 : 46);
            if (bytes.mid(nameAt, name.size()) == name) {
                // Little-endian size bytes 0x80,0,0,0, so the part declares 128 bytes while it
                // inflates to over 2 MiB.
                bytes[at + offset] = char(0x80);
                bytes[at + offset + 1] = bytes[at + offset + 2] = bytes[at + offset + 3] = 0;
            }
        }
    }
    f.seek(0);
    f.write(bytes);
    f.close();
    EXPECT_FALSE(refusalOf(p).isEmpty());
}

TEST_F(Readers, CsvBeyondTheFormatsBoundsIsRefused)
{
    const QString s = QStringLiteral("big");
    // 1048577 lines is one more than the 1048576-row limit named in the message. The wide line has
    // 16385 fields, one past 16384.
    writeFile(path(QStringLiteral("big.csv")), QByteArray("a\n").repeated(1048577));
    writeFile(path(QStringLiteral("wide.csv")), QByteArray("a,").repeated(16384) + "a\n");
    {
        QFile huge(path(QStringLiteral("huge.csv")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // 300 MiB, above the 256 that the expected message for huge.csv names.
        ASSERT_TRUE(huge.resize(300ll << 20)); // sparse: takes no disk
    }
    const std::pair<const char *, QString> cases[] = {
        {"big.csv", workbooktexts::tooManyRows.arg(QStringLiteral("big")).arg(1048576)},
        {"wide.csv", workbooktexts::tooManyColumns.arg(QStringLiteral("wide")).arg(16384)},
        {"huge.csv", workbooktexts::csvTooLarge.arg(QStringLiteral("huge.csv")).arg(256)},
    };
    for (const auto &[name, expected] : cases) {
        SCOPED_TRACE(name);
        QString error;
        auto reader = openWorkbook(path(QString::fromLatin1(name)), &error);
        // A CSV may open and be refused only when read. Either way, the error text is what gets
        // compared.
        if (reader) {
            EXPECT_FALSE(reader->readSheet(0, [](int, int, const WorkbookCell &) { return true; }));
            error = reader->error();
        }
        EXPECT_EQ(error, expected);
    }
}

TEST(DateText, SerialNumbers)
{
    double serial = 0;
    ASSERT_TRUE(dateTextToSerial(QStringLiteral("2024-01-02"), false, &serial));
    // Serial numbers count days, so 2024-01-02 is 45293 in the 1900 date system.
    EXPECT_EQ(serial, 45293);
    ASSERT_TRUE(dateTextToSerial(QStringLiteral("1900-01-01"), false, &serial));
    EXPECT_EQ(serial, 1);
    ASSERT_TRUE(dateTextToSerial(QStringLiteral("2024-01-02 12:00:00"), false, &serial));
    // The time of day is the fraction: noon adds 0.5.
    EXPECT_EQ(serial, 45293.5);
    ASSERT_TRUE(dateTextToSerial(QStringLiteral("1904-01-02"), true, &serial));
    // With the 1904 flag set, days count from 1904, so 1904-01-02 is serial 1.
    EXPECT_EQ(serial, 1);
    EXPECT_FALSE(dateTextToSerial(QStringLiteral("张三"), false, &serial));
}

} // namespace
