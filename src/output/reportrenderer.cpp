// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/reportrenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <array>
#include <unordered_map>

namespace marqivo {

namespace {

constexpr double kLineWidth = reportLineWidth;

// Alignment values 1 … 9 read as three rows of three. (a - 1) / 3 gives the vertical position and
// (a - 1) % 3 the horizontal one. Example: 5 is centred both ways, and 7 is bottom-left. Any value
// out of range becomes 4, which is left-aligned and vertically centred.
Qt::Alignment alignmentFlags(int alignment)
{
    if (alignment < 1 || alignment > 9) alignment = 4;
    const int v = (alignment - 1) / 3, h = (alignment - 1) % 3;
    const Qt::Alignment horizontal = h == 0 ? Qt::AlignLeft : h == 1 ? Qt::AlignHCenter : Qt::AlignRight;
    const Qt::Alignment vertical = v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
    return horizontal | vertical;
}

QFont makeFont(const QString &name, int attributes, double pixelHeight)
{
    // An empty name falls back to the report's default font. The size is held at no less than 1
    // pixel.
    QFont font(name.isEmpty() ? ReportTable::defaultFontName : name);
    font.setPixelSize(qMax(1, qRound(pixelHeight)));
    font.setBold(attributes & fontattr::bold);
    font.setItalic(attributes & fontattr::italic);
    font.setUnderline(attributes & fontattr::underline);
    font.setStrikeOut(attributes & fontattr::strikeOut);
    return font;
}

// The paper values match the paper list, where item i has value i + 1. Value 2, and any value not
// listed, gives A4.
QPageSize::PageSizeId pageSizeId(int paper)
{
    switch (paper) {
    case 1:
        return QPageSize::A3;
    case 3:
        return QPageSize::A5;
    case 4:
        return QPageSize::JisB4;
    case 5:
        return QPageSize::JisB5;
    case 6:
        return QPageSize::Quarto;
    case 7:
        return QPageSize::Prc16K;
    case 8:
        return QPageSize::Prc32K;
    default:
        return QPageSize::A4;
    }
}

// Device units per tenth of a millimetre and the page's rows, as one page is painted.
class PagePainter
{
public:
    // `unit` is device units per paper unit, where the paper width comes from the table and the
    // rectangle from the device. A zero paper width gives 1.0.
    PagePainter(QPainter &painter, const ReportTable &table, const QRectF &paper)
        : p(painter), t(table), settings(table.printSettings()), origin(paper.topLeft())
    {
        const QSize size = table.paperSize();
        unit = size.width() > 0 ? paper.width() / size.width() : 1.0;
    }

    // Paints one page: the header rows plus the page's body rows, across the page's band of
    // columns. Texts are painted first, then lines over them, then the box closing and the page
    // number.
    void paint(const ReportPagination &pages, int page)
    {
        QList<int> rows;
        for (int r = 1; r <= t.headerRows(); ++r)
            rows.append(r);
        rows.append(pages.bodyRows(page));
        // Cell sizes are scaled by zoom. Margins use `unit` alone, so they stay the same at any
        // zoom.
        const double k = unit * pages.zoom();

        cols = pages.columns(page);
        xs.clear();
        // xs[i] and xs[i + 1] bound the page's i-th column, and ys does the same for rows. Both
        // hold one more entry than there are columns or rows.
        double x = origin.x() + settings.leftMargin * unit;
        xs.append(x);
        for (int c : cols)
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
        // Only a page whose last body row is not the table's last row gets the closing line.
        if (!body.isEmpty() && body.last() < t.rowCount()) closeBox(body.last(), ys.last());
        paintPageNumber(page + 1);
    }

private:
    void setFont(const ReportCell &cell, double k)
    {
        // A cell whose height is zero or less uses the default font height.
        const int height = cell.fontHeight > 0 ? cell.fontHeight : ReportTable::defaultFontHeight;
        // Cells in a row usually share a font. Repeating the font and its metrics only on a change
        // keeps a large page cheap.
        if (fontSet && cell.fontName == fontName && height == fontHeight &&
            cell.fontAttributes == fontAttributes)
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
        const double printLeft = origin.x() + settings.leftMargin * unit;
        const double printRight = origin.x() + (t.paperSize().width() - settings.rightMargin) * unit;
        const int n = int(cols.size());
        for (int i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            // Texts are 0-based while columns are 1-based, which is why `c - 1` is used below.
            const QStringList texts = t.texts(r); // one read of the row for all its cells
            for (int at = 0; at < n; ++at) {
                const int c = cols[at];
                const QRect merged = t.mergedArea(r, c);
                const bool isMerged = merged.width() > 1 || merged.height() > 1;
                // A merged cell's text lives in its top-left cell; on a page that continues a wide
                // table it is written over the part of the merge the page shows.
                const ReportCell &cell = isMerged ? t.format(merged.top(), merged.left()) : t.format(r, c);
                const QString text = isMerged ? t.text(merged.top(), merged.left()) : texts.value(c - 1);
                if (text.isEmpty()) continue;
                QRectF box(xs[at], ys[i], xs[at + 1] - xs[at], ys[i + 1] - ys[i]);
                if (isMerged) {
                    // A merge's text is painted once: on its top row, at the first page column
                    // inside it. Other cells of the merge skip the text.
                    if (merged.top() != r || (at > 0 && merged.contains(cols[at - 1], r))) continue;
                    int last = at;
                    // Example: a merge over columns 2–4 on a page showing columns 1, 3 and 4. The
                    // text starts at column 3, since column 1 is outside the merge, and its box
                    // stretches to the right edge of column 4.
                    while (last + 1 < n && merged.contains(cols[last + 1], r))
                        ++last;
                    int lastRow = i;
                    while (lastRow + 1 < rows.size() && rows[lastRow + 1] <= merged.bottom())
                        ++lastRow;
                    box = QRectF(QPointF(xs[at], ys[i]), QPointF(xs[last + 1], ys[lastRow + 1]));
                }
                // A zero-width or zero-height box gets no text.
                if (box.width() <= 0 || box.height() <= 0) continue;
                setFont(cell, k);
                paintCellText(cell, text, box, k, printLeft, printRight);
            }
        }
    }

    // The text stays whole inside its cell's lines: where it does not fit it is drawn smaller,
    // never cut, since a cut number reads as another value ("4722.5" as "722."). A cell without
    // lines (the title) may first spread over the printable width.
    void paintCellText(const ReportCell &cell, const QString &text, const QRectF &box, double k,
                       double printLeft, double printRight)
    {
        const Qt::Alignment align = alignmentFlags(cell.alignment);
        // The room is the box shrunk by half the text room on each side and by half a line width
        // at top and bottom, all scaled by k.
        const double side = reportTextRoom / 2 * k;
        QRectF room = box.adjusted(side, reportLineWidth / 2 * k, -side, -reportLineWidth / 2 * k);
        double textWidth = metrics->horizontalAdvance(text);
        // Only a borderless cell may widen its room to the printable width. A bordered cell keeps
        // its own width.
        if (textWidth > room.width() && cell.borders == 0)
            room = QRectF(printLeft, room.top(), printRight - printLeft, room.height());
        const QFontMetricsF *m = &*metrics;
        std::optional<QFontMetricsF> smaller;
        const bool tooWide = textWidth > room.width(), tooHigh = metrics->height() > room.height();
        if ((tooWide || tooHigh) && room.width() > 0 && room.height() > 0) {
            QFont font = p.font();
            double factor = 1.0;
            // Example: text 300 wide in room 240 gives a factor of 0.8, so a 20 px font starts at
            // 16 px. It then drops one pixel at a time until it fits or reaches 1 px.
            if (tooWide) factor = room.width() / textWidth;
            if (tooHigh) factor = qMin(factor, room.height() / metrics->height());
            int pixels = qMax(1, int(font.pixelSize() * factor));
            for (;;) {
                font.setPixelSize(pixels);
                smaller.emplace(font, p.device());
                if (pixels <= 1 ||
                    (smaller->horizontalAdvance(text) <= room.width() && smaller->height() <= room.height()))
                    break;
                --pixels;
            }
            p.setFont(font);
            // The painter's font no longer matches the cache, so the next setFont must not be
            // skipped.
            fontSet = false; // the next cell sets its own font again
            m = &*smaller;
            textWidth = m->horizontalAdvance(text);
        }
        double x = (align & Qt::AlignLeft)    ? room.left()
                   : (align & Qt::AlignRight) ? room.right() - textWidth
                                              : box.center().x() - textWidth / 2;
        x = qMax(room.left(), qMin(x, room.right() - textWidth));
        const double ascent = m->ascent(), descent = m->descent();
        // The baseline is ascent below the top, descent above the bottom, or centred on the box's
        // middle.
        const double y = (align & Qt::AlignTop)      ? room.top() + ascent
                         : (align & Qt::AlignBottom) ? room.bottom() - descent
                                                     : box.center().y() + (ascent - descent) / 2;
        // Placed by hand: a drawText into a rectangle lays the text out a second time.
        p.drawText(QPointF(x, y), text);
    }

    // True only when (r1, c1) lies in a merge larger than one cell that also covers (r2, c2).
    // QRect::contains takes the column as x and the row as y.
    bool sameMerge(int r1, int c1, int r2, int c2) const
    {
        const QRect a = t.mergedArea(r1, c1);
        return (a.width() > 1 || a.height() > 1) && a.contains(c2, r2);
    }

    // A vertical line at boundary j (0 … the page's column count) of the page's columns, beside
    // page row i.
    bool verticalAt(const QList<int> &rows, int i, int j) const
    {
        // Outer edges follow the edge cell's own flag. Inner edges are off inside a merge and
        // otherwise on when either neighbour asks for a line.
        const int r = rows[i], n = int(cols.size());
        if (j == 0) return t.format(r, cols[0]).borders & borderflag::left;
        if (j == n) return t.format(r, cols[n - 1]).borders & borderflag::right;
        const int a = cols[j - 1], b = cols[j];
        if (sameMerge(r, a, r, b)) return false;
        return (t.format(r, a).borders & borderflag::right) || (t.format(r, b).borders & borderflag::left);
    }

    // A horizontal line at row boundary i (0 … n) above page row i, in column c.
    bool horizontalAt(const QList<int> &rows, int i, int c) const
    {
        const int n = int(rows.size());
        if (i == 0) return t.format(rows[0], c).borders & borderflag::top;
        if (i == n) return t.format(rows[n - 1], c).borders & borderflag::bottom;
        // No line is drawn between two rows of one merge, even if the cells' flags ask for one.
        if (sameMerge(rows[i - 1], c, rows[i], c)) return false;
        return (t.format(rows[i - 1], c).borders & borderflag::bottom) ||
               (t.format(rows[i], c).borders & borderflag::top);
    }

    void paintLines(const QList<int> &rows)
    {
        if (rows.isEmpty() || cols.isEmpty()) return;
        QPen pen(Qt::black, kLineWidth * unit);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        const int n = int(rows.size()), C = int(cols.size());
        // Runs of touching segments become one line each.
        for (int j = 0; j <= C; ++j) {
            int start = -1;
            for (int i = 0; i <= n; ++i) {
                const bool on = i < n && verticalAt(rows, i, j);
                if (on && start < 0) start = i;
                if (!on && start >= 0) {
                    p.drawLine(QPointF(xs[j], ys[start]), QPointF(xs[j], ys[i]));
                    start = -1;
                }
            }
        }
        // Horizontal lines are joined the same way: one line per run of columns along each row
        // boundary.
        for (int i = 0; i <= n; ++i) {
            int start = -1;
            for (int at = 0; at <= C; ++at) {
                const bool on = at < C && horizontalAt(rows, i, cols[at]);
                if (on && start < 0) start = at;
                if (!on && start >= 0) {
                    p.drawLine(QPointF(xs[start], ys[i]), QPointF(xs[at], ys[i]));
                    start = -1;
                }
            }
        }
    }

    void closeBox(int row, double y)
    {
        // The line runs from the first page column with a left border to the last with a right
        // border. When no such pair exists, nothing is drawn.
        int first = 0, last = 0; // 1-based positions on the page
        for (int at = 1; at <= int(cols.size()); ++at) {
            const int b = t.format(row, cols[at - 1]).borders;
            if ((b & borderflag::left) && first == 0) first = at;
            if (b & borderflag::right) last = at;
        }
        if (first == 0 || last < first) return;
        QPen pen(Qt::black, kLineWidth * unit);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        p.drawLine(QPointF(xs[first - 1], y), QPointF(xs[last], y));
    }

    void paintPageNumber(int number)
    {
        // Positions 1–3 go above the printable area and 4–6 below it. (position - 1) % 3 picks
        // left, centre or right. Any other value draws no number.
        const int position = settings.pageNumberPosition;
        if (position < 1 || position > 6) return;
        const QSize size = t.paperSize();
        const double left = origin.x() + settings.leftMargin * unit;
        const double right = origin.x() + (size.width() - settings.rightMargin) * unit;
        // Paper units are tenths of a millimetre, so 40 units are 4 mm. The box is 8 mm high,
        // centred 4 mm outside the margin.
        const double height = 40 * unit; // 4.0 mm
        // Centred 4 mm above or below the printable area.
        const double centre = position <= 3
                                  ? origin.y() + (settings.topMargin - 40) * unit
                                  : origin.y() + (size.height() - settings.bottomMargin + 40) * unit;
        const QRectF box(left, centre - height, right - left, 2 * height);
        const int h = (position - 1) % 3;
        const Qt::Alignment align = Qt::AlignVCenter | (h == 0   ? Qt::AlignLeft
                                                        : h == 1 ? Qt::AlignHCenter
                                                                 : Qt::AlignRight);
        p.setFont(makeFont(QStringLiteral("宋体"), 0, height));
        // The page-number font bypasses the cache, so the cache is marked stale.
        fontSet = false;
        p.setPen(QPen(Qt::black));
        p.drawText(box, int(align),
                   QString(pageNumberFormat).replace(QLatin1String("%d"), QString::number(number)));
    }

    QPainter &p;
    const ReportTable &t;
    // The settings are copied once per page painter.
    const PrintSettings settings;
    QPointF origin;
    double unit = 1.0;
    QList<int> cols; // the page's columns
    QList<double> xs, ys;
    bool fontSet = false;
    QString fontName;
    int fontHeight = 0;
    int fontAttributes = 0;
    std::optional<QFontMetricsF> metrics;
};

} // namespace

TextExtent reportTextExtent(const QString &text, const QString &fontName, int fontAttributes, int fontHeight)
{
    // Without a GUI application, or with a height of zero or less, the extent is zero by zero.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || fontHeight <= 0) return {};
    // Measured at a hundred times the size: whole-pixel font sizes and hinting then cost nothing.
    constexpr double scale = 100.0;
    const QFontMetricsF m(makeFont(fontName, fontAttributes, fontHeight * scale));
    return {m.horizontalAdvance(text) / scale, m.height() / scale};
}

namespace {
// A value of -1 marks an ASCII advance that has not been measured yet.
std::array<double, 128> filled(double v)
{
    std::array<double, 128> a;
    a.fill(v);
    return a;
}
} // namespace

// Measurements are cached per font. ASCII advances go in a fixed table, other single characters in
// a hash, and whole texts that need shaping in a second hash.
struct ReportTextMeasure::Fonts
{
    struct Font
    {
        std::optional<QFontMetricsF> metrics;
        std::array<double, 128> ascii = filled(-1.0);
        QHash<char16_t, double> chars;
        QHash<QString, double> shaped; // texts that need shaping, each measured once
    };
    // std::unordered_map keeps element references stable on insert, so `last` stays valid.
    std::unordered_map<QString, Font> byKey; // references stay valid as fonts are added
    Font *last = nullptr;
    QString lastName;
    int lastAttributes = 0;
    int lastHeight = 0;
};

ReportTextMeasure::ReportTextMeasure() : m_fonts(std::make_unique<Fonts>()) {}
ReportTextMeasure::~ReportTextMeasure() = default;

double ReportTextMeasure::width(const QString &text, const QString &fontName, int fontAttributes,
                                int fontHeight)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || fontHeight <= 0) return 0;
    constexpr double scale = 100.0; // as reportTextExtent
    // Cells come column by column in one font: look the font up only when it changes.
    Fonts &fonts = *m_fonts;
    if (!fonts.last || fontName != fonts.lastName || fontAttributes != fonts.lastAttributes ||
        fontHeight != fonts.lastHeight) {
        // QChar(1) separates name, attributes and height in the key, so one font's key cannot run
        // into another's.
        const QString key =
            fontName + QChar(1) + QString::number(fontAttributes) + QChar(1) + QString::number(fontHeight);
        fonts.last = &fonts.byKey[key];
        fonts.lastName = fontName;
        fonts.lastAttributes = fontAttributes;
        fonts.lastHeight = fontHeight;
    }
    Fonts::Font &font = *fonts.last;
    // Metrics are created only on the font's first use, at the same hundredfold size as
    // reportTextExtent.
    if (!font.metrics) font.metrics.emplace(makeFont(fontName, fontAttributes, fontHeight * scale));
    // Digits, Latin letters and Han characters need no shaping: their advances add up (kerning
    // only ever takes a little off, so the sum is never too narrow). Each character is then
    // measured once per font instead of shaping every distinct 学号, 考号 and score.
    double w = 0;
    // Each character's advance is looked up or measured once, then added to the sum. A surrogate,
    // a combining mark or a script other than Common or Han sets w to -1. The whole text is then
    // measured by shaping instead, and that result is cached per text.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 128) {
            if (font.ascii[u] < 0) font.ascii[u] = font.metrics->horizontalAdvance(ch) / scale;
            w += font.ascii[u];
            continue;
        }
        const QChar::Script script = ch.script();
        if (ch.isSurrogate() || ch.isMark() ||
            (script != QChar::Script_Common && script != QChar::Script_Han)) {
            w = -1;
            break;
        }
        auto c = font.chars.constFind(u);
        if (c == font.chars.constEnd()) c = font.chars.insert(u, font.metrics->horizontalAdvance(ch) / scale);
        w += *c;
    }
    if (w >= 0) return w;
    auto it = font.shaped.constFind(text);
    if (it == font.shaped.constEnd())
        it = font.shaped.insert(text, font.metrics->horizontalAdvance(text) / scale);
    return *it;
}

namespace {

// The smallest text height of the table's cells below the title. A column of source rows is
// only read when its height would be smaller than the smallest so far, and only until its first
// text: the body of a large table is not read again to find what its headings already say.
int smallestBodyText(const ReportTable &t)
{
    // `fixed` counts rows not taken from the source. Rows from 4 up to `fixed` are read from their
    // formats. Source rows are read in runs that share a format, up to formatRunEnd.
    int smallest = 0;
    const int fixed = t.rowCount() - t.sourceRowCount();
    for (int r = 4; r <= fixed; ++r)
        for (int c = 1; c <= t.columnCount(); ++c) {
            const ReportCell &cell = t.format(r, c);
            if (cell.text.isEmpty()) continue;
            const int h = cell.fontHeight > 0 ? cell.fontHeight : ReportTable::defaultFontHeight;
            smallest = smallest == 0 ? h : qMin(smallest, h);
        }
    for (int r = qMax(4, fixed + 1); r <= t.rowCount();) {
        const int end = t.formatRunEnd(r);
        for (int c = 1; c <= t.columnCount(); ++c) {
            const ReportCell &cell = t.format(r, c);
            const int h = cell.fontHeight > 0 ? cell.fontHeight : ReportTable::defaultFontHeight;
            // A column is skipped when its run's height is no smaller than the smallest found, so
            // large tables are read only where the answer could change.
            if (smallest != 0 && h >= smallest) continue;
            for (int row = r; row <= end; ++row)
                if (!t.text(row, c).isEmpty()) {
                    smallest = h;
                    break;
                }
        }
        r = end + 1;
    }
    // A table with no text below the title gives the default height.
    return smallest > 0 ? smallest : ReportTable::defaultFontHeight;
}

} // namespace

ReportPagination::ReportPagination(const ReportTable &table)
{
    const PrintSettings s = table.printSettings();
    const int printableWidth = table.printablePageWidth();
    const int width = table.totalWidth();
    // A scale of -1 fits the width but stops at the floor set by reportSmallestText over the
    // smallest body text, which is never above 1. Example: width 4000 against 2770 gives 0.6925.
    // If the floor were 0.75, the zoom would be 0.75 and the table would split into bands. A scale
    // of 0 or another negative value leaves the zoom unchanged.
    if (s.scale == -1) {
        if (width > printableWidth && width > 0) {
            const double smallest = qMin(1.0, reportSmallestText / smallestBodyText(table));
            m_zoom = qMax(smallest, double(qMax(1, printableWidth)) / width);
        }
    } else if (s.scale > 0) {
        m_zoom = s.scale / 100.0;
    }

    // Bands of columns: all of them when they fit, else the repeated columns and as many of the
    // rest as fit, band after band (at least one column each).
    const int C = table.columnCount();
    // The room is measured in unzoomed table units, so column widths can be compared with it
    // directly.
    const double room = qMax(1, printableWidth) / m_zoom;
    // A table that fits, or one with a single column, forms one band of all its columns.
    if (width * m_zoom <= printableWidth + 1e-9 || C <= 1) {
        QList<int> all;
        for (int c = 1; c <= C; ++c)
            all.append(c);
        m_bands.append(all);
    } else {
        // Column 1 and the repeated columns lead every band. If they would take more than half the
        // room, only column 1 is repeated.
        QList<int> lead{1};
        double leadWidth = table.columnWidth(1);
        for (int c = 2; c <= table.repeatedColumns() + 1; ++c) {
            lead.append(c);
            leadWidth += table.columnWidth(c);
        }
        // Names that take more than half the page would leave too little for the rest.
        if (leadWidth > room / 2) {
            lead = {1};
            leadWidth = table.columnWidth(1);
        }
        int next = lead.last() + 1;
        // Example: room 2000, lead 300 and columns of 400 each. A band takes 4 columns (300 + 1600
        // = 1900), because a fifth would reach 2300. Every band takes at least one column, however
        // wide.
        while (next <= C) {
            QList<int> band = lead;
            double used = leadWidth;
            do {
                band.append(next);
                used += table.columnWidth(next);
                ++next;
            } while (next <= C && used + table.columnWidth(next) <= room + 1e-9);
            m_bands.append(band);
        }
        // When the lead already holds every column, the lead alone is the one band.
        if (m_bands.isEmpty()) m_bands.append(lead);
    }

    const int header = table.headerRows();
    double headerHeight = 0;
    for (int r = 1; r <= header; ++r)
        headerHeight += table.rowHeight(r);
    // Header rows repeat on every page, so they come off each page's available height.
    const double available = table.printablePageHeight() / m_zoom - headerHeight;

    int first = header + 1;
    const int last = table.rowCount();
    while (first <= last) {
        int count = 0;
        double used = 0;
        while (first + count <= last) {
            // A positive rowsPerPage also caps each page.
            if (s.rowsPerPage > 0 && count >= s.rowsPerPage) break;
            const int h = table.rowHeight(first + count);
            // Every page carries at least one row, however tall.
            if (count > 0 && used + h > available + 1e-9) break;
            used += h;
            ++count;
        }
        m_rowPages.append({first, count});
        first += count;
    }
    // A table without body rows still gets one page with only its header rows.
    if (m_rowPages.isEmpty()) m_rowPages.append({header + 1, 0});
}

QList<int> ReportPagination::bodyRows(int page) const
{
    QList<int> rows;
    if (page < 0 || page >= pageCount()) return rows;
    // Pages run row block by row block, with every band of a block before the next block. Example:
    // with 2 bands, pages 0 and 1 show block 0, and pages 2 and 3 show block 1.
    const auto [first, count] = m_rowPages[page / m_bands.size()];
    rows.reserve(count);
    for (int r = first; r < first + count; ++r)
        rows.append(r);
    return rows;
}

QList<int> ReportPagination::columns(int page) const
{
    if (page < 0 || page >= pageCount()) return {};
    return m_bands[page % m_bands.size()];
}

QPageLayout reportPageLayout(const ReportTable &table)
{
    const PrintSettings s = table.printSettings();
    // Zero margins: the table's own print settings place everything on the full sheet.
    return QPageLayout(QPageSize(pageSizeId(s.paper)),
                       s.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintReportPage(QPainter &painter, const ReportTable &table, const ReportPagination &pages, int page,
                     const QRectF &paper)
{
    PagePainter(painter, table, paper).paint(pages, page);
}

Status paintReport(const ReportTable &table, QPagedPaintDevice &device, const std::function<void()> &abandon,
                   const PaintProgress &progress, const QPageRanges &chosen)
{
    // A source that has already failed stops the print before any page.
    if (!table.sourceError().isEmpty()) return fail(table.sourceError());
    const ReportPagination pages(table);
    // The pages to paint, from 0.
    QList<std::pair<int, int>> runs;
    int total = 0;
    // No choice means every page. Chosen ranges are 1-based and clipped to the page count.
    // Example: 3–10 of 6 pages becomes pages 2 … 5 from 0. A range entirely past the end is
    // dropped.
    if (chosen.isEmpty())
        runs.append({0, pages.pageCount() - 1});
    else
        for (const QPageRanges::Range &r : chosen.toRangeList())
            if (const int from = qMax(r.from, 1) - 1, to = qMin(r.to, pages.pageCount()) - 1; from <= to)
                runs.append({from, to});
    for (const auto &[from, to] : runs)
        total += to - from + 1;
    if (total == 0) return fail(QStringLiteral("没有要打印的页."));
    QPainter painter;
    if (!painter.begin(&device)) return fail(QStringLiteral("无法开始打印."));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The whole sheet in device units, whatever margins the device keeps.
    const QRectF paper = device.pageLayout().fullRectPixels(device.logicalDpiX());
    const QRectF paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF sheet = paper.translated(-paint.topLeft());
    // `stop` calls `abandon` when it is given, then ends the painter before the reason is
    // returned.
    auto stop = [&](Failure reason) -> Status {
        if (abandon) abandon();
        painter.end();
        return reason;
    };
    int done = 0;
    for (const auto &[from, to] : runs)
        for (int i = from; i <= to; ++i) {
            if (done > 0) device.newPage();
            paintReportPage(painter, table, pages, i, sheet);
            ++done;
            // A row that could not be read would print as an empty row: the print stops there.
            if (!table.sourceError().isEmpty()) return stop(fail(table.sourceError()));
            // A progress callback returning false cancels the print, unless the last page is
            // already done.
            if (progress && !progress(done, total) && done < total)
                return stop(fail(FailureKind::Cancelled, reportStoppedText));
        }
    if (!painter.end()) return fail(QStringLiteral("无法完成打印."));
    return {};
}

Status writeReportPdf(const ReportTable &table, const QString &path, const PaintProgress &progress)
{
    // QSaveFile replaces the target only on commit. A failed or cancelled write leaves any
    // existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    {
        // The writer is scoped so it finishes the PDF before the file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("ZemviaMarqivo"));
        // The PDF title is the text of cell (3, 2), or empty when the table has fewer than 3 rows.
        writer.setTitle(table.rowCount() >= 3 ? table.text(3, 2) : QString());
        writer.setPageLayout(reportPageLayout(table));
        if (const Status painted = paintReport(table, writer, {}, progress); !painted) {
            file.cancelWriting();
            // A source error and a cancellation keep their own reasons. Any other failure becomes
            // a generic message.
            if (table.sourceError().isEmpty() && !painted.failed(FailureKind::Cancelled))
                return fail(QStringLiteral("无法生成PDF文件."));
            return painted;
        }
    }
    if (!file.commit()) return fail(file.errorString());
    return {};
}

Status writeA4Pdf(const QString &path, const QString &title, int pages,
                  const std::function<void(QPainter &, int, double)> &paintPage, const QString &failedText,
                  const std::function<void(int, int)> &progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(failedText.arg(file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("ZemviaMarqivo"));
        writer.setTitle(title);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&writer)) {
            file.cancelWriting();
            return fail(failedText.arg(path));
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // At 300 dpi, one millimetre is 300 / 25.4 ≈ 11.81 device units. This is the `unit` each
        // page callback receives.
        const double unit = writer.resolution() / 25.4;
        for (int page = 0; page < pages; ++page) {
            if (page > 0) writer.newPage();
            paintPage(p, page, unit);
            // Progress is reported after every page, with a 1-based count.
            if (progress) progress(page + 1, pages);
        }
        if (!p.end()) {
            file.cancelWriting();
            return fail(failedText.arg(path));
        }
    }
    if (!file.commit()) return fail(failedText.arg(file.errorString()));
    return {};
}

} // namespace marqivo
