// SPDX-License-Identifier: GPL-3.0-or-later
// A table of cells: what every computation returns and every grid shows. Row 0 is the header row.
#pragma once

#include "data/result.h"
#include "data/rules.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace marqivo {

struct CellTable
{
    int columnCount = 0;
    QList<QList<Cell>> rows; // rows[0] is the header row; each row has columnCount cells

    CellTable() = default;
    explicit CellTable(const QStringList &header);

    int rowCount() const { return int(rows.size()); }
    int dataRowCount() const { return rows.isEmpty() ? 0 : int(rows.size()) - 1; }
    QStringList header() const;
    Cell cell(int row, int column) const;
    QString text(int row, int column) const { return cellText(cell(row, column)); }
    void setCell(int row, int column, const Cell &value);
    // Appends a data row, padded or cut to columnCount; returns its row index.
    int appendRow(QList<Cell> cells = {});
};

// A table handed out one row at a time (row 0 the header), for writers that go through a large
// table in order without holding it; a row that cannot be read stops them with its reason.
struct TableRows
{
    int rowCount = 0;
    int columnCount = 0;
    std::function<Result<QList<Cell>>(int row)> row;

    static TableRows of(const CellTable &table);
};

// RFC 4180 CSV of every row (header first), cells as shown, '\n' line ends.
QByteArray toCsv(const CellTable &table);
// One row of it, line end included.
QString csvLine(const QList<Cell> &row, int columnCount);
QString csvField(const QString &text);

// Cells as a spreadsheet puts them on the clipboard: one line per row ending in '\n', cells
// separated by tabs; a cell holding a tab, a line end or a quote is quoted with its quotes doubled.
QString toTabSeparated(const QList<QStringList> &rows);
// The rows and cells of such text (line ends '\n' or "\r\n"; the last line end is optional).
QList<QStringList> parseTabSeparated(const QString &text);

} // namespace marqivo
