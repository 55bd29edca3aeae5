// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a page's table to a file the teacher can open in a spreadsheet: an .xlsx workbook with
// one sheet "sheet1" (numbers stay numbers, texts stay texts) or a .csv file. Every row and
// column of the table is written, hidden ones included, each cell as the grid shows it.
#pragma once

#include "data/celltable.h"
#include "data/notice.h"

#include <functional>

namespace marqivo {

enum class ExportFormat { Xlsx, Csv };

namespace exporttexts {
inline const QString done = QStringLiteral("导出完成.");
inline const QString doneTitle = QStringLiteral("操作提示");
inline const QString failedTitle = QStringLiteral("失败");
inline const QString sheetName = QStringLiteral("sheet1");
inline const QString filter = QStringLiteral("EXCEL文件 (*.xlsx);;CSV文件 (*.csv)");
inline const QString openQuestion = QStringLiteral("是否用默认程序打开导出的文件?");
} // namespace exporttexts

// The format a path asks for: ".csv" gives CSV, anything else a workbook.
ExportFormat exportFormatOf(const QString &path);
// The path the file is written under: ".xlsx" and ".csv" stay; ".xls" becomes ".xlsx" (the old
// binary format cannot be written); any other name gets ".xlsx" appended.
QString exportPath(const QString &chosen);

// A file name for a title (the exam and the page caption): characters a file name cannot hold
// become "_".
QString fileNameFor(const QString &title);

struct ExportResult
{
    bool ok = false;
    bool cancelled = false; // the teacher kept an existing file: nothing written, nothing to say
    QString path;           // the file written
    Notice notice;          // "导出完成." on success, the reason otherwise
};

struct ExportOptions
{
    QString path; // as chosen; written under exportPath()
    // Asked when the chosen name had to get its suffix and a file of that name exists (the save
    // dialog only asked about the name as typed); none replaces it.
    std::function<bool(const QString &path)> confirmReplace;
};

// "导出EXCEL" of a page's table: what the window and marqivo-cli export call.
ExportResult exportPage(const CellTable &table, const ExportOptions &options);
// The same for a table read a row at a time (a large grade is never held whole for it).
ExportResult exportPage(const TableRows &table, const ExportOptions &options);

// Writes the table; an existing file is replaced only once the new one is complete, so a failed
// write never destroys it.
ExportResult exportTable(const CellTable &table, const QString &path);
ExportResult exportTable(const CellTable &table, const QString &path, ExportFormat format);
ExportResult exportTable(const TableRows &table, const QString &path);
ExportResult exportTable(const TableRows &table, const QString &path, ExportFormat format);

} // namespace marqivo
