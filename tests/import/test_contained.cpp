// SPDX-License-Identifier: GPL-3.0-or-later
// .xls workbooks are read by a program of their own: whatever it does (crash, hang, run into
// its memory limit, send a broken stream) ends as "damaged workbook" here, in time; and the
// cell stream it sends is checked record by record.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "import/cellstream.h"
#include "import/importtable.h"
#include "import/workbook.h"
#include "importfixtures.h"

using namespace marqivo;

namespace {

// Test data directory with a trailing slash, so a fixture file name can be appended directly.
const QString fixtures = QStringLiteral(MARQIVO_TEST_DATA "/import/");

class Contained : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // A "workbook" telling the stand-in reader how to misbehave.
    QString workbook(const QString &mode)
    {
        // The file is named after its mode, so the expected damaged message for "hang" names
        // "hang.xls". Only the file name is used, never the directory.
        const QString path = dir.filePath(mode + QStringLiteral(".xls"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The mode text is the file's whole content. No workbook structure is written.
        f.write(mode.toUtf8());
        return path;
    }
    // The default of 30000 ms is for the modes that should succeed. The failure test passes 1500
    // ms so that a hang ends quickly.
    static XlsReaderOptions fake(int timeoutMs = 30000)
    {
        return {QStringLiteral(MARQIVO_FAKE_XLS_READER), timeoutMs};
    }
};

// Every way the reader program can fail gives the damaged-workbook message, within the time
// allowed, whether it fails while listing the sheets or while reading one.
TEST_F(Contained, EveryFailureOfTheReaderIsADamagedWorkbook)
{
    // Every mode gets its own file in the same directory, so one run never reads another's
    // workbook.
    for (const char *mode :
         {"abort", "hang", "allocate", "garbage", "truncated", "disorder", "trailing", "exitcode"}) {
        SCOPED_TRACE(mode);
        const QString path = workbook(QString::fromLatin1(mode));
        const QString expected = workbooktexts::damaged.arg(QFileInfo(path).fileName());
        QElapsedTimer clock;
        clock.start();
        QString error;
        // With a 1500 ms timeout, the 6000 ms bound below leaves 4500 ms for starting the program
        // and cleaning up after it.
        auto reader = openXls(path, &error, fake(1500));
        // A failure may show up while the sheets are listed (null reader, error filled in) or only
        // while sheet 0 is read. Both paths must end in the same message.
        if (reader) {
            // Listing went well; the sheet itself is where it fails.
            EXPECT_FALSE(reader->readSheet(0, [](int, int, const WorkbookCell &) { return true; }));
            error = reader->error();
        }
        EXPECT_EQ(error, expected);
        EXPECT_LT(clock.elapsed(), 6000);
    }
}

TEST_F(Contained, TheStreamArrivesAsCellsInOrder)
{
    for (const char *mode : {"cells", "noisy"}) {
        SCOPED_TRACE(mode);
        QString error;
        auto reader = openXls(workbook(QString::fromLatin1(mode)), &error, fake());
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(reader->sheetNames(), QStringList{QStringLiteral("成绩")});
        QStringList cells;
        ASSERT_TRUE(reader->readSheet(0, [&](int r, int c, const WorkbookCell &cell) {
            cells.append(QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(workbookCellText(cell)));
            return true;
        }));
        // "cells" yields three cells in row-then-column order, with numbers as text (95.5, 45293).
        // "noisy" must yield just the one cell 1,1=a.
        if (QLatin1String(mode) == QLatin1String("cells"))
            EXPECT_EQ(cells, (QStringList{QStringLiteral("1,1=成绩名称"), QStringLiteral("2,1=95.5"),
                                          QStringLiteral("2,2=45293")}));
        else
            EXPECT_EQ(cells, QStringList{QStringLiteral("1,1=a")});
    }
}

// A sink that has what it needs ends the reading at once, however much the reader has left.
TEST_F(Contained, StoppingTheSinkEndsTheReader)
{
    QString error;
    auto reader = openXls(workbook(QStringLiteral("flood")), &error, fake(20000));
    ASSERT_TRUE(reader);
    int seen = 0;
    QElapsedTimer clock;
    clock.start();
    // The sink returns true while seen is 1 to 9 and false at 10, so reading stops after the tenth
    // cell. A stop asked for by the sink still counts as success.
    EXPECT_TRUE(reader->readSheet(0, [&](int, int, const WorkbookCell &) { return ++seen < 10; }));
    EXPECT_EQ(seen, 10);
    // 5000 ms is well under the 20000 ms timeout, so the end must come from the sink's stop and
    // not from the timeout.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(Contained, MissingReaderProgramIsNamed)
{
    QString error;
    // The reader path names a file that the empty temporary directory does not hold. The message
    // carries only that file name.
    EXPECT_FALSE(openXls(fixtures + QStringLiteral("scores.xls"), &error,
                         {dir.filePath(QStringLiteral("marqivo-xls-reader")), 30000}));
    EXPECT_EQ(error, workbooktexts::readerMissing.arg(QStringLiteral("marqivo-xls-reader")));
}

// The real reader program on a workbook that makes libfreexl crash: the crash ends the reader
// program only, and the import says the workbook is damaged.
TEST_F(Contained, ACrashOfTheParserIsADamagedWorkbook)
{
    EXPECT_EQ(test::refusalOf(fixtures + QStringLiteral("crashes_freexl.xls")),
              workbooktexts::damaged.arg(QStringLiteral("crashes_freexl.xls")));
}

// The real reader program within its memory limit: a workbook whose sheet claims two million
// rows of 256 columns makes libfreexl ask for gigabytes; the limit turns that into a refusal.
TEST_F(Contained, ForgedDimensionsStayWithinTheMemoryLimit)
{
    // The 10-second bound keeps a refusal that comes from the memory limit from turning into a
    // long wait.
    const QString path = fixtures + QStringLiteral("forged_dimensions.xls");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(test::refusalOf(path), workbooktexts::damaged.arg(QStringLiteral("forged_dimensions.xls")));
    EXPECT_LT(clock.elapsed(), 10000);
}

// ---- the cell stream ---------------------------------------------------------------------------

QByteArray stream(std::initializer_list<QByteArray> records)
{
    // Every stream starts with cellstream::magicSize bytes of magic, followed by the records back
    // to back with no separators.
    QByteArray out(cellstream::magic, cellstream::magicSize);
    for (const QByteArray &r : records)
        out += r;
    return out;
}
QByteArray u16(quint16 v)
{
    // Little-endian: the low byte comes first, so u16(0x0102) gives the bytes 02 01.
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}
QByteArray u32(quint32 v)
{
    // The low half comes first, which keeps the whole value little-endian. For example, u32(65537)
    // gives 01 00 01 00.
    return u16(quint16(v & 0xFFFF)) + u16(quint16(v >> 16));
}
QByteArray sheets(const QByteArray &name = "a")
{
    // Layout is 'S', a zero byte, a sheet count of 1 and the name's length, then the name.
    // sheets() is 'S' 00 01 00 01 00 'a', seven bytes.
    return "S" + QByteArray(1, '\0') + u16(1) + u16(quint16(name.size())) + name;
}
QByteArray textCell(quint32 row, quint16 column, const QByteArray &text)
{
    // Layout is 'T', row as u32, column as u16, length as u32, then the text. textCell(1, 1, "x")
    // is 1+4+2+4+1 = 12 bytes.
    return "T" + u32(row) + u16(column) + u32(quint32(text.size())) + text;
}
QByteArray uncomputedCell(quint32 row, quint16 column, const QByteArray &formula = {})
{
    // Same layout as a text cell under 'U'. The formula text may be empty.
    return "U" + u32(row) + u16(column) + u32(quint32(formula.size())) + formula;
}
QByteArray merged(quint32 firstRow, quint16 firstColumn, quint32 lastRow, quint16 lastColumn)
{
    // Layout is 'M', the first corner's row and column, then the last corner's, 13 bytes in all.
    return "M" + u32(firstRow) + u16(firstColumn) + u32(lastRow) + u16(lastColumn);
}
QByteArray endRecord(char outcome = 0)
{
    // Layout is 'E' and one outcome byte. Only 0 appears as an accepted outcome here, and 9 must
    // break the stream.
    return "E" + QByteArray(1, outcome);
}

// Each case pairs bytes with the state the decoder must be in after all of them: Finished, Broken,
// or NeedMore when a record is cut short.
TEST(CellStream, RecordsAreCheckedAgainstTheFormat)
{
    using State = CellStreamDecoder::State;
    const struct
    {
        const char *what;
        QByteArray bytes;
        State state;
    } cases[] = {
        {"complete",
         stream({sheets(), textCell(1, 1, "x"), textCell(1, 2, "y"), textCell(2, 1, "z"), endRecord()}),
         State::Finished},
        {"no magic", QByteArray("MQXLS9\n") + sheets() + endRecord(), State::Broken},
        {"cell before the sheets", stream({textCell(1, 1, "x")}), State::Broken},
        {"row 0", stream({sheets(), textCell(0, 1, "x")}), State::Broken},
        {"row beyond the format", stream({sheets(), textCell(65537, 1, "x")}), State::Broken},
        {"column beyond the format", stream({sheets(), textCell(1, 257, "x")}), State::Broken},
        {"same cell twice", stream({sheets(), textCell(1, 1, "x"), textCell(1, 1, "y")}), State::Broken},
        {"text longer than a cell holds", stream({sheets(), "T" + u32(1) + u16(1) + u32(200000)}),
         State::Broken},
        {"empty text", stream({sheets(), textCell(1, 1, "")}), State::Broken},
        {"name too long", stream({"S" + QByteArray(1, '\0') + u16(1) + u16(500)}), State::Broken},
        {"unknown record", stream({sheets(), "Q"}), State::Broken},
        {"unknown outcome", stream({sheets(), endRecord(9)}), State::Broken},
        {"bytes after the end", stream({sheets(), endRecord(), "T"}), State::Broken},
        {"cut short", stream({sheets(), "T" + u32(1)}), State::NeedMore},
        {"formulas without result and merged rectangles",
         stream({sheets(), merged(1, 1, 3, 1), uncomputedCell(1, 1), uncomputedCell(1, 2, "=A1"),
                 merged(2, 2, 2, 256), endRecord()}),
         State::Finished},
        {"formula cell out of order", stream({sheets(), textCell(1, 2, "x"), uncomputedCell(1, 1)}),
         State::Broken},
        {"merge before the sheets", stream({merged(1, 1, 2, 2)}), State::Broken},
        {"merge of one cell", stream({sheets(), merged(3, 3, 3, 3)}), State::Broken},
        {"merge turned around", stream({sheets(), merged(3, 1, 2, 1)}), State::Broken},
        {"merge from row 0", stream({sheets(), merged(0, 1, 2, 1)}), State::Broken},
        {"merge beyond the format", stream({sheets(), merged(1, 1, 1, 257)}), State::Broken},
    };
    // The decoder must keep partial records across calls. Feeding a case whole and feeding it one
    // byte at a time must end in the same state.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CellStreamDecoder whole;
        EXPECT_EQ(whole.feed(c.bytes.constData(), c.bytes.size()), c.state);
        // Byte by byte it comes to the same.
        CellStreamDecoder pieces;
        // The state kept is the one from the last one-byte feed, which is what gets compared.
        State s = State::NeedMore;
        for (qsizetype i = 0; i < c.bytes.size(); ++i)
            s = pieces.feed(c.bytes.constData() + i, 1);
        EXPECT_EQ(s, c.state);
    }
}

// Each cell is recorded as row, column, kind as a number and its text. Uncomputed cells show their
// formula, and a "!" marks lost digits.
TEST(CellStream, FormulasWithoutResultMergesAndLongNumbersArrive)
{
    QStringList got;
    const CellSink sink = [&](int row, int column, const WorkbookCell &cell) {
        got.append(QStringLiteral("%1,%2:%3:%4%5")
                       .arg(row)
                       .arg(column)
                       .arg(int(cell.kind))
                       .arg(cell.kind == WorkbookCell::Kind::Uncomputed ? cell.text : workbookCellText(cell))
                       .arg(cell.digitsLost ? QStringLiteral("!") : QString()));
        return true;
    };
    // The number has 18 typed digits. Stored as a double it comes back as 202401010101010000, so
    // the decoder flags digitsLost.
    const double typed = 202401010101010101.0; // 18 digits typed: a double keeps 15 or so
    quint64 bits = 0;
    // memcpy copies the double's bit pattern into an integer without a type-punning cast. The low
    // word is written first, giving the 8 bytes in little-endian order.
    std::memcpy(&bits, &typed, 8);
    const QByteArray number = u32(quint32(bits)) + u32(quint32(bits >> 32));
    // The 'N' record is built by hand: row 1, column 2, then the 8 bytes of the double.
    const QByteArray bytes = stream({sheets(), uncomputedCell(1, 1, "=B1*2"), "N" + u32(1) + u16(2) + number,
                                     merged(1, 1, 2, 3), endRecord()});
    CellStreamDecoder d(&sink);
    ASSERT_EQ(d.feed(bytes.constData(), bytes.size()), CellStreamDecoder::State::Finished);
    // Only the two cells reach the sink, with kind 2 for the uncomputed formula and 1 for the
    // number. The merge goes to merges() instead.
    EXPECT_EQ(got, (QStringList{QStringLiteral("1,1:2:=B1*2"), QStringLiteral("1,2:1:202401010101010000!")}));
    EXPECT_EQ(d.merges(), (std::vector<MergedRange>{{1, 1, 2, 3}}));
}

TEST(CellStream, NamesAreKeptOnOneLine)
{
    // A line break inside a sheet name comes back as a space, so "a\nb" is listed as "a b".
    const QByteArray bytes = stream({sheets("a\nb"), endRecord()});
    CellStreamDecoder d;
    ASSERT_EQ(d.feed(bytes.constData(), bytes.size()), CellStreamDecoder::State::Finished);
    EXPECT_EQ(d.sheetNames(), QStringList{QStringLiteral("a b")});
}

} // namespace
