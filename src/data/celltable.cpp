// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/celltable.h"

namespace marqivo {

// The header becomes row 0, one text cell per name, and fixes columnCount.
CellTable::CellTable(const QStringList &header) : columnCount(int(header.size()))
{
    QList<Cell> row;
    row.reserve(header.size());
    for (const QString &h : header)
        row.append(h);
    rows.append(row);
}

QStringList CellTable::header() const
{
    QStringList out;
    // A default-built table has no rows, so its header is empty.
    if (rows.isEmpty()) return out;
    for (const Cell &c : rows.first())
        out.append(cellText(c));
    return out;
}

Cell CellTable::cell(int row, int column) const
{
    // Any index outside the row as stored gives an empty Cell instead of failing; a row shorter
    // than columnCount reads empty past its end.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size()) return {};
    return rows[row][column];
}

void CellTable::setCell(int row, int column, const Cell &value)
{
    // Writes beyond columnCount are dropped, while reads go by the row's own length.
    if (row < 0 || row >= rows.size() || column < 0 || column >= columnCount) return;
    QList<Cell> &r = rows[row];
    // A short row is padded to columnCount first, so the write lands at its column.
    if (r.size() < columnCount) r.resize(columnCount);
    r[column] = value;
}

int CellTable::appendRow(QList<Cell> cells)
{
    // cells is taken by value, so padding or cutting works on this copy.
    cells.resize(columnCount);
    // A table with no header row yet gets an empty one first, so the appended row is data row 1
    // and row 0 stays the header.
    if (rows.isEmpty()) rows.append(QList<Cell>(columnCount));
    rows.append(std::move(cells));
    return int(rows.size()) - 1;
}

QString csvField(const QString &text)
{
    // Only a comma, quote or line end needs quoting; other text is written as is.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Quotes inside are doubled, so a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

TableRows TableRows::of(const CellTable &table)
{
    // The row reader keeps a reference to `table`, which must outlive the TableRows; value(r)
    // gives an empty row for an index out of range.
    return {table.rowCount(), table.columnCount,
            [&table](int r) -> Result<QList<Cell>> { return table.rows.value(r); }};
}

QString csvLine(const QList<Cell> &row, int columnCount)
{
    QString out;
    for (int c = 0; c < columnCount; ++c) {
        if (c) out += QLatin1Char(',');
        // Cells past the row's end are written empty, so every line has columnCount fields: a
        // 2-cell row in a 3-column table gives "a,b,".
        out += csvField(c < row.size() ? cellText(row[c]) : QString());
    }
    out += QLatin1Char('\n');
    return out;
}

QByteArray toCsv(const CellTable &table)
{
    QString out;
    for (const QList<Cell> &row : table.rows)
        out += csvLine(row, table.columnCount);
    // The text is encoded as UTF-8 without a byte-order mark.
    return out.toUtf8();
}

QString toTabSeparated(const QList<QStringList> &rows)
{
    QString out;
    for (const QStringList &row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c) out += QLatin1Char('\t');
            const QString &text = row[c];
            // Commas stay bare here, since tabs separate the cells.
            if (text.contains(QLatin1Char('\t')) || text.contains(QLatin1Char('\n')) ||
                text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('"'))) {
                QString quoted = text;
                quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
                out += QLatin1Char('"') + quoted + QLatin1Char('"');
            } else {
                out += text;
            }
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QList<QStringList> parseTabSeparated(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;   // inside a quoted cell
    // With cellStart a quote opens a quoted cell only as the cell's first character; a quote later
    // in a cell is kept as text.
    bool cellStart = true; // nothing of the cell read yet
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                // A doubled quote inside a quoted cell stands for one quote; a single one ends the
                // quoting, and text after it up to the next tab still joins the cell.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"') && cellStart) {
            quoted = true;
            cellStart = false;
        } else if (ch == QLatin1Char('\t')) {
            row.append(cell);
            cell.clear();
            cellStart = true;
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            // "\r\n" counts as one line end; a lone '\r' also ends a line.
            if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
            cellStart = true;
        } else {
            cell += ch;
            cellStart = false;
        }
    }
    // Text without a final line end still yields its last row, and a trailing line end adds no
    // empty row, since both cell and row are empty there.
    if (!cellStart || !row.isEmpty()) row.append(cell);
    if (!row.isEmpty()) rows.append(row);
    return rows;
}

} // namespace marqivo
