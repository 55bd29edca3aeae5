// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/reporttable.h"

#include <algorithm>

namespace marqivo {

// Gives the portrait sheet size for a paper code as (width, height) in tenths of a millimetre.
// Code 2, and any code not listed, falls to the default, so an unknown setting still yields an A4
// sheet.
QSize paperSizeOf(int paper)
{
    switch (paper) {
    case 1:
        return {2970, 4200}; // A3
    case 3:
        return {1480, 2100}; // A5
    case 4:
        return {2570, 3640}; // B4 (JIS)
    case 5:
        return {1820, 2570}; // B5 (JIS)
    case 6:
        return {2150, 2750}; // quarto
    case 7:
        return {1460, 2150}; // 16K
    case 8:
        return {970, 1510}; // 32K
    default:
        return {2100, 2970}; // A4, also the printer default
    }
}

// Builds a single column of width 1 and five fixed rows, each with one empty cell. The heights add
// up to 287, and there are no source rows.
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

// `after` counts columns: 0 inserts before the first column, columnCount() appends at the end. New
// columns get blank cells in the fixed rows and in every run's formats, width 100, and no source
// text. For merges, with after = 3 and count = 2, a merge over columns 5..6 moves to 7..8, a merge
// over 2..4 widens to 2..6, and one ending at column 3 is untouched.
void ReportTable::insertColumns(int after, int count)
{
    if (count <= 0 || after < 0 || after > columnCount()) return;
    for (QList<ReportCell> &row : m_cells)
        row.insert(after, count, ReportCell{});
    for (Run &run : m_runs)
        run.formats.insert(after, count, ReportCell{});
    // The column-to-source map exists only once source rows do; text() treats a missing entry as
    // -1 anyway.
    if (m_sourceRows > 0) m_source.columnOf.insert(after, count, -1);
    m_widths.insert(after, count, 100);
    for (QRect &m : m_merges) {
        if (m.left() > after)
            m.translate(count, 0);
        else if (m.right() > after)
            m.setRight(m.right() + count);
    }
}

// Fixed rows can only be added before the source rows, since those always follow them. Afterwards
// this does nothing and only reports the count. The returned count is the 1-based number of the
// new row.
int ReportTable::appendRow(int height)
{
    if (m_sourceRows > 0) return rowCount();
    m_cells.append(QList<ReportCell>(columnCount()));
    m_heights.append(qMax(0, height));
    return rowCount();
}

// Takes effect once, and only with a reader. It replaces any runs with one run that starts just
// after the fixed rows and has blank formats. A column at or right of firstColumn reads source
// field column - firstColumn; earlier columns stay blank. For example, with firstColumn 2, column
// 1 gets -1, column 2 gets field 0 and column 3 gets field 1.
int ReportTable::appendSourceRows(int count, int height, int firstColumn, ReportRowTexts texts)
{
    if (count <= 0 || m_sourceRows > 0 || !texts) return rowCount();
    m_runs = {Run{fixedRows() + 1, qMax(0, height), QList<ReportCell>(columnCount())}};
    m_sourceRows = count;
    m_source = SourceTexts{};
    m_source.read = std::move(texts);
    for (int c = 1; c <= columnCount(); ++c)
        m_source.columnOf.append(c >= firstColumn ? c - firstColumn : -1);
    return rowCount();
}

// Runs are kept sorted by first row. upper_bound finds the first run starting after `row`, and the
// run before it holds `row`. With runs starting at 6 and 10, row 8 gives index 0. A row before
// every run, such as a fixed row, gives -1.
int ReportTable::runIndex(int row) const
{
    const auto it = std::upper_bound(m_runs.cbegin(), m_runs.cend(), row,
                                     [](int r, const Run &run) { return r < run.first; });
    return int(it - m_runs.cbegin()) - 1;
}

// Makes a run begin exactly at `row` by copying the enclosing run's height and formats from there
// on. Fixed rows, rows past the end and rows already starting a run are left alone.
void ReportTable::splitAt(int row)
{
    if (row <= fixedRows() || row > rowCount()) return;
    const int i = runIndex(row);
    if (i < 0 || m_runs[i].first == row) return;
    Run tail = m_runs[i];
    tail.first = row;
    m_runs.insert(i + 1, std::move(tail));
}

// Source rows are read in blocks of sourceBlockRows and cached. `recent` orders cached blocks from
// least to most recently used, so a hit moves its block to the end.
const QList<QStringList> &ReportTable::sourceBlock(int block) const
{
    SourceTexts &s = m_source;
    if (const auto it = s.blocks.constFind(block); it != s.blocks.constEnd()) {
        if (s.recent.last() != block) {
            s.recent.removeOne(block);
            s.recent.append(block);
        }
        return *it;
    }
    const int first = block * sourceBlockRows;
    // The last block may be short. For example, with 250 source rows and blocks of 100, block 2
    // holds 50 rows.
    const int n = qMin(sourceBlockRows, m_sourceRows - first);
    QList<QStringList> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        // After a failure the source is not asked again: the print ends with that reason.
        if (!s.error.isEmpty()) {
            rows.append(QStringList());
            continue;
        }
        // The reader gets the 0-based source row. A failed row still gets an empty entry, so at()
        // by offset stays in range for every row of the block.
        Result<QStringList> texts = s.read(first + i);
        if (!texts) {
            s.error = texts.error();
            rows.append(QStringList());
            continue;
        }
        rows.append(std::move(*texts));
    }
    // Evicts the least recently used blocks until there is room for this one, which keeps at most
    // heldSourceBlocks in memory.
    while (s.blocks.size() >= heldSourceBlocks && !s.recent.isEmpty())
        s.blocks.remove(s.recent.takeFirst());
    s.recent.append(block);
    return *s.blocks.insert(block, std::move(rows));
}

// Rejects a start outside the table or a size that is not positive. Otherwise it trims the size to
// the table's edge: with 10 rows, row 8 and rows 5 become rows 3.
bool ReportTable::clip(int &row, int &column, int &rows, int &columns) const
{
    if (row < 1 || column < 1 || row > rowCount() || column > columnCount() || rows <= 0 || columns <= 0)
        return false;
    rows = qMin(rows, rowCount() - row + 1);
    columns = qMin(columns, columnCount() - column + 1);
    return true;
}

// Fixed rows are changed cell by cell. Body rows share formats per run, so f is called once per
// run, with that run's first row as r.
template <typename F> void ReportTable::forRange(int row, int column, int rows, int columns, F f)
{
    if (!clip(row, column, rows, columns)) return;
    const int last = row + rows - 1, lastColumn = column + columns - 1;
    for (int r = row; r <= qMin(last, fixedRows()); ++r) {
        QList<ReportCell> &cells = m_cells[r - 1];
        for (int c = column; c <= lastColumn; ++c)
            f(cells[c - 1], r, c);
    }
    if (last <= fixedRows()) return;
    // Every row of a run then stands alike towards the range: first, inside or last.
    const int first = qMax(row, fixedRows() + 1);
    // For a range over rows 8..12 inside one run starting at 6, this yields runs at 6, 8, 9, 12
    // and 13. f then sees row 8 (first), row 9 (rows 9–11) and row 12 (last), which addBorders
    // relies on.
    for (int at : {first, first + 1, last, last + 1})
        splitAt(at);
    for (int i = runIndex(first); i < m_runs.size() && m_runs[i].first <= last; ++i)
        for (int c = column; c <= lastColumn; ++c)
            f(m_runs[i].formats[c - 1], m_runs[i].first, c);
}

// Only fixed rows own cells. Body rows get null, so setText on them is ignored.
ReportCell *ReportTable::at(int row, int column)
{
    if (row < 1 || column < 1 || row > fixedRows() || column > columnCount()) return nullptr;
    return &m_cells[row - 1][column - 1];
}

// A single-cell area is not stored. The rectangle holds columns as x and rows as y.
void ReportTable::merge(int row, int column, int rows, int columns)
{
    if (!clip(row, column, rows, columns) || (rows == 1 && columns == 1)) return;
    const QRect area(column, row, columns, rows);
    // A new merge replaces the ones it overlaps.
    m_merges.removeIf([&](const QRect &m) { return m.intersects(area); });
    m_merges.append(area);
}

// Gives the first stored merge containing the cell, otherwise the cell alone as a 1x1 area.
QRect ReportTable::mergedArea(int row, int column) const
{
    for (const QRect &m : m_merges)
        if (m.contains(column, row)) return m;
    return QRect(column, row, 1, 1);
}

void ReportTable::setText(int row, int column, const QString &text)
{
    if (ReportCell *c = at(row, column)) c->text = text;
}

// A body-row column mapped to -1 is blank, as is a source field missing from a row. Other rows
// fall back to the stored cell text.
QString ReportTable::text(int row, int column) const
{
    if (row > fixedRows() && row <= rowCount() && column >= 1 && column <= columnCount()) {
        const int index = m_source.columnOf.value(column - 1, -1);
        if (index < 0) return {};
        const int i = row - fixedRows() - 1;
        return sourceBlock(i / sourceBlockRows).at(i % sourceBlockRows).value(index);
    }
    return format(row, column).text;
}

QStringList ReportTable::texts(int row) const
{
    QStringList out;
    if (row < 1 || row > rowCount()) return out;
    out.reserve(columnCount());
    if (row <= fixedRows()) {
        for (const ReportCell &c : m_cells[row - 1])
            out.append(c.text);
        return out;
    }
    const int i = row - fixedRows() - 1;
    // The row's source texts are fetched once, rather than once per column as text() would.
    const QStringList source = sourceBlock(i / sourceBlockRows).at(i % sourceBlockRows);
    for (int c = 0; c < columnCount(); ++c) {
        const int index = m_source.columnOf.value(c, -1);
        out.append(index < 0 ? QString() : source.value(index));
    }
    return out;
}

ReportCell ReportTable::cell(int row, int column) const
{
    ReportCell c = format(row, column);
    if (row > fixedRows()) c.text = text(row, column);
    return c;
}

// Out-of-range cells return a shared empty cell, so callers always get a reference. For body rows
// this is the run's format; the source text is added by cell().
const ReportCell &ReportTable::format(int row, int column) const
{
    static const ReportCell empty;
    if (row < 1 || column < 1 || row > rowCount() || column > columnCount()) return empty;
    if (row <= fixedRows()) return m_cells[row - 1][column - 1];
    return m_runs[runIndex(row)].formats[column - 1];
}

void ReportTable::setFontAttributes(int row, int column, int rows, int columns, int attributes)
{
    forRange(row, column, rows, columns, [&](ReportCell &c, int, int) { c.fontAttributes = attributes; });
}

void ReportTable::setFontName(int row, int column, int rows, int columns, const QString &name)
{
    forRange(row, column, rows, columns, [&](ReportCell &c, int, int) { c.fontName = name; });
}

void ReportTable::setFontHeight(int row, int column, int rows, int columns, int height)
{
    forRange(row, column, rows, columns, [&](ReportCell &c, int, int) { c.fontHeight = qMax(0, height); });
}

void ReportTable::setAlignment(int row, int column, int rows, int columns, int alignment)
{
    forRange(row, column, rows, columns, [&](ReportCell &c, int, int) { c.alignment = alignment; });
}

// Clips first so that lastRow and lastColumn match the range that forRange itself clips to. Outer
// flags mark only edge cells; the between flags mark both sides of every inner line.
void ReportTable::addBorders(int row, int column, int rows, int columns, int flags)
{
    if (!clip(row, column, rows, columns)) return;
    const int lastRow = row + rows - 1, lastColumn = column + columns - 1;
    forRange(row, column, rows, columns, [&](ReportCell &cell, int r, int c) {
        if ((flags & borderflag::left) && c == column) cell.borders |= borderflag::left;
        if ((flags & borderflag::top) && r == row) cell.borders |= borderflag::top;
        if ((flags & borderflag::right) && c == lastColumn) cell.borders |= borderflag::right;
        if ((flags & borderflag::bottom) && r == lastRow) cell.borders |= borderflag::bottom;
        if ((flags & borderflag::betweenRows) && r < lastRow) cell.borders |= borderflag::bottom;
        if ((flags & borderflag::betweenRows) && r > row) cell.borders |= borderflag::top;
        if ((flags & borderflag::betweenColumns) && c < lastColumn) cell.borders |= borderflag::right;
        if ((flags & borderflag::betweenColumns) && c > column) cell.borders |= borderflag::left;
    });
}

// Starts the window no earlier than the first body row. The splits make runs begin at `first` and
// at last + 1, so only runs inside the window are visited.
template <typename F> void ReportTable::forSourceRuns(int first, int last, F f)
{
    first = qMax(first, fixedRows() + 1);
    if (first > last) return;
    splitAt(first);
    splitAt(last + 1);
    for (int i = runIndex(first); i < m_runs.size() && m_runs[i].first <= last; ++i)
        f(m_runs[i]);
}

// A count of 0 or less leaves last below first, so nothing changes. Heights are clamped to at
// least 0.
void ReportTable::setRowHeights(int first, int count, int height)
{
    const int last = qMin(first + count - 1, rowCount());
    for (int r = qMax(1, first); r <= qMin(last, fixedRows()); ++r)
        m_heights[r - 1] = qMax(0, height);
    forSourceRuns(qMax(1, first), last, [&](Run &run) { run.height = qMax(0, height); });
}

// Only raises heights, never lowers them. A row already taller than `minimum` keeps its height.
void ReportTable::raiseRowHeights(int first, int count, int minimum)
{
    const int last = qMin(first + count - 1, rowCount());
    for (int r = qMax(1, first); r <= qMin(last, fixedRows()); ++r)
        m_heights[r - 1] = qMax(m_heights[r - 1], minimum);
    forSourceRuns(qMax(1, first), last, [&](Run &run) { run.height = qMax(run.height, minimum); });
}

void ReportTable::setColumnWidths(int first, int count, int width)
{
    for (int c = qMax(1, first); c < first + count && c <= columnCount(); ++c)
        m_widths[c - 1] = qMax(0, width);
}

// Gives the last row sharing this row's run, and so its height and formats. A fixed row or a row
// out of range returns itself.
int ReportTable::formatRunEnd(int row) const
{
    if (row <= fixedRows() || row > rowCount()) return row;
    const int i = runIndex(row);
    return i + 1 < m_runs.size() ? m_runs[i + 1].first - 1 : rowCount();
}

int ReportTable::rowHeight(int row) const
{
    if (row < 1 || row > rowCount()) return 0;
    if (row <= fixedRows()) return m_heights[row - 1];
    return m_runs[runIndex(row)].height;
}

// A column out of range has width 0.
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
    // Orientation 1 swaps width and height; every other value keeps portrait.
    return m_settings.orientation == 1 ? portrait.transposed() : portrait;
}

// The margins are in the same tenths of a millimetre as the paper, so the result can be 0 or
// negative if they exceed the sheet.
int ReportTable::printablePageWidth() const
{
    return paperSize().width() - m_settings.leftMargin - m_settings.rightMargin;
}

int ReportTable::printablePageHeight() const
{
    return paperSize().height() - m_settings.topMargin - m_settings.bottomMargin;
}

} // namespace marqivo
