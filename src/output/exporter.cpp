// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/exporter.h"

#include "data/platform.h"
#include "data/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <string>
#include <string_view>

#include <xlsxwriter.h>

namespace marqivo {

namespace {

Notice failure(const QString &path, const QString &reason)
{
    // Builds the warning text from the native form of the path, then the reason when there is one,
    // then a hint to close the file and check write permission; an empty reason drops its line.
    QString text = QStringLiteral("导出失败,文件无法写入:\n%1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty()) text += QStringLiteral("\n") + reason;
    text += QStringLiteral("\n请确认文件没有被其他程序打开,并且有写入权限.");
    return Notice::warning(text, exporttexts::failedTitle);
}

ExportResult success(const QString &path)
{
    ExportResult r;
    r.ok = true;
    r.path = path;
    // A timed notice with the fixed completion text; the written path goes back to the caller in
    // r.path.
    r.notice = Notice::timed(exporttexts::done, exporttexts::doneTitle);
    return r;
}

ExportResult fail(const QString &path, const QString &reason)
{
    // ok stays false and cancelled stays false, so a failure is told apart from a cancel by the
    // notice.
    ExportResult r;
    r.path = path;
    r.notice = failure(path, reason);
    return r;
}

ExportResult writeCsv(const TableRows &table, const QString &path)
{
    ReplacementFile file(path);
    // The byte-order mark lets spreadsheet programs recognise UTF-8 Chinese text.
    if (!file.open() || !file.write(QByteArray("\xEF\xBB\xBF"))) return fail(path, file.errorString());
    // Lines are gathered in memory and written in batches instead of one write per row.
    QString pending;
    for (int r = 0; r < table.rowCount; ++r) {
        const auto row = table.row(r);
        if (!row) return fail(path, row.error());
        pending += csvLine(*row, table.columnCount);
        // A batch is flushed once it reaches 65536 UTF-16 units or after the last row. A table
        // with no rows writes only the byte-order mark.
        if (pending.size() >= 1 << 16 || r + 1 == table.rowCount) {
            if (!file.write(pending.toUtf8())) return fail(path, file.errorString());
            pending.clear();
        }
    }
    // The target is replaced only here, after every row was written; any earlier return leaves an
    // existing file untouched.
    if (!file.finishWriting() || !file.commit()) return fail(path, file.errorString());
    return success(path);
}

// libxlsxwriter's errors in the user's words.
QString reasonOf(lxw_error error)
{
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法创建文件(可能没有写入权限,或磁盘已满)");
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("无法使用临时文件夹(可能已满)");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("写入失败,磁盘可能已满");
    default:
        return QStringLiteral("无法生成Excel文件(错误代码%1)").arg(int(error));
    }
}

// libxlsxwriter prints its own "[ERROR]…" and "[WARNING]…" lines on standard error; they are
// kept from the user's console, the error code becomes our message. Anything else another
// thread wrote meanwhile is given back.
void giveBackForeignLines(const std::string &captured)
{
    std::string foreign;
    size_t start = 0;
    // Splits the capture into lines, each keeping its newline. A last line without one runs to the
    // end of the capture.
    while (start < captured.size()) {
        size_t end = captured.find('\n', start);
        end = end == std::string::npos ? captured.size() : end + 1;
        const std::string_view line(captured.data() + start, end - start);
        // rfind with position 0 is a prefix test: only lines starting with the library's "[ERROR]"
        // or "[WARNING]" are dropped.
        if (line.rfind("[ERROR]", 0) != 0 && line.rfind("[WARNING]", 0) != 0) foreign.append(line);
        start = end;
    }
    platform::writeStandardError(foreign);
}

// A share shown as "45.5%" (超均率, 前N名占比, the rates): its number (0.455) and its decimals;
// false for any other text.
bool percentOf(const QString &text, double *value, int *decimals)
{
    const qsizetype n = text.size();
    // The text must end in '%' and be 2 to 24 characters long.
    if (n < 2 || n > 24 || text[n - 1] != QLatin1Char('%')) return false;
    const QStringView digits = QStringView(text).first(n - 1);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    // Only ASCII digits are accepted, plus one inner point and a leading minus. Tracing "45.5%":
    // digits "45.5", point 2, value 0.455, decimals 4−2−1 = 1. ".5%", "5.%" and "1.2.3%" are
    // rejected.
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const QChar c = digits[i];
        if (c.isDigit() && c.unicode() < 128) continue;
        if (i == point && i > 0 && i + 1 < digits.size()) continue;
        if (i == 0 && c == QLatin1Char('-') && digits.size() > 1) continue;
        return false;
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    if (!ok) return false;
    *value = v / 100.0;
    *decimals = point < 0 ? 0 : int(digits.size() - point - 1);
    return true;
}

// Fails with the reason a row of the table could not be read, or the writer's own.
Status writeWorkbook(const TableRows &table, const QByteArray &fileName)
{
    lxw_workbook_options options{};
    options.constant_memory = 1; // rows are written in order; keeps memory flat for big grades
    lxw_workbook *workbook = workbook_new_opt(fileName.constData(), &options);
    // Qualified because the unqualified name would find this file's fail(path, reason), which
    // returns an ExportResult, not a Status.
    if (!workbook) return marqivo::fail(reasonOf(LXW_ERROR_MEMORY_MALLOC_FAILED));
    const QByteArray sheetName = exporttexts::sheetName.toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.constData());
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    // Rows and columns beyond the worksheet's limits are not written.
    const int rows = qMin(table.rowCount, int(LXW_ROW_MAX));
    const int columns = qMin(table.columnCount, int(LXW_COL_MAX));
    Status readFailed;
    // Percentages stay numbers, shown with as many decimals as the table gives them.
    constexpr int percentFormats = 8;
    lxw_format *percent[percentFormats] = {};
    // One number format per decimal count, created on first use. The count is clamped to 0..7, so
    // 2 gives "0.00%" and 9 is shown like 7.
    auto percentFormat = [&](int decimals) {
        decimals = qBound(0, decimals, percentFormats - 1);
        if (!percent[decimals]) {
            percent[decimals] = workbook_add_format(workbook);
            const QByteArray pattern =
                decimals == 0 ? QByteArray("0%") : QByteArray("0.") + QByteArray(decimals, '0') + '%';
            if (percent[decimals]) format_set_num_format(percent[decimals], pattern.constData());
        }
        return percent[decimals];
    };
    for (int r = 0; r < rows && error == LXW_NO_ERROR; ++r) {
        const auto read = table.row(r);
        if (!read) {
            readFailed = read.failure();
            break;
        }
        const QList<Cell> &row = *read;
        for (int c = 0; c < columns && c < row.size(); ++c) {
            const Cell &cell = row[c];
            // Non-finite numbers are not written as numbers; they fall through to their text.
            if (cellIsNumber(cell) && std::isfinite(cell.toDouble())) {
                error = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.toDouble(), nullptr);
            } else {
                const QString text = cellText(cell);
                // Empty cells are skipped, leaving the worksheet cell blank.
                if (text.isEmpty()) continue;
                double share = 0;
                int decimals = 0;
                // Row 0 is the header, so a heading that looks like a percentage stays text.
                if (r > 0 && percentOf(text, &share, &decimals)) {
                    error = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), share,
                                                   percentFormat(decimals));
                    if (error != LXW_NO_ERROR) break;
                    continue;
                }
                // A cell holds at most 32767 characters.
                const QByteArray bytes = text.left(32767).toUtf8();
                error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), bytes.constData(), nullptr);
            }
            if (error != LXW_NO_ERROR) break;
        }
    }
    // Closing always runs, even after an error, so the workbook is released. Its own error counts
    // only when nothing failed earlier.
    const lxw_error closed = workbook_close(workbook);
    // A row read failure takes precedence over any writer error, because its reason says more.
    if (!readFailed) return readFailed;
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) return marqivo::fail(reasonOf(error));
    return {};
}

ExportResult writeXlsx(const TableRows &table, const QString &path)
{
    const QFileInfo target(path);
    // A missing folder is reported before any temporary file is made beside the target.
    if (!target.absoluteDir().exists()) return fail(path, QStringLiteral("文件夹不存在."));
    // An existing directory or other non-file at the path fails with no extra reason.
    if (target.exists() && !target.isFile()) return fail(path, QString());

    // Written beside the target under a temporary name, then renamed over it.
    ReplacementFile file(target.absoluteFilePath());
    if (!file.open()) return fail(path, file.errorString());
    file.releaseForWriter();
    Status written;
    {
        platform::StandardErrorCapture capture;
        // The library writes to the temporary file's path, not to the target, so the replacement
        // stays atomic.
        written = writeWorkbook(table, QFile::encodeName(file.temporaryPath()));
        // The capture is finished inside its scope, so standard error is handed back before any
        // failure is reported.
        giveBackForeignLines(capture.finish());
    }
    if (!written) return fail(path, written.error());
    if (!file.finishWriting() || !file.commit()) return fail(path, file.errorString());
    return success(path);
}

} // namespace

ExportFormat exportFormatOf(const QString &path)
{
    // The check ignores case: "x.CSV" gives Csv, while "x.txt" and a name with no suffix give
    // Xlsx.
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? ExportFormat::Csv : ExportFormat::Xlsx;
}

QString exportPath(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
        chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return chosen;
    // "成绩.xls" becomes "成绩.xlsx" and "成绩" becomes "成绩.xlsx".
    if (chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) return chosen + QLatin1Char('x');
    return chosen + QStringLiteral(".xlsx");
}

QString fileNameFor(const QString &title)
{
    QString name = title;
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    return name;
}

ExportResult exportPage(const CellTable &table, const ExportOptions &options)
{
    return exportPage(TableRows::of(table), options);
}

ExportResult exportPage(const TableRows &table, const ExportOptions &options)
{
    const QString path = exportPath(options.path);
    // The question is asked only when a suffix was added and a file of the new name exists.
    // Without a callback the file is replaced without asking.
    if (path != options.path && options.confirmReplace && QFileInfo::exists(path) &&
        !options.confirmReplace(path)) {
        ExportResult kept;
        // A declined replace returns ok false with an empty notice, so callers show nothing.
        kept.cancelled = true;
        kept.path = path;
        return kept;
    }
    return exportTable(table, path);
}

ExportResult exportTable(const CellTable &table, const QString &path)
{
    return exportTable(table, path, exportFormatOf(path));
}

ExportResult exportTable(const CellTable &table, const QString &path, ExportFormat format)
{
    return exportTable(TableRows::of(table), path, format);
}

ExportResult exportTable(const TableRows &table, const QString &path)
{
    return exportTable(table, path, exportFormatOf(path));
}

ExportResult exportTable(const TableRows &table, const QString &path, ExportFormat format)
{
    // An empty path fails before any file work, with only the generic message.
    if (path.isEmpty()) return fail(path, QString());
    // Any format other than Csv, including Xlsx, goes to the workbook writer.
    return format == ExportFormat::Csv ? writeCsv(table, path) : writeXlsx(table, path);
}

} // namespace marqivo
