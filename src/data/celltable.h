// SPDX-License-Identifier: GPL-3.0-or-later
// A table of cells: what every computation returns and every grid shows. Row 0 is the header row.
#pragma once

#include "data/rules.h"

#include <QList>
#include <QStringList>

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

// RFC 4180 CSV of every row (header first), cells as shown, '\n' line ends.
QByteArray toCsv(const CellTable &table);
QString csvField(const QString &text);

} // namespace marqivo
