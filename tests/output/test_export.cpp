// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a page's table to .xlsx and .csv, read back with the program's own workbook reader.
#include <gtest/gtest.h>

#include "data/safefile.h"
#include "output/exporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <zip.h>

using namespace marqivo;

namespace {

// A cell as the workbook stores it: a number (<v>) or an inline or shared string.
struct StoredCell
{
    // True when the cell's type attribute is absent or "n". A shared or inline string is text, and
    // so is a value of any other type.
    bool number = false;
    QString text;
};

// The sheet names in workbook order and the cells of the first worksheet.
struct ReadBack
{
    QStringList sheets;
    QMap<QString, StoredCell> cells; // by A1 reference
};

// Reads one entry of the package whole, in 4096-byte pieces. A missing entry gives an empty array.
// Reading stops when zip_fread returns 0 at the end or a negative value on an error.
QByteArray zipPart(zip_t *zip, const char *name)
{
    zip_file_t *f = zip_fopen(zip, name, 0);
    if (!f) return {};
    QByteArray out;
    char buffer[4096];
    zip_int64_t n;
    while ((n = zip_fread(f, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    zip_fclose(f);
    return out;
}

// Reads the parts of the package directly, so the check does not depend on any reader of ours.
ReadBack readBack(const QString &path)
{
    ReadBack out;
    int code = 0;
    // The path is passed in the file system's encoding. On failure code receives the libzip error
    // and the result is null.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    EXPECT_TRUE(zip) << "not a zip package";
    if (!zip) return out;
    // One name is collected from each <sheet> element, in the order they appear.
    QXmlStreamReader wb(zipPart(zip, "xl/workbook.xml"));
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == QLatin1String("sheet"))
            out.sheets.append(wb.attributes().value(QLatin1String("name")).toString());
    QStringList shared;
    // Shared strings are gathered in document order, so the index stored in a cell picks its text.
    // A missing part gives an empty reader and an empty list.
    QXmlStreamReader ss(zipPart(zip, "xl/sharedStrings.xml"));
    while (!ss.atEnd())
        if (ss.readNext() == QXmlStreamReader::StartElement && ss.name() == QLatin1String("t"))
            shared.append(ss.readElementText());
    // Only sheet1.xml is read, so the cells checked are those of the first sheet.
    QXmlStreamReader sheet(zipPart(zip, "xl/worksheets/sheet1.xml"));
    // ref and type keep the last <c> start element's attributes, so the <v> or <t> that follows is
    // filed under that cell.
    QString ref, type;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement) continue;
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            type = sheet.attributes().value(QLatin1String("t")).toString();
        } else if (sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            // For type "s" the value is an index into the shared list, and an index out of range
            // gives an empty text. A cell with neither <v> nor <t> is never inserted, so an empty
            // cell is simply absent.
            out.cells.insert(ref, type == QLatin1String("s")
                                      ? StoredCell{false, shared.value(v.toInt())}
                                      : StoredCell{type.isEmpty() || type == QLatin1String("n"), v});
        } else if (sheet.name() == QLatin1String("t")) {
            // An inline string's <t> is stored as text under the current cell.
            out.cells.insert(ref, StoredCell{false, sheet.readElementText()});
        }
    }
    zip_close(zip);
    return out;
}

// Seven columns, A to G, and three rows. The second row's name holds a comma and quotes, to test
// CSV quoting. The third row leaves both score cells empty.
CellTable scoreTable()
{
    CellTable t(QStringList{QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                            QStringLiteral("考号"), QStringLiteral("姓名"), QStringLiteral("语文"),
                            QStringLiteral("语名")});
    t.appendRow({QStringLiteral("期中考试"), QStringLiteral("一班"), QStringLiteral("001"),
                 QStringLiteral("A01"), QStringLiteral("张三"), 95.5, 2});
    t.appendRow({QStringLiteral("期中考试"), QStringLiteral("二班"), QStringLiteral("002"),
                 QStringLiteral("A02"), QStringLiteral("李四, \"小\""), 100.0, 1});
    t.appendRow({QStringLiteral("期中考试"), QStringLiteral("二班"), QStringLiteral("003"),
                 QStringLiteral("A03"), QStringLiteral("王五"), Cell(), Cell()});
    return t;
}

// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ExportPath, NamesTheFileByItsFormat)
{
    struct Case
    {
        const char *chosen, *written;
        ExportFormat format;
    };
    // An .xlsx name is kept in either letter case, and a .csv name is kept. An .xls name becomes
    // .xlsx, a missing extension gets .xlsx, and any other extension gets .xlsx appended after it.
    const Case cases[] = {
        {"/tmp/成绩.xlsx", "/tmp/成绩.xlsx", ExportFormat::Xlsx},
        {"/tmp/成绩.XLSX", "/tmp/成绩.XLSX", ExportFormat::Xlsx},
        {"/tmp/成绩.csv", "/tmp/成绩.csv", ExportFormat::Csv},
        {"/tmp/成绩.xls", "/tmp/成绩.xlsx", ExportFormat::Xlsx},
        {"/tmp/成绩", "/tmp/成绩.xlsx", ExportFormat::Xlsx},
        {"/tmp/成绩.txt", "/tmp/成绩.txt.xlsx", ExportFormat::Xlsx},
    };
    for (const Case &c : cases) {
        const QString written = exportPath(QString::fromUtf8(c.chosen));
        EXPECT_EQ(written, QString::fromUtf8(c.written)) << c.chosen;
        // The format is read back from the path as written, not from the path that was chosen.
        EXPECT_EQ(exportFormatOf(written), c.format) << c.chosen;
    }
}

TEST(ExportXlsx, OneSheetNamedSheet1WithNumbersAsNumbersAndTextsAsTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("成绩.xlsx"));
    const ExportResult r = exportTable(scoreTable(), path);
    ASSERT_TRUE(r.ok) << r.notice.text.toStdString();
    EXPECT_EQ(r.notice.text, QStringLiteral("导出完成."));
    EXPECT_EQ(r.notice.title, QStringLiteral("操作提示"));
    EXPECT_EQ(r.notice.kind, Notice::Kind::Timed);

    const ReadBack back = readBack(path);
    // Row 1 is the header and row 2 is the first data row.
    EXPECT_EQ(back.sheets, QStringList{QStringLiteral("sheet1")});
    struct Expect
    {
        const char *ref;
        bool number;
        QString text;
    };
    // 100.0 must be stored as "100", and 2 as a number, not as the text "2".
    const Expect expected[] = {
        {"A1", false, QStringLiteral("成绩名称")},     {"G1", false, QStringLiteral("语名")},
        {"C2", false, QStringLiteral("001")}, // a number-like text keeps its zeros
        {"F2", true, QStringLiteral("95.5")},          {"G2", true, QStringLiteral("2")},
        {"E3", false, QStringLiteral("李四, \"小\"")}, {"F3", true, QStringLiteral("100")},
    };
    for (const Expect &e : expected) {
        ASSERT_TRUE(back.cells.contains(QLatin1String(e.ref))) << e.ref;
        const StoredCell cell = back.cells.value(QLatin1String(e.ref));
        EXPECT_EQ(cell.number, e.number) << e.ref;
        EXPECT_EQ(cell.text, e.text) << e.ref;
    }
    // F4 is 王五's empty 语文 cell, while E4, his name, must be there.
    EXPECT_FALSE(back.cells.contains(QStringLiteral("F4"))) << "an empty grid cell stays empty";
    EXPECT_TRUE(back.cells.contains(QStringLiteral("E4")));
    // Hidden files are listed too, so a temporary file with a hidden name would still be counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
}

// Shares such as 超均率 and 前N名占比 stay numbers in the workbook, shown as percentages with the
// table's decimals; texts that only look like one stay texts.
TEST(ExportXlsx, PercentagesAreNumbersWithAPercentFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("比率.xlsx"));
    CellTable t(QStringList{QStringLiteral("班级"), QStringLiteral("超均率"), QStringLiteral("前10名占比"),
                            QStringLiteral("备注")});
    // Each percentage is stored as its value over 100, e.g. "-3.25%" as -0.0325 and "100%" as 1.
    // "50%以上" and a bare "%" are not numbers and stay text.
    t.appendRow(
        {QStringLiteral("1班"), QStringLiteral("-3.25%"), QStringLiteral("100%"), QStringLiteral("50%以上")});
    t.appendRow({QStringLiteral("2班"), QStringLiteral("12.5%"), QStringLiteral("0%"), QStringLiteral("%")});
    ASSERT_TRUE(exportTable(t, path).ok);
    const ReadBack back = readBack(path);
    const struct
    {
        const char *ref;
        bool number;
        QString text;
    } expected[] = {
        {"B1", false, QStringLiteral("超均率")}, {"B2", true, QStringLiteral("-0.0325")},
        {"C2", true, QStringLiteral("1")},       {"B3", true, QStringLiteral("0.125")},
        {"C3", true, QStringLiteral("0")},       {"D2", false, QStringLiteral("50%以上")},
        {"D3", false, QStringLiteral("%")},
    };
    for (const auto &e : expected) {
        const StoredCell cell = back.cells.value(QLatin1String(e.ref));
        EXPECT_EQ(cell.number, e.number) << e.ref;
        // Numbers are compared by value, so a different way of writing the same number still
        // passes. For texts both sides convert to 0, and the exact text is checked on the next
        // line.
        EXPECT_EQ(cell.text.toDouble(), e.text.toDouble()) << e.ref;
        if (!e.number) EXPECT_EQ(cell.text, e.text) << e.ref;
    }
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    ASSERT_TRUE(zip);
    const QByteArray styles = zipPart(zip, "xl/styles.xml");
    zip_close(zip);
    // The workbook's styles must hold a number format with the code 0.0%.
    EXPECT_TRUE(styles.contains("formatCode=\"0.0%\"")) << styles.constData();
}

// Thirty columns: the 26th is Z, the 27th is AA, and the 30th is AD, since 26 + 4 = 30.
TEST(ExportXlsx, ColumnsPastZGoToDoubleLetters)
{
    QStringList header;
    for (int c = 1; c <= 30; ++c)
        header.append(QStringLiteral("列%1").arg(c));
    CellTable t(header);
    QList<Cell> row;
    for (int c = 1; c <= 30; ++c)
        row.append(c);
    t.appendRow(row);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.xlsx"));
    ASSERT_TRUE(exportTable(t, path).ok);
    const ReadBack back = readBack(path);
    EXPECT_EQ(back.cells.value(QStringLiteral("Z1")).text, QStringLiteral("列26"));
    EXPECT_EQ(back.cells.value(QStringLiteral("AA1")).text, QStringLiteral("列27"));
    EXPECT_EQ(back.cells.value(QStringLiteral("AD2")).text, QStringLiteral("30"));
    EXPECT_TRUE(back.cells.value(QStringLiteral("AD2")).number);
}

// The existing file is not a workbook, so reading sheet1 back proves the whole file was replaced.
TEST(ExportXlsx, ReplacesAnExistingFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.xlsx"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    ASSERT_TRUE(exportTable(scoreTable(), path).ok);
    EXPECT_EQ(readBack(path).sheets, QStringList{QStringLiteral("sheet1")});
}

// The file must start with the three UTF-8 byte order mark bytes, and everything after them must
// equal toCsv of the same table.
TEST(ExportCsv, EveryCellAsShownWithAByteOrderMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("成绩.csv"));
    const ExportResult r = exportTable(scoreTable(), path);
    ASSERT_TRUE(r.ok);
    const QByteArray bytes = fileBytes(path);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(bytes.mid(3), toCsv(scoreTable()));
    // A field that holds a comma or quotes is wrapped in quotes with each inner quote doubled,
    // 100.0 appears as 100, and rows end with a bare \n.
    EXPECT_TRUE(
        bytes.contains(QStringLiteral("期中考试,二班,002,A02,\"李四, \"\"小\"\"\",100,1\n").toUtf8()));
}

TEST(ExportFailure, AFileThatCannotBeWrittenIsReportedAndNothingIsDestroyed)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("没有/成绩.xlsx"));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    QDir().mkpath(locked);
    const QString kept = locked + QStringLiteral("/成绩.xlsx");
    {
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old contents");
    }
    // Removing the owner's write permission makes the folder refuse new files, while kept can
    // still be read.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // If the probe can still be created, the mode is not enforced, and the two locked cases are
    // skipped.
    const bool canStillWrite =
        QFile(locked + QStringLiteral("/probe")).open(QIODevice::WriteOnly); // root ignores modes

    struct Case
    {
        QString path;
        bool skip;
    };
    // Both formats are tried in a missing folder and in the locked folder, and an existing
    // folder's own path is tried as a target.
    const Case cases[] = {
        {missingFolder, false}, {dir.filePath(QStringLiteral("没有/成绩.csv")), false},
        {kept, canStillWrite},  {locked + QStringLiteral("/成绩.csv"), canStillWrite},
        {dir.path(), false}, // a folder, not a file
    };
    for (const Case &c : cases) {
        if (c.skip) continue;
        const ExportResult r = exportTable(scoreTable(), c.path);
        EXPECT_FALSE(r.ok) << c.path.toStdString();
        EXPECT_EQ(r.notice.title, QStringLiteral("失败"));
        // Every failure must give the same title and the same message prefix, whichever format and
        // cause.
        EXPECT_TRUE(r.notice.text.startsWith(QStringLiteral("导出失败,文件无法写入:")))
            << r.notice.text.toStdString();
    }
    // The failed export over kept must leave its old bytes as they were.
    EXPECT_EQ(fileBytes(kept), QByteArray("old contents"));
    // Write permission is restored so QTemporaryDir can remove the folder.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// An export killed half-way leaves its temporary file beside the target; the next export to
// that folder removes it (but not the file of an export still running).
TEST(ExportFailure, KilledExportsLeaveNothingAfterTheNextExport)
{
    QTemporaryDir dir;
    QProcess killed;
    // A helper program starts an export to 成绩.xlsx and abandons it part way. After it has
    // finished, the folder must hold exactly two files.
    killed.start(QStringLiteral(MARQIVO_TEST_WRITER),
                 {QStringLiteral("abandon"), dir.filePath(QStringLiteral("成绩.xlsx"))});
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // An opened ReplacementFile stands for an export still running in the same folder.
    ReplacementFile running(dir.filePath(QStringLiteral("other.csv")));
    ASSERT_TRUE(running.open());
    for (const char *name : {"成绩.xlsx", "另一个.csv"})
        ASSERT_TRUE(exportTable(scoreTable(), dir.filePath(QString::fromUtf8(name))).ok);
    // Once the two targets are taken out, the two files left must be the running export's, which
    // means the abandoned export's two were removed by the exports just made.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.removeAll(QStringLiteral("成绩.xlsx"));
    left.removeAll(QStringLiteral("另一个.csv"));
    EXPECT_EQ(left.size(), 2); // the running export's file and its lock
    // The running export's temporary file must survive the clean-up.
    EXPECT_TRUE(QFileInfo::exists(running.temporaryPath()));
}
