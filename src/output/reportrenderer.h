// SPDX-License-Identifier: GPL-3.0-or-later
// Laying a ReportTable out on pages and painting them with QPainter on any paint device: a
// printer, a PDF file or an image. The header rows repeat at the top of every page; the page
// number "第 %d 页" goes where the settings put it.
#pragma once
#include <memory>

#include "data/result.h"
#include "output/reporttable.h"

#include <QPageLayout>
#include <QPageRanges>
#include <QRectF>
#include <functional>

class QPainter;
class QPagedPaintDevice;

namespace marqivo {

inline const QString pageNumberFormat = QStringLiteral("第 %d 页");

// Room a ruled cell keeps beside its text, in tenths of a millimetre: a little space on each side
// and half of each ruling line.
inline constexpr double reportCellPadding = 5.0;
inline constexpr double reportLineWidth = 2.0;
inline constexpr double reportTextRoom = 2 * reportCellPadding + reportLineWidth;

// How much room a text takes in a print font (name, attributes as in fontattr, height), in
// tenths of a millimetre: its advance and the height of one line. Needs a GUI application (its
// fonts); without one both are 0.
struct TextExtent
{
    double width = 0;
    double height = 0;
};
TextExtent reportTextExtent(const QString &text, const QString &fontName, int fontAttributes, int fontHeight);

// The same for many texts: each font is looked up once and each text in it measured once (a grid
// repeats its numbers, classes and exam names thousands of times).
class ReportTextMeasure
{
public:
    ReportTextMeasure();
    ~ReportTextMeasure();
    ReportTextMeasure(const ReportTextMeasure &) = delete;
    ReportTextMeasure &operator=(const ReportTextMeasure &) = delete;
    double width(const QString &text, const QString &fontName, int fontAttributes, int fontHeight);

private:
    struct Fonts;
    std::unique_ptr<Fonts> m_fonts;
};

// Text is never printed smaller than this (tenths of a millimetre): a table that would have to
// shrink further to fit the paper's width goes on over further pages instead.
inline constexpr double reportSmallestText = 20.0;

// The pages of a table. Rows that do not fit continue on the next page under the repeated header
// rows. A table wider than the printable width is shrunk to fit (scale -1), but its text no
// smaller than reportSmallestText; what is still too wide continues on further pages, each with
// the repeated (name) columns first. Pages go across before down: the pages of one band of rows
// come one after the other.
class ReportPagination
{
public:
    explicit ReportPagination(const ReportTable &table);

    // The zoom applied to every length of the table (1 = 100 %).
    double zoom() const { return m_zoom; }
    int pageCount() const { return int(m_rowPages.size() * m_bands.size()); }
    // The body rows (1-based, after the header rows) printed on a page.
    QList<int> bodyRows(int page) const;
    // The columns (1-based, the spacer column first) printed on a page, left to right.
    QList<int> columns(int page) const;
    int columnBands() const { return int(m_bands.size()); }

private:
    double m_zoom = 1.0;
    QList<std::pair<int, int>> m_rowPages; // first body row, row count
    QList<QList<int>> m_bands;
};

// The page layout a device needs for the table: its paper and orientation, no margins (the
// report places everything itself).
QPageLayout reportPageLayout(const ReportTable &table);

// Paints one page; paper is the whole sheet in device coordinates.
void paintReportPage(QPainter &painter, const ReportTable &table, const ReportPagination &pages, int page,
                     const QRectF &paper);
// Told after each page is painted: (pages done, pages to paint). Returning false stops the work
// after that page; the work then fails as cancelled, with reportStoppedText.
using PaintProgress = std::function<bool(int done, int total)>;
inline const QString reportStoppedText = QStringLiteral("已取消.");

// Paints the pages on a device already set to reportPageLayout(): those of `pages` (numbered
// from 1, in page order; the ones past the report left out), or every page when it is empty.
// Fails when painting cannot
// start, with the source's reason when a row of it cannot be read, or with reportStoppedText when
// `progress` stops it: then `abandon` is called before the painting ends (a printer drops the
// job), and no further page is painted.
Status paintReport(const ReportTable &table, QPagedPaintDevice &device,
                   const std::function<void()> &abandon = {}, const PaintProgress &progress = {},
                   const QPageRanges &pages = {});
// Writes the report as a PDF file, replaced only when complete: a failed or stopped write leaves
// what was at the path before.
Status writeReportPdf(const ReportTable &table, const QString &path, const PaintProgress &progress = {});

// Writes a PDF of `pages` A4 portrait sheets at 300 dpi, each painted whole by paintPage(painter,
// page, unit) with unit the device pixels per millimetre (score slips, report cards). The file is
// replaced only when complete; otherwise `failedText` (%1: the reason) says why. `progress` gets
// (pages done, pages) after each page.
Status writeA4Pdf(const QString &path, const QString &title, int pages,
                  const std::function<void(QPainter &, int, double)> &paintPage, const QString &failedText,
                  const std::function<void(int, int)> &progress = {});

} // namespace marqivo
