// SPDX-License-Identifier: GPL-3.0-or-later
// ReportTable: a printed table of cells addressed by 1-based row and column, with its page
// settings. Every length is in tenths of a millimetre (widths, heights, margins, font heights).
// Range operations take (row, column, row count, column count); a range that extends past the
// table is clipped to it, one that starts outside it is ignored.
#pragma once

#include "data/result.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace marqivo {

namespace fontattr {
constexpr int bold = 1, italic = 2, underline = 4, strikeOut = 8;
}
// Border flags of addBorders.
namespace borderflag {
constexpr int left = 1, top = 2, right = 4, bottom = 8, betweenRows = 16, betweenColumns = 32;
}

struct PrintSettings
{
    int paper = 0; // 1 A3, 2 A4, 3 A5, 4 B4 (JIS), 5 B5 (JIS), 6 quarto, 7 16K, 8 32K; 0 printer default (A4)
    int orientation = 0; // 0 portrait, 1 landscape
    int leftMargin = 230, topMargin = 230, rightMargin = 230, bottomMargin = 230;
    int pageNumberPosition = 0; // 0 none, 1 top-left … 3 top-right, 4 bottom-left … 6 bottom-right
    int rowsPerPage = 0;        // data rows per page; 0 = as many as fit
    int scale = 100;            // percent; -1 shrinks the table to the printable width
};

struct ReportCell
{
    QString text;
    QString fontName;   // empty: the table's default font
    int fontHeight = 0; // 0: the default height
    int fontAttributes = 0;
    int alignment = 0;  // 1 … 9 from top-left to bottom-right; 0: middle-left
    quint8 borders = 0; // 1 left, 2 top, 4 right, 8 bottom side of this cell
};

// The texts of one body row read from a report's source (0-based row), one per column from the
// source's first column on.
using ReportRowTexts = std::function<Result<QStringList>(int row)>;

class ReportTable
{
public:
    static inline const QString defaultFontName = QStringLiteral("宋体");
    static constexpr int defaultFontHeight = 42;

    ReportTable() = default;
    // The table every report starts from: 5 empty rows of heights 25, 25, 153, 25, 59 and one
    // spacer column 1 wide; margins 230, scale 100.
    static ReportTable fromTemplate();

    int rowCount() const { return fixedRows() + m_sourceRows; }
    int columnCount() const { return int(m_widths.size()); }

    void insertColumns(int after, int count);
    // Appends an empty row at the end; returns the new row count. Not after source rows.
    int appendRow(int height = 0);
    // Appends `count` rows of `height` whose texts come from `texts` (columns firstColumn …) as
    // they are needed, a bounded number of them held at a time: the body of a large table is
    // never copied. They are the table's last rows; range operations treat them as any others,
    // but setText leaves them alone. A row that cannot be read prints empty and its reason stays
    // in sourceError(); rows after it are not read. Returns the new row count.
    int appendSourceRows(int count, int height, int firstColumn, ReportRowTexts texts);
    int sourceRowCount() const { return m_sourceRows; }
    // The last row from `row` on that has the formats and height of `row` (a fixed row: itself).
    int formatRunEnd(int row) const;
    // Why a source row could not be read; empty while every row read so far could.
    QString sourceError() const { return m_source.error; }

    void merge(int row, int column, int rows, int columns);
    // The merged rectangle (x = column, y = row, 1-based) that holds the cell, or a 1×1 rectangle.
    QRect mergedArea(int row, int column) const;
    const QList<QRect> &merges() const { return m_merges; }

    void setText(int row, int column, const QString &text);
    QString text(int row, int column) const;
    // The texts of a whole row, [column - 1]: one read of a source row for all its cells.
    QStringList texts(int row) const;
    // A cell with its text; format() is the same without the text (cheaper on source rows).
    ReportCell cell(int row, int column) const;
    const ReportCell &format(int row, int column) const;

    void setFontAttributes(int row, int column, int rows, int columns, int attributes);
    void setFontName(int row, int column, int rows, int columns, const QString &name);
    void setFontHeight(int row, int column, int rows, int columns, int height);
    void setAlignment(int row, int column, int rows, int columns, int alignment);
    void addBorders(int row, int column, int rows, int columns, int flags);

    void setRowHeights(int first, int count, int height);
    // Rows lower than `minimum` are made that high.
    void raiseRowHeights(int first, int count, int minimum);
    void setColumnWidths(int first, int count, int width);
    int rowHeight(int row) const;
    int columnWidth(int column) const;
    int totalWidth() const;

    PrintSettings printSettings() const { return m_settings; }
    void setPrintSettings(const PrintSettings &settings) { m_settings = settings; }
    // Paper width and height for the settings' paper and orientation.
    QSize paperSize() const;
    int printablePageWidth() const;
    int printablePageHeight() const;

    void setHeaderRows(int count) { m_headerRows = qMax(0, count); }
    int headerRows() const { return qMin(m_headerRows, rowCount()); }
    // Columns 2 … count + 1 (the names) are printed again on every page of a table too wide for
    // one page, before the columns that continue there.
    void setRepeatedColumns(int count) { m_repeatedColumns = qMax(0, count); }
    int repeatedColumns() const { return qMin(m_repeatedColumns, qMax(0, columnCount() - 1)); }

private:
    // Source rows in runs of rows that share their formats and height: an operation on a range
    // splits the runs at its edges, so that every row of a run is treated alike.
    struct Run
    {
        int first = 0; // 1-based row
        int height = 0;
        QList<ReportCell> formats; // [column - 1], no texts
    };
    // The texts of the source rows read last, in blocks.
    struct SourceTexts
    {
        ReportRowTexts read;
        QList<int> columnOf; // [column - 1]: index into a source row's texts, -1 none
        QHash<int, QList<QStringList>> blocks;
        QList<int> recent; // block numbers, least recently used first
        QString error;
    };
    static constexpr int sourceBlockRows = 256;
    static constexpr int heldSourceBlocks = 8;

    int fixedRows() const { return int(m_cells.size()); }
    bool clip(int &row, int &column, int &rows, int &columns) const;
    // f(cell, row, column) over a clipped range; on source rows once per run, with the run's
    // first row, after splitting the runs at the range's first, second, last and after-last rows.
    template <typename F> void forRange(int row, int column, int rows, int columns, F f);
    ReportCell *at(int row, int column);
    int runIndex(int row) const;
    void splitAt(int row);
    template <typename F> void forSourceRuns(int first, int last, F f);
    const QList<QStringList> &sourceBlock(int block) const;

    QList<QList<ReportCell>> m_cells; // fixed rows: [row - 1][column - 1]
    QList<int> m_heights;
    int m_sourceRows = 0;
    QList<Run> m_runs;
    mutable SourceTexts m_source;
    QList<int> m_widths;
    QList<QRect> m_merges;
    PrintSettings m_settings;
    int m_headerRows = 0;
    int m_repeatedColumns = 0;
};

// Paper width × height (portrait) of a paper value.
QSize paperSizeOf(int paper);

} // namespace marqivo
