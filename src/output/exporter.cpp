// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/exporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>

#include <xlsxwriter.h>

namespace marqivo {

namespace {

Notice failure(const QString &path, const QString &reason)
{
    QString text = QStringLiteral("导出失败,文件无法写入:\n%1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    text += QStringLiteral("\n请确认文件没有被其他程序打开,并且有写入权限.");
    return Notice::warning(text, exporttexts::failedTitle);
}

ExportResult success(const QString &path)
{
    ExportResult r;
    r.ok = true;
    r.path = path;
    r.notice = Notice::timed(exporttexts::done, exporttexts::doneTitle);
    return r;
}

ExportResult fail(const QString &path, const QString &reason)
{
    ExportResult r;
    r.path = path;
    r.notice = failure(path, reason);
    return r;
}

ExportResult writeCsv(const CellTable &table, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(path, file.errorString());
    // The byte-order mark lets spreadsheet programs recognise UTF-8 Chinese text.
    file.write("\xEF\xBB\xBF");
    file.write(toCsv(table));
    if (!file.commit())
        return fail(path, file.errorString());
    return success(path);
}

ExportResult writeXlsx(const CellTable &table, const QString &path)
{
    const QFileInfo target(path);
    QDir dir = target.absoluteDir();
    if (!dir.exists())
        return fail(path, QStringLiteral("文件夹不存在."));
    if (target.exists() && !target.isFile())
        return fail(path, QString());

    // Written beside the target under a temporary name, then renamed over it.
    QTemporaryFile temp(dir.filePath(QStringLiteral(".marqivo-export-XXXXXX.xlsx")));
    if (!temp.open())
        return fail(path, temp.errorString());
    const QString tempPath = temp.fileName();
    temp.close();

    const QByteArray tempName = QFile::encodeName(tempPath);
    lxw_workbook_options options{};
    options.constant_memory = 1; // rows are written in order; keeps memory flat for big grades
    lxw_workbook *workbook = workbook_new_opt(tempName.constData(), &options);
    if (!workbook)
        return fail(path, QString());
    const QByteArray sheetName = exporttexts::sheetName.toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.constData());
    lxw_error error = sheet ? LXW_NO_ERROR : LXW_ERROR_MEMORY_MALLOC_FAILED;

    const int rows = qMin(table.rowCount(), int(LXW_ROW_MAX));
    const int columns = qMin(table.columnCount, int(LXW_COL_MAX));
    for (int r = 0; r < rows && error == LXW_NO_ERROR; ++r) {
        const QList<Cell> &row = table.rows[r];
        for (int c = 0; c < columns && c < row.size(); ++c) {
            const Cell &cell = row[c];
            if (cellIsNumber(cell) && std::isfinite(cell.toDouble())) {
                error = worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), cell.toDouble(), nullptr);
            } else {
                const QString text = cellText(cell);
                if (text.isEmpty())
                    continue;
                // A cell holds at most 32767 characters.
                const QByteArray bytes = text.left(32767).toUtf8();
                error = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), bytes.constData(), nullptr);
            }
            if (error != LXW_NO_ERROR)
                break;
        }
    }
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(tempPath);
        return fail(path, QString::fromUtf8(lxw_strerror(error)));
    }
    QFile::setPermissions(tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // rename() replaces the old file in one step.
    temp.setAutoRemove(false);
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tempPath);
        return fail(path, QString());
    }
    return success(path);
}

} // namespace

ExportFormat exportFormatOf(const QString &path)
{
    return path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? ExportFormat::Csv : ExportFormat::Xlsx;
}

QString exportPath(const QString &chosen)
{
    if (chosen.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ||
        chosen.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return chosen;
    if (chosen.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return chosen + QLatin1Char('x');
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
    const QString path = exportPath(options.path);
    if (path != options.path && options.confirmReplace && QFileInfo::exists(path) &&
        !options.confirmReplace(path)) {
        ExportResult kept;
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
    if (path.isEmpty())
        return fail(path, QString());
    return format == ExportFormat::Csv ? writeCsv(table, path) : writeXlsx(table, path);
}

} // namespace marqivo
