// SPDX-License-Identifier: GPL-3.0-or-later
// Reading score workbooks without a spreadsheet application: .xlsx and .ods (zips of XML parts,
// read as a stream), .xls (BIFF, through libfreexl) and .csv (UTF-8 or GBK). A reader delivers the
// non-empty cells of one sheet in row order, each as text or as a number, to a sink; it never
// builds a tree of the whole document.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace marqivo {

// A workbook cell as read: text, or a number that the program shows in its number text.
struct WorkbookCell
{
    // Uncomputed: a formula cell saved without its result (text holds the formula when known).
    enum class Kind { Text, Number, Uncomputed };
    Kind kind = Kind::Text;
    // Text; the formula of an Uncomputed cell; for a Number, every digit of a whole number the
    // file wrote with more digits than a double holds (empty otherwise).
    QString text;
    double number = 0; // Number
    // A whole number of more than 15 digits whose later digits the file no longer holds: the
    // spreadsheet kept 15 (an identifier typed as a number), so its text is not the original.
    bool digitsLost = false;
};

// A rectangle of merged cells, 1-based and inclusive. The workbook keeps the value in the
// top-left cell only; the sheet's reader reports the rectangles so the table can carry it.
struct MergedRange
{
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    bool operator==(const MergedRange &) const = default;
};

// The text a cell shows when read as text: whole numbers in plain decimal (long candidate
// numbers stay whole, with every digit the file holds), other numbers in the number text
// ("%.13g"); an Uncomputed cell shows nothing.
QString workbookCellText(const WorkbookCell &cell);
// The number a cell gives: numbers as they are (to 13 significant digits, as their text would
// give them back), texts by their leading decimal number, 0 when there is none or no result.
double workbookCellNumber(const WorkbookCell &cell);

// Makes `cell` the Number `value`. `literal` is the number as the file wrote it, when it did
// (an XML value): a whole number written with more than 15 significant digits keeps them in
// cell.text; a whole number from 10^15 on without them is marked digitsLost.
void setNumberCell(WorkbookCell &cell, double value, std::string_view literal = {});

// Receives the cells of one sheet: rows and columns are 1-based, rows come in increasing order
// and columns increase within a row. Returning false stops the reading (not an error).
using CellSink = std::function<bool(int row, int column, const WorkbookCell &cell)>;
// Called now and then with the work done so far and the whole (any unit).
using ReadProgress = std::function<void(qint64 done, qint64 total)>;

class WorkbookReader
{
public:
    virtual ~WorkbookReader() = default;
    virtual int sheetCount() const = 0;
    virtual QStringList sheetNames() const = 0;
    // Reads sheet `index` (0-based). False with error() when the sheet cannot be read.
    virtual bool readSheet(int index, const CellSink &sink, const ReadProgress &progress = {}) = 0;
    QString error() const { return m_error; }
    // The merged rectangles of the sheet last read by readSheet() (empty when it has none).
    const std::vector<MergedRange> &mergedRanges() const { return m_merges; }

protected:
    QString m_error;
    std::vector<MergedRange> m_merges;
};

enum class WorkbookFormat { Unknown, Xlsx, Xls, Ods, Csv };

// By content first (zip, an OpenDocument spreadsheet by its mimetype, or compound file), then by
// the extension for .csv.
WorkbookFormat detectWorkbookFormat(const QString &path);

// Opens a workbook; nullptr and a sentence for the user in *error when it cannot be read
// (missing file, not a workbook, damaged, encrypted).
std::unique_ptr<WorkbookReader> openWorkbook(const QString &path, QString *error);

std::unique_ptr<WorkbookReader> openXlsx(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openXls(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openOds(const QString &path, QString *error);
std::unique_ptr<WorkbookReader> openCsv(const QString &path, QString *error);

// .xls workbooks are parsed by a library we do not control, so the reader program
// marqivo-xls-reader parses them in a process of its own, within a memory limit, and streams the
// cells back; a crash, the limit or the time-out there makes the workbook "damaged" here.
struct XlsReaderOptions
{
    QString program;       // the reader program
    int timeoutMs = 30000; // reading time per workbook, all its sheets together
};
// The reader program where the running program finds its helpers (helperProgramPath()).
QString defaultXlsReaderProgram();
// The options openWorkbook() and openXls() use; the default finds the program as above.
XlsReaderOptions xlsReaderOptions();
void setXlsReaderOptions(const XlsReaderOptions &options);
std::unique_ptr<WorkbookReader> openXls(const QString &path, QString *error, const XlsReaderOptions &options);

// A sheet name as the program shows it: on one line, control characters as blanks (a forged file
// may put line breaks into names, and every message naming the sheet is one line).
QString oneLine(const QString &name);

// Spreadsheet column letters: 1 -> A, 26 -> Z, 27 -> AA, 52 -> AZ, 53 -> BA, 256 -> IV, 16384 -> XFD.
QString columnLetters(int column);
// The 1-based column of a cell reference such as "AB12"; 0 when it has no letters.
int columnOfReference(const char *reference, int *row = nullptr);

// A date or time written as text (YYYY-MM-DD, YYYY-MM-DD HH:MM:SS, HH:MM:SS, ISO 8601 with 'T')
// as the workbook's serial number; false when the text is none of these.
bool dateTextToSerial(const QString &text, bool date1904, double *serial);

namespace workbooktexts {
inline const QString missing = QStringLiteral("找不到文件%1.");
inline const QString notWorkbook =
    QStringLiteral("文件%1不是Excel工作簿(.xls、.xlsx)、OpenDocument表格(.ods)或CSV文件,无法导入.");
inline const QString damaged = QStringLiteral("Excel文件%1已经损坏或不完整,无法读取.");
inline const QString encrypted =
    QStringLiteral("Excel文件%1设置了打开密码(已加密),请在Excel中取消密码后再导入.");
inline const QString unreadable = QStringLiteral("无法读取文件%1.");
inline const QString sheetDamaged = QStringLiteral("工作表\"%1\"已经损坏,无法读取.");
inline const QString readerMissing = QStringLiteral("找不到读取.xls文件的程序%1,请重新安装本软件.");
// The format's own bounds, and what a damaged or forged file would otherwise take.
inline const QString tooManyRows =
    QStringLiteral("工作表\"%1\"超过了Excel工作表的行数上限(%2行),文件已经损坏或不是正常的成绩表,无法导入.");
inline const QString tooManyColumns =
    QStringLiteral("工作表\"%1\"超过了Excel工作表的列数上限(%2列),文件已经损坏或不是正常的成绩表,无法导入.");
inline const QString cellTooLong =
    QStringLiteral("工作表\"%1\"中单元格%2的内容超过了Excel单元格的上限(32767个字符),无法导入.");
inline const QString tooLarge = QStringLiteral(
    "Excel文件%1解压后的内容过大(%2解压后将有%3MB,超过了上限%4MB),文件已经损坏或不是正常的成绩表,无法读取.");
inline const QString csvTooLarge = QStringLiteral("文件%1过大(超过%2MB),不是正常的成绩表,无法导入.");
inline const QString outOfMemory = QStringLiteral("内存不足,无法读取文件%1.请关闭其他程序后再试.");
} // namespace workbooktexts

} // namespace marqivo
