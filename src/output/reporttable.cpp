// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/reporttable.h"

namespace marqivo {

QSize paperSizeOf(int paper)
{
    switch (paper) {
    case 1: return {2970, 4200}; // A3
    case 3: return {1480, 2100}; // A5
    case 4: return {2570, 3640}; // B4 (JIS)
    case 5: return {1820, 2570}; // B5 (JIS)
    case 6: return {2150, 2750}; // quarto
    case 7: return {1460, 2150}; // 16K
    case 8: return {970, 1510};  // 32K
    default: return {2100, 2970}; // A4, also the printer default
    }
}

ReportTable ReportTable::fromTemplate()
{
    ReportTable t;
    t.m_widths = {1};
    for (int h : {25, 25, 153, 25, 59}) {
        t.m_cells.append(QList<ReportCell>(1));
        t.m_heights.append(h);
    }
    return t;
}

void ReportTable::insertColumns(int after, int count)
{
    if (count <= 0 || after < 0 || after > columnCount())
        return;
    for (QList<ReportCell> &row : m_cells)
        row.insert(after, count, ReportCell{});
    m_widths.insert(after, count, 100);
    for (QRect &m : m_merges) {
        if (m.left() > after)
            m.translate(count, 0);
        else if (m.right() > after)
            m.setRight(m.right() + count);
    }
}

int ReportTable::appendRow(int height)
{
    m_cells.append(QList<ReportCell>(columnCount()));
    m_heights.append(qMax(0, height));
    return rowCount();
}

bool ReportTable::clip(int &row, int &column, int &rows, int &columns) const
{
    if (row < 1 || column < 1 || row > rowCount() || column > columnCount() || rows <= 0 || columns <= 0)
        return false;
    rows = qMin(rows, rowCount() - row + 1);
    columns = qMin(columns, columnCount() - column + 1);
    return true;
}

template <typename F> void ReportTable::forRange(int row, int column, int rows, int columns, F f)
{
    if (!clip(row, column, rows, columns))
        return;
    for (int r = row; r < row + rows; ++r) {
        QList<ReportCell> &cells = m_cells[r - 1];
        for (int c = column; c < column + columns; ++c)
            f(cells[c - 1]);
    }
}

ReportCell *ReportTable::at(int row, int column)
{
    if (row < 1 || column < 1 || row > rowCount() || column > columnCount())
        return nullptr;
    return &m_cells[row - 1][column - 1];
}

void ReportTable::merge(int row, int column, int rows, int columns)
{
    if (!clip(row, column, rows, columns) || (rows == 1 && columns == 1))
        return;
    const QRect area(column, row, columns, rows);
    // A new merge replaces the ones it overlaps.
    m_merges.removeIf([&](const QRect &m) { return m.intersects(area); });
    m_merges.append(area);
}

QRect ReportTable::mergedArea(int row, int column) const
{
    for (const QRect &m : m_merges)
        if (m.contains(column, row))
            return m;
    return QRect(column, row, 1, 1);
}

void ReportTable::setText(int row, int column, const QString &text)
{
    if (ReportCell *c = at(row, column))
        c->text = text;
}

QString ReportTable::text(int row, int column) const
{
    return cell(row, column).text;
}

const ReportCell &ReportTable::cell(int row, int column) const
{
    static const ReportCell empty;
    if (row < 1 || column < 1 || row > rowCount() || column > columnCount())
        return empty;
    return m_cells[row - 1][column - 1];
}

void ReportTable::setFontAttributes(int row, int column, int rows, int columns, int attributes)
{
    forRange(row, column, rows, columns, [&](ReportCell &c) { c.fontAttributes = attributes; });
}

void ReportTable::setFontName(int row, int column, int rows, int columns, const QString &name)
{
    forRange(row, column, rows, columns, [&](ReportCell &c) { c.fontName = name; });
}

void ReportTable::setFontHeight(int row, int column, int rows, int columns, int height)
{
    forRange(row, column, rows, columns, [&](ReportCell &c) { c.fontHeight = qMax(0, height); });
}

void ReportTable::setAlignment(int row, int column, int rows, int columns, int alignment)
{
    forRange(row, column, rows, columns, [&](ReportCell &c) { c.alignment = alignment; });
}

void ReportTable::addBorders(int row, int column, int rows, int columns, int flags)
{
    if (!clip(row, column, rows, columns))
        return;
    const int lastRow = row + rows - 1, lastColumn = column + columns - 1;
    for (int r = row; r <= lastRow; ++r) {
        for (int c = column; c <= lastColumn; ++c) {
            ReportCell &cell = m_cells[r - 1][c - 1];
            if ((flags & borderflag::left) && c == column)
                cell.borders |= borderflag::left;
            if ((flags & borderflag::top) && r == row)
                cell.borders |= borderflag::top;
            if ((flags & borderflag::right) && c == lastColumn)
                cell.borders |= borderflag::right;
            if ((flags & borderflag::bottom) && r == lastRow)
                cell.borders |= borderflag::bottom;
            if ((flags & borderflag::betweenRows) && r < lastRow)
                cell.borders |= borderflag::bottom;
            if ((flags & borderflag::betweenRows) && r > row)
                cell.borders |= borderflag::top;
            if ((flags & borderflag::betweenColumns) && c < lastColumn)
                cell.borders |= borderflag::right;
            if ((flags & borderflag::betweenColumns) && c > column)
                cell.borders |= borderflag::left;
        }
    }
}

void ReportTable::setRowHeights(int first, int count, int height)
{
    for (int r = qMax(1, first); r < first + count && r <= rowCount(); ++r)
        m_heights[r - 1] = qMax(0, height);
}

void ReportTable::setColumnWidths(int first, int count, int width)
{
    for (int c = qMax(1, first); c < first + count && c <= columnCount(); ++c)
        m_widths[c - 1] = qMax(0, width);
}

int ReportTable::rowHeight(int row) const
{
    return m_heights.value(row - 1, 0);
}

int ReportTable::columnWidth(int column) const
{
    return m_widths.value(column - 1, 0);
}

int ReportTable::totalWidth() const
{
    int total = 0;
    for (int w : m_widths)
        total += w;
    return total;
}

QSize ReportTable::paperSize() const
{
    const QSize portrait = paperSizeOf(m_settings.paper);
    return m_settings.orientation == 1 ? portrait.transposed() : portrait;
}

int ReportTable::printablePageWidth() const
{
    return paperSize().width() - m_settings.leftMargin - m_settings.rightMargin;
}

int ReportTable::printablePageHeight() const
{
    return paperSize().height() - m_settings.topMargin - m_settings.bottomMargin;
}

} // namespace marqivo
