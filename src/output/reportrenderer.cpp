// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/reportrenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace marqivo {

namespace {

constexpr double kLineWidth = 2.0; // tenths of a millimetre
constexpr double kPadding = 5.0;   // space beside left- or right-aligned text

Qt::Alignment alignmentFlags(int alignment)
{
    if (alignment < 1 || alignment > 9)
        alignment = 4;
    const int v = (alignment - 1) / 3, h = (alignment - 1) % 3;
    const Qt::Alignment horizontal = h == 0 ? Qt::AlignLeft : h == 1 ? Qt::AlignHCenter : Qt::AlignRight;
    const Qt::Alignment vertical = v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    return horizontal | vertical;
}

QFont makeFont(const QString &name, int attributes, double pixelHeight)
{
    QFont font(name.isEmpty() ? ReportTable::defaultFontName : name);
    font.setPixelSize(qMax(1, qRound(pixelHeight)));
    font.setBold(attributes & fontattr::bold);
    font.setItalic(attributes & fontattr::italic);
    font.setUnderline(attributes & fontattr::underline);
    font.setStrikeOut(attributes & fontattr::strikeOut);
    return font;
}

QPageSize::PageSizeId pageSizeId(int paper)
{
    switch (paper) {
    case 1: return QPageSize::A3;
    case 3: return QPageSize::A5;
    case 4: return QPageSize::JisB4;
    case 5: return QPageSize::JisB5;
    case 6: return QPageSize::Quarto;
    case 7: return QPageSize::Prc16K;
    case 8: return QPageSize::Prc32K;
    default: return QPageSize::A4;
    }
}

// Device units per tenth of a millimetre and the page's rows, as one page is painted.
class PagePainter
{
public:
    PagePainter(QPainter &painter, const ReportTable &table, const QRectF &paper)
        : p(painter), t(table), settings(table.printSettings()), origin(paper.topLeft())
    {
        const QSize size = table.paperSize();
        unit = size.width() > 0 ? paper.width() / size.width() : 1.0;
    }

    void paint(const ReportPagination &pages, int page)
    {
        QList<int> rows;
        for (int r = 1; r <= t.headerRows(); ++r)
            rows.append(r);
        rows.append(pages.bodyRows(page));
        const double k = unit * pages.zoom();

        xs.clear();
        double x = origin.x() + settings.leftMargin * unit;
        xs.append(x);
        for (int c = 1; c <= t.columnCount(); ++c)
            xs.append(x += t.columnWidth(c) * k);
        ys.clear();
        double y = origin.y() + settings.topMargin * unit;
        ys.append(y);
        for (int i = 0; i < rows.size(); ++i) {
            ys.append(y += t.rowHeight(rows[i]) * k);
        }
        paintTexts(rows, k);
        paintLines(rows);
        // A boxed table that goes on over the page break is closed at the page's foot.
        const QList<int> body = pages.bodyRows(page);
        if (!body.isEmpty() && body.last() < t.rowCount())
            closeBox(body.last(), ys.last());
        paintPageNumber(page + 1);
    }

private:
    void setFont(const ReportCell &cell, double k)
    {
        const int height = cell.fontHeight > 0 ? cell.fontHeight : ReportTable::defaultFontHeight;
        if (fontSet && cell.fontName == fontName && height == fontHeight && cell.fontAttributes == fontAttributes)
            return;
        fontSet = true;
        fontName = cell.fontName;
        fontHeight = height;
        fontAttributes = cell.fontAttributes;
        p.setFont(makeFont(fontName, fontAttributes, height * k));
        metrics.emplace(p.font(), p.device());
    }

    void paintTexts(const QList<int> &rows, double k)
    {
        p.setPen(QPen(Qt::black));
        for (int i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            for (int c = 1; c <= t.columnCount(); ++c) {
                const ReportCell &cell = t.cell(r, c);
                if (cell.text.isEmpty())
                    continue;
                QRectF box(xs[c - 1], ys[i], xs[c] - xs[c - 1], ys[i + 1] - ys[i]);
                const QRect merged = t.mergedArea(r, c);
                if (merged.width() > 1 || merged.height() > 1) {
                    if (merged.left() != c || merged.top() != r)
                        continue;
                    const int lastColumn = qMin(merged.right(), t.columnCount());
                    int lastRow = i;
                    while (lastRow + 1 < rows.size() && rows[lastRow + 1] <= merged.bottom())
                        ++lastRow;
                    box = QRectF(QPointF(xs[c - 1], ys[i]), QPointF(xs[lastColumn], ys[lastRow + 1]));
                }
                if (box.width() <= 0 || box.height() <= 0)
                    continue;
                setFont(cell, k);
                const Qt::Alignment align = alignmentFlags(cell.alignment);
                QRectF textBox = box;
                if (align & (Qt::AlignLeft | Qt::AlignRight))
                    textBox.adjust(kPadding * k, 0, -kPadding * k, 0);
                const double textWidth = metrics->horizontalAdvance(cell.text);
                const bool overflows = textWidth > textBox.width() || metrics->height() > textBox.height();
                QRectF clip = box;
                double x = (align & Qt::AlignLeft)    ? textBox.left()
                           : (align & Qt::AlignRight) ? textBox.right() - textWidth
                                                      : textBox.center().x() - textWidth / 2;
                if (overflows && textWidth > textBox.width() && cell.borders == 0) {
                    // A cell without lines (the title) may spread over the printable width
                    // rather than lose its ends.
                    const double left = origin.x() + settings.leftMargin * unit;
                    const double right = origin.x() + (t.paperSize().width() - settings.rightMargin) * unit;
                    x = qMax(left, qMin(x, right - textWidth));
                    clip = QRectF(left, box.top(), right - left, box.height());
                }
                const double ascent = metrics->ascent(), descent = metrics->descent();
                const double y = (align & Qt::AlignTop)      ? textBox.top() + ascent
                                 : (align & Qt::AlignBottom) ? textBox.bottom() - descent
                                                             : textBox.center().y() + (ascent - descent) / 2;
                if (overflows) {
                    p.save();
                    p.setClipRect(clip);
                }
                // Placed by hand: a drawText into a rectangle lays the text out a second time.
                p.drawText(QPointF(x, y), cell.text);
                if (overflows)
                    p.restore();
            }
        }
    }

    bool sameMerge(int r1, int c1, int r2, int c2) const
    {
        const QRect a = t.mergedArea(r1, c1);
        return (a.width() > 1 || a.height() > 1) && a.contains(c2, r2);
    }

    // A vertical line at column boundary j (0 … C) beside page row i.
    bool verticalAt(const QList<int> &rows, int i, int j) const
    {
        const int r = rows[i], C = t.columnCount();
        if (j == 0)
            return t.cell(r, 1).borders & borderflag::left;
        if (j == C)
            return t.cell(r, C).borders & borderflag::right;
        if (sameMerge(r, j, r, j + 1))
            return false;
        return (t.cell(r, j).borders & borderflag::right) || (t.cell(r, j + 1).borders & borderflag::left);
    }

    // A horizontal line at row boundary i (0 … n) above page row i, in column c.
    bool horizontalAt(const QList<int> &rows, int i, int c) const
    {
        const int n = int(rows.size());
        if (i == 0)
            return t.cell(rows[0], c).borders & borderflag::top;
        if (i == n)
            return t.cell(rows[n - 1], c).borders & borderflag::bottom;
        if (sameMerge(rows[i - 1], c, rows[i], c))
            return false;
        return (t.cell(rows[i - 1], c).borders & borderflag::bottom) || (t.cell(rows[i], c).borders & borderflag::top);
    }

    void paintLines(const QList<int> &rows)
    {
        if (rows.isEmpty() || t.columnCount() == 0)
            return;
        QPen pen(Qt::black, kLineWidth * unit);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        const int n = int(rows.size()), C = t.columnCount();
        // Runs of touching segments become one line each.
        for (int j = 0; j <= C; ++j) {
            int start = -1;
            for (int i = 0; i <= n; ++i) {
                const bool on = i < n && verticalAt(rows, i, j);
                if (on && start < 0)
                    start = i;
                if (!on && start >= 0) {
                    p.drawLine(QPointF(xs[j], ys[start]), QPointF(xs[j], ys[i]));
                    start = -1;
                }
            }
        }
        for (int i = 0; i <= n; ++i) {
            int start = -1;
            for (int c = 1; c <= C + 1; ++c) {
                const bool on = c <= C && horizontalAt(rows, i, c);
                if (on && start < 0)
                    start = c;
                if (!on && start >= 0) {
                    p.drawLine(QPointF(xs[start - 1], ys[i]), QPointF(xs[c - 1], ys[i]));
                    start = -1;
                }
            }
        }
    }

    void closeBox(int row, double y)
    {
        int first = 0, last = 0;
        for (int c = 1; c <= t.columnCount(); ++c) {
            const int b = t.cell(row, c).borders;
            if ((b & borderflag::left) && first == 0)
                first = c;
            if (b & borderflag::right)
                last = c;
        }
        if (first == 0 || last < first)
            return;
        QPen pen(Qt::black, kLineWidth * unit);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.drawLine(QPointF(xs[first - 1], y), QPointF(xs[last], y));
    }

    void paintPageNumber(int number)
    {
        const int position = settings.pageNumberPosition;
        if (position < 1 || position > 6)
            return;
        const QSize size = t.paperSize();
        const double left = origin.x() + settings.leftMargin * unit;
        const double right = origin.x() + (size.width() - settings.rightMargin) * unit;
        const double height = 40 * unit; // 4.0 mm
        // Centred 4 mm above or below the printable area.
        const double centre = position <= 3 ? origin.y() + (settings.topMargin - 40) * unit
                                            : origin.y() + (size.height() - settings.bottomMargin + 40) * unit;
        const QRectF box(left, centre - height, right - left, 2 * height);
        const int h = (position - 1) % 3;
        const Qt::Alignment align =
            Qt::AlignVCenter | (h == 0 ? Qt::AlignLeft : h == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        p.setFont(makeFont(QStringLiteral("宋体"), 0, height));
        fontSet = false;
        p.setPen(QPen(Qt::black));
        p.drawText(box, int(align), QString(pageNumberFormat).replace(QLatin1String("%d"), QString::number(number)));
    }

    QPainter &p;
    const ReportTable &t;
    const PrintSettings settings;
    QPointF origin;
    double unit = 1.0;
    QList<double> xs, ys;
    bool fontSet = false;
    QString fontName;
    int fontHeight = 0;
    int fontAttributes = 0;
    std::optional<QFontMetricsF> metrics;
};

} // namespace

ReportPagination::ReportPagination(const ReportTable &table)
{
    const PrintSettings s = table.printSettings();
    const int printableWidth = table.printablePageWidth();
    const int width = table.totalWidth();
    if (s.scale == -1) {
        if (width > printableWidth && width > 0)
            m_zoom = qMax(0.01, double(qMax(1, printableWidth)) / width);
    } else if (s.scale > 0) {
        m_zoom = s.scale / 100.0;
    }
    const int header = table.headerRows();
    double headerHeight = 0;
    for (int r = 1; r <= header; ++r)
        headerHeight += table.rowHeight(r);
    const double available = table.printablePageHeight() / m_zoom - headerHeight;

    int first = header + 1;
    const int last = table.rowCount();
    while (first <= last) {
        int count = 0;
        double used = 0;
        while (first + count <= last) {
            if (s.rowsPerPage > 0 && count >= s.rowsPerPage)
                break;
            const int h = table.rowHeight(first + count);
            // Every page carries at least one row, however tall.
            if (count > 0 && used + h > available + 1e-9)
                break;
            used += h;
            ++count;
        }
        m_pages.append({first, count});
        first += count;
    }
    if (m_pages.isEmpty())
        m_pages.append({header + 1, 0});
}

QList<int> ReportPagination::bodyRows(int page) const
{
    QList<int> rows;
    if (page < 0 || page >= m_pages.size())
        return rows;
    const auto [first, count] = m_pages[page];
    rows.reserve(count);
    for (int r = first; r < first + count; ++r)
        rows.append(r);
    return rows;
}

QPageLayout reportPageLayout(const ReportTable &table)
{
    const PrintSettings s = table.printSettings();
    return QPageLayout(QPageSize(pageSizeId(s.paper)),
                       s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void paintReportPage(QPainter &painter, const ReportTable &table, const ReportPagination &pages, int page,
                     const QRectF &paper)
{
    PagePainter(painter, table, paper).paint(pages, page);
}

bool paintReport(const ReportTable &table, QPagedPaintDevice &device)
{
    const ReportPagination pages(table);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The whole sheet in device units, whatever margins the device keeps.
    const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF sheet = paper.translated(-paint.topLeft());
    for (int i = 0; i < pages.pageCount(); ++i) {
        if (i > 0)
            device.newPage();
        paintReportPage(painter, table, pages, i, sheet);
    }
    return painter.end();
}

bool writeReportPdf(const ReportTable &table, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("ZemviaMarqivo"));
        writer.setTitle(table.rowCount() >= 3 ? table.text(3, 2) : QString());
        writer.setPageLayout(reportPageLayout(table));
        if (!paintReport(table, writer)) {
            if (error)
                *error = QStringLiteral("无法生成PDF文件.");
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace marqivo
