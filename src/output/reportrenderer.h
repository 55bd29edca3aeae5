// SPDX-License-Identifier: GPL-3.0-or-later
// Laying a ReportTable out on pages and painting them with QPainter on any paint device: a
// printer, a PDF file or an image. The header rows repeat at the top of every page; the page
// number "第 %d 页" goes where the settings put it.
#pragma once

#include "output/reporttable.h"

#include <QPageLayout>
#include <QRectF>

class QPainter;
class QPagedPaintDevice;

namespace marqivo {

inline const QString pageNumberFormat = QStringLiteral("第 %d 页");

class ReportPagination
{
public:
    explicit ReportPagination(const ReportTable &table);

    // The zoom applied to every length of the table (1 = 100 %).
    double zoom() const { return m_zoom; }
    int pageCount() const { return int(m_pages.size()); }
    // The body rows (1-based, after the header rows) printed on a page.
    QList<int> bodyRows(int page) const;

private:
    double m_zoom = 1.0;
    QList<std::pair<int, int>> m_pages; // first body row, row count
};

// The page layout a device needs for the table: its paper and orientation, no margins (the
// report places everything itself).
QPageLayout reportPageLayout(const ReportTable &table);

// Paints one page; paper is the whole sheet in device coordinates.
void paintReportPage(QPainter &painter, const ReportTable &table, const ReportPagination &pages, int page,
                     const QRectF &paper);
// Paints every page on a device already set to reportPageLayout(); false when painting cannot start.
bool paintReport(const ReportTable &table, QPagedPaintDevice &device);
// Writes the report as a PDF file (replaced only when complete); the reason in *error otherwise.
bool writeReportPdf(const ReportTable &table, const QString &path, QString *error = nullptr);

} // namespace marqivo
