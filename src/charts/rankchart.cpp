// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/rankchart.h"
#include "charts/barchartdata.h"
#include "data/scorelayout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace marqivo {

namespace {

// Used for the chart title only; the axis numbers, caption and exam names use axisTextColour.
const QColor titleColour(0, 128, 0);
const QColor axisTextColour(0, 0, 255);
const QColor gridColour(192, 192, 192);
// Used for the dashed line at rank 1, darker than the dotted lines at the other ticks, so the top
// of the scale stands out.
const QColor firstRankLineColour(96, 96, 96);
const QColor singleLineColour(255, 0, 0);
// The axis caption; its width also counts when place() sizes the column of tick numbers, so the
// caption never runs into the plot.
const QString rankCaption = QStringLiteral("名次");
const QString legendCaption = QStringLiteral("图例");

// Used as the gap at the canvas edges, as the padding inside the legend, and halved above the
// legend caption.
constexpr double margin = 8;
// Length of the line sample in front of each legend entry; the entry's name starts 6 px after it.
constexpr double swatchWidth = 26;

// Pixel sizes: the chart looks the same on the screen, in an image and on paper.
QFont chartFont(int pixels, bool bold = false)
{
    // Starts from the default font, so only the family comes from the platform; size and weight
    // are fixed here.
    QFont f;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
QFont titleFont()
{
    return chartFont(22, true);
}
QFont textFont()
{
    return chartFont(12);
}

// The subjects schools share, each with its own colour; other subjects take what is left.
struct KnownColour
{
    // Stays valid for the program's whole run, because every entry points at a string literal.
    const char16_t *subject;
    int paletteIndex;
};
// paletteIndex indexes rankPalette(), which has 14 colours; entries 0–12 are reserved by name, but
// only while a line of that name is present.
constexpr KnownColour knownColours[] = {
    {u"语文", 0}, {u"数学", 1}, {u"英语", 2}, {u"物理", 3},  {u"化学", 4},  {u"政治", 5},  {u"历史", 6},
    {u"地理", 7}, {u"生物", 8}, {u"体育", 9}, {u"总分", 10}, {u"主总", 11}, {u"班名", 12},
};

// Breaks a text into lines no wider than `width`, character by character (exam names have no
// spaces); at most `maxLines`, the last one shortened with "…" when the text goes on.
QStringList wrapText(const QString &text, const QFontMetricsF &m, double width, int maxLines)
{
    QStringList lines;
    QString line;
    // Works one code point at a time: a high surrogate takes its low half with it, so a character
    // outside the BMP is never split across two lines.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString piece(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) piece += text[++i];
        // A break only happens when the line already holds something, so a single character wider
        // than `width` still gets a line of its own, and the loop always moves on.
        if (!line.isEmpty() && m.horizontalAdvance(line + piece) > width) {
            lines << line;
            line.clear();
        }
        line += piece;
    }
    if (!line.isEmpty()) lines << line;
    // Only line maxLines + 1 is joined onto the last kept line; any later lines are dropped. The
    // appended "…" means the cut is visible even when the joined text would fit. Example: maxLines
    // 2, lines [ab, cd, ef] gives [ab, "cdef…" elided to width].
    if (lines.size() > maxLines) {
        QString last = lines[maxLines - 1] + lines[maxLines];
        lines = lines.mid(0, maxLines);
        lines.last() = m.elidedText(last + QStringLiteral("…"), Qt::ElideRight, width);
    }
    return lines;
}

// What place() works out beyond the RankLayout, so that drawAxes and drawLegend reuse the wrapping
// and legend grid instead of computing them again.
struct Placed
{
    RankLayout layout;
    QList<QStringList> labelLines;
    int legendRows = 0;
    double legendColumnWidth = 0;
};

// Works from top to bottom and left to right: the title, then the plot's top and left edges, then
// the legend (which fixes the plot's right edge), then the wrapped exam names (which fix its
// bottom edge), and finally the ticks for the plot height that results.
Placed place(const RankChartModel &m, const QSize &canvas)
{
    Placed out;
    RankLayout &l = out.layout;
    const double w = canvas.width(), h = canvas.height();
    const QFontMetricsF title(titleFont()), text(textFont());
    const double lineHeight = text.height();
    // The title gets a single line of the title font; paintRankChart elides the text to fit that
    // line.
    l.title = QRectF(margin, margin, std::max(0.0, w - 2 * margin), title.height());

    // Room above the plot for the axis caption, and for the rank written above a point at rank 1.
    const double plotTop = l.title.bottom() + 6 + lineHeight + 8;
    double tickWidth = text.horizontalAdvance(rankCaption);
    // The deepest rank is the widest tick number the axis can show. max(1, …) matches
    // rankAxisTicks, which never lets the depth go below 1.
    tickWidth = std::max(tickWidth, text.horizontalAdvance(integerText(std::max(1, m.depth))));
    const double plotLeft = margin + tickWidth + 8;

    // Without a legend, the plot runs to 14 px short of the right margin.
    double plotRight = w - margin - 14;
    if (m.legend && !m.lines.isEmpty()) {
        double widest = text.horizontalAdvance(legendCaption);
        for (const RankLine &line : m.lines)
            widest = std::max(widest, swatchWidth + 6 + text.horizontalAdvance(line.name));
        // A low canvas gets the legend in more than one column.
        const double row = lineHeight + 4;
        // Counts the rows that fit between the plot top and the bottom margin, minus one for the
        // caption row, with at least one. Example: h 400, plotTop 70, row 19 gives 314 / 19 = 16,
        // so 15 rows per column.
        const int rowsPerColumn = std::max(1, int((h - margin - plotTop - margin) / row) - 1);
        out.legendRows = rowsPerColumn;
        // Rounds up, so 16 lines at 15 rows per column give 2 columns. A low canvas therefore
        // widens the legend and narrows the plot.
        const int columns = int((m.lines.size() + rowsPerColumn - 1) / rowsPerColumn);
        const int rows = int(std::min<qsizetype>(m.lines.size(), rowsPerColumn));
        out.legendColumnWidth = widest + margin;
        const double legendWidth = columns * out.legendColumnWidth + margin;
        // Has one more row than the entries, for the caption, plus the margin at the foot.
        const double legendHeight = (rows + 1) * row + margin;
        l.legend = QRectF(w - margin - legendWidth, plotTop, legendWidth, legendHeight);
        plotRight = l.legend.left() - 14;
    }
    // Keeps the plot at least 10 px wide on a narrow canvas, even if it then runs under the
    // legend.
    plotRight = std::max(plotRight, plotLeft + 10);

    // The exam names share the width under the plot, one column each, wrapped inside it.
    const qsizetype count = m.labels.size();
    // Each exam gets an equal column of width dx. The points and the vertical grid lines sit at
    // the centres of these columns.
    const double dx = count > 0 ? (plotRight - plotLeft) / double(count) : 0;
    // The names may take at most 30% of the canvas height, and always at least one line.
    const int maxLines = std::max(1, int(h * 0.3 / lineHeight));
    int lines = 1;
    for (const QString &label : m.labels) {
        // Wraps to the column width less a 2 px inset on each side, and never to less than 12 px.
        out.labelLines << wrapText(label, text, std::max(dx - 4, 12.0), maxLines);
        lines = std::max(lines, int(out.labelLines.last().size()));
    }
    // Every label box gets the height of the longest wrapped name, so all names start on the same
    // baseline.
    const double labelsHeight = lines * lineHeight;
    // The plot keeps at least 10 px of height even when the names would take more room than the
    // canvas has.
    const double plotBottom = std::max(plotTop + 10, h - margin - labelsHeight - 6);
    l.plot = QRectF(QPointF(plotLeft, plotTop), QPointF(plotRight, plotBottom));
    for (qsizetype k = 0; k < count; ++k)
        l.labelBoxes << QRectF(plotLeft + k * dx + 2, plotBottom + 6, std::max(dx - 4, 12.0), labelsHeight);
    // Ticks are spaced for the plot's height in whole pixels.
    l.ticks = rankAxisTicks(m.depth, int(l.plot.height()));
    return out;
}

// Maps rank 1 to the plot top and `depth` to its bottom, in a straight line. Example: depth 80 and
// height 316 put rank 40 at top + 39/79·316 ≈ top + 156. A depth of 1 puts every rank at the top,
// which avoids dividing by zero.
double rankY(const RankLayout &l, int depth, int rank)
{
    if (depth <= 1) return l.plot.top();
    return l.plot.top() + double(rank - 1) / double(depth - 1) * l.plot.height();
}

// k counts from 1. Because the box is inset by the same amount on both sides, its centre is the
// centre of the exam's column. Callers must keep k between 1 and the number of label boxes.
double labelX(const RankLayout &l, int k)
{
    const QRectF &box = l.labelBoxes[k - 1];
    return box.center().x();
}

// Draws the tick lines with their numbers right-aligned 6 px left of the plot, the caption above
// them, a dotted vertical line and the wrapped name for each exam, and last the two black axes, so
// the axes lie over the grid.
void drawAxes(QPainter &p, const RankChartModel &m, const Placed &placed)
{
    const RankLayout &l = placed.layout;
    const QFontMetricsF text(textFont());
    p.setFont(textFont());
    const QPen gridPen(gridColour, 0, Qt::DotLine);
    const QPen firstPen(firstRankLineColour, 0, Qt::DashLine);
    for (int tick : l.ticks) {
        const double y = rankY(l, m.depth, tick);
        p.setPen(tick == 1 ? firstPen : gridPen);
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        p.setPen(axisTextColour);
        const QString s = integerText(tick);
        // The vertical offset (ascent − descent) / 2 centres the digits on the tick line.
        p.drawText(
            QPointF(l.plot.left() - 6 - text.horizontalAdvance(s), y + (text.ascent() - text.descent()) / 2),
            s);
    }
    p.setPen(axisTextColour);
    p.drawText(QPointF(margin, l.plot.top() - 8 - text.descent()), rankCaption);
    for (int k = 1; k <= int(m.labels.size()); ++k) {
        const double x = labelX(l, k);
        p.setPen(gridPen);
        p.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        p.setPen(axisTextColour);
        const QRectF box = l.labelBoxes[k - 1];
        // value() gives an empty list rather than an out-of-range read when no wrapped lines exist
        // for a label.
        const QStringList lines = placed.labelLines.value(k - 1);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QRectF(box.left(), box.top() + i * text.height(), box.width(), text.height()),
                       Qt::AlignHCenter | Qt::AlignTop, lines[i]);
    }
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // The vertical axis reaches 4 px above the plot top, so the rank-1 line meets it inside the
    // axis.
    p.drawLine(QPointF(l.plot.left(), l.plot.top() - 4), QPointF(l.plot.left(), l.plot.bottom()));
    p.drawLine(QPointF(l.plot.left(), l.plot.bottom()), QPointF(l.plot.right(), l.plot.bottom()));
}

// Builds a path through the exam columns that have ranks, then draws the path, a dot on each point
// over it, and the rank number 5 px right of and above each dot. Stops at the shorter of the ranks
// list and the labels list.
void drawLine(QPainter &p, const RankChartModel &m, const RankLayout &l, const RankLine &line,
              bool colouredLabels)
{
    const QFontMetricsF text(textFont());
    QList<std::pair<QPointF, int>> points;
    QPainterPath path;
    bool drawing = false;
    for (int k = 1; k <= int(line.ranks.size()) && k <= int(m.labels.size()); ++k) {
        const int rank = line.ranks[k - 1];
        // With ranks [3, 0, 5], exams 1 and 3 each start a new subpath with moveTo, so no segment
        // bridges the missing exam, yet both still get dots and numbers.
        if (rank <= 0) { // no rank in that exam: the line breaks there
            drawing = false;
            continue;
        }
        const QPointF pt(labelX(l, k), rankY(l, m.depth, rank));
        if (drawing)
            path.lineTo(pt);
        else
            path.moveTo(pt);
        drawing = true;
        points.append({pt, rank});
    }
    p.setPen(QPen(line.colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(line.colour);
    for (const auto &[pt, rank] : points)
        p.drawEllipse(pt, 3.5, 3.5);
    p.setBrush(Qt::NoBrush);
    p.setFont(textFont());
    // In the combined view the numbers take the line's colour, so crossing lines can be told
    // apart; the single line's numbers are black.
    p.setPen(colouredLabels ? line.colour : QColor(Qt::black));
    for (const auto &[pt, rank] : points)
        p.drawText(QPointF(pt.x() + 5, pt.y() - 5 - text.descent()), integerText(rank));
}

// Places entry i in column i / rowsPerColumn and row i % rowsPerColumn + 1; row 0 is the caption.
// It uses the same legendRows and column width as place(), so the entries fill the box that
// place() sized. Example: 15 rows per column puts entry 16 in column 1, row 2.
void drawLegend(QPainter &p, const RankChartModel &m, const Placed &placed)
{
    const RankLayout &l = placed.layout;
    const QFontMetricsF text(textFont());
    const double row = text.height() + 4;
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(Qt::white);
    p.drawRect(l.legend);
    p.setFont(textFont());
    p.setPen(Qt::black);
    const double top = l.legend.top() + margin / 2;
    p.drawText(QPointF(l.legend.left() + margin, top + text.ascent()), legendCaption);
    for (int i = 0; i < int(m.lines.size()); ++i) {
        const RankLine &line = m.lines[i];
        const int rowsPerColumn = std::max(1, placed.legendRows);
        const double y = top + (i % rowsPerColumn + 1) * row;
        const double mid = y + text.height() / 2;
        const double x = l.legend.left() + margin + (i / rowsPerColumn) * placed.legendColumnWidth;
        p.setPen(QPen(line.colour, 2));
        p.drawLine(QPointF(x, mid), QPointF(x + swatchWidth, mid));
        p.setPen(Qt::NoPen);
        p.setBrush(line.colour);
        p.drawEllipse(QPointF(x + swatchWidth / 2, mid), 3.5, 3.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(line.colour);
        p.drawText(QPointF(x + swatchWidth + 6, y + text.ascent()), line.name);
    }
}

} // namespace

const QList<QColor> &rankPalette()
{
    // Built on the first call and shared after that. The 14 entries set how many lines can have
    // different colours.
    static const QList<QColor> colours = {
        QColor(31, 119, 180),  QColor(214, 39, 40),   QColor(44, 160, 44),   QColor(255, 127, 14),
        QColor(148, 103, 189), QColor(140, 86, 75),   QColor(227, 119, 194), QColor(0, 128, 128),
        QColor(188, 189, 34),  QColor(23, 190, 207),  QColor(0, 0, 128),     QColor(128, 0, 0),
        QColor(0, 0, 0),       QColor(127, 127, 127),
    };
    return colours;
}

// Runs in two passes. The first gives each name found in knownColours its reserved colour, if no
// earlier name has taken it; a repeated name falls through to the second pass. The second gives
// each remaining name the lowest free palette index, in name order. Example: [语文, 音乐, 数学] gives 0,
// 2, 1, because 英语's index 2 is free when 英语 is absent.
QList<QColor> rankColours(const QStringList &names)
{
    const QList<QColor> &palette = rankPalette();
    QList<int> chosen(names.size(), -1);
    QList<bool> used(palette.size(), false);
    for (qsizetype i = 0; i < names.size(); ++i)
        for (const KnownColour &k : knownColours)
            if (names[i] == QString::fromUtf16(k.subject) && !used[k.paletteIndex]) {
                chosen[i] = k.paletteIndex;
                used[k.paletteIndex] = true;
            }
    QList<QColor> out;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (chosen[i] < 0) {
            const qsizetype free = used.indexOf(false);
            // Past fourteen lines the colours come round again.
            chosen[i] = free >= 0 ? int(free) : int(i % palette.size());
            if (free >= 0) used[free] = true;
        }
        out << palette[chosen[i]];
    }
    return out;
}

QList<int> rankAxisTicks(int depth, int plotHeight)
{
    depth = std::max(1, depth);
    // The number of labels that fit, one per 24 px of plot height, with at least 2.
    const int room = std::max(2, plotHeight / 24); // a rank written every 24 pixels at most
    int step = 1;
    // Tries steps 1, 2, 5, 10, 20, 50 … and takes the first one whose count of steps down to the
    // depth fits the room. Example: depth 80 and height 316 give room 13; 1, 2 and 5 need 80, 40
    // and 16 labels, so the step is 10.
    for (int base = 1;; base *= 10) {
        bool found = false;
        for (int f : {1, 2, 5}) {
            step = base * f;
            if ((depth + step - 1) / step <= room) {
                found = true;
                break;
            }
        }
        if (found || base > 100000000) break;
    }
    QList<int> ticks{1};
    for (int t = step; t <= depth; t += step)
        if (t > 1) ticks << t;
    // Adds the depth only when it lies at least half a step below the last tick, so two labels
    // never crowd. With step 10, depth 83 ends the ticks at 80, while depth 86 adds 86.
    if (ticks.last() != depth && depth - ticks.last() >= (step + 1) / 2) ticks << depth;
    return ticks;
}

QString rankColumnFor(const QString &subject, const QStringList &subjectList)
{
    // 班名 is already a rank column, so it is returned as it stands, even if it is not in
    // subjectList.
    if (subject == layout::classRankColumn) return subject;
    if (subjectList.contains(subject)) return layout::rankColumnName(subject);
    return QString();
}

QStringList rankChartColumns(const QString &subject, const QStringList &subjectList)
{
    // The order here matters: rankChartModel pairs series k with names[k], which is subjectList
    // followed by the class rank column.
    if (subject == charttexts::combinedItem) {
        QStringList columns;
        for (const QString &s : subjectList)
            columns << layout::rankColumnName(s);
        return columns << layout::classRankColumn;
    }
    const QString column = rankColumnFor(subject, subjectList);
    return column.isEmpty() ? QStringList() : QStringList{column};
}

RankChartModel rankChartModel(const QString &title, const QString &subject, const QStringList &subjectList,
                              int depth, const QList<StudentRankRow> &rows)
{
    RankChartModel m;
    m.title = title;
    // The class rank alone starts from a depth of 80; other subjects start from the caller's
    // depth. Both are at least 1.
    m.depth = std::max(1, subject == layout::classRankColumn ? 80 : depth);
    const QStringList columns = rankChartColumns(subject, subjectList);
    // Without columns, no labels are added, so axes() is false and paintRankChart draws only the
    // title and the hint.
    if (columns.isEmpty()) return m; // nothing to plot beyond the title
    QList<QList<int>> series(columns.size());
    for (const StudentRankRow &r : rows) {
        m.labels << r.exam;
        for (qsizetype k = 0; k < columns.size(); ++k) {
            // Value k of a row belongs to column k. A value below 0 becomes 0, which drawLine
            // treats as no rank and breaks the line there.
            const int rank = std::max(0, int(textToNumber(r.values.value(k).toString())));
            series[k] << rank;
            // The axis is extended to the deepest rank that occurs, so every point falls inside
            // the plot.
            m.depth = std::max(m.depth, rank);
        }
    }
    if (subject != charttexts::combinedItem) {
        // The single view has one line, in red, named after the chosen item.
        m.lines << RankLine{subject, series.value(0), singleLineColour};
        return m;
    }
    // The grade's subjects in its order, then the class rank; only lines the grade has.
    m.legend = true;
    QStringList names = subjectList;
    names << layout::classRankColumn;
    // Colours are chosen from the whole list of names, so a subject keeps its reserved colour
    // wherever it sits in the grade's order.
    const QList<QColor> colours = rankColours(names);
    for (qsizetype k = 0; k < names.size(); ++k)
        m.lines << RankLine{names[k], series.value(k), colours[k]};
    return m;
}

RankLayout rankLayout(const RankChartModel &model, const QSize &canvas)
{
    return place(model, canvas).layout;
}

// Computes the whole layout again on every call. For a k outside 1..number of exams it returns the
// null point (0, 0).
QPointF rankPoint(const RankChartModel &m, const QSize &canvas, int k, int rank)
{
    const RankLayout l = rankLayout(m, canvas);
    if (k < 1 || k > l.labelBoxes.size()) return {};
    return {labelX(l, k), rankY(l, m.depth, rank)};
}

void paintRankChart(QPainter &p, const RankChartModel &m, const QSize &canvas)
{
    // Paired with restore() at the end, so the caller's pen, brush, font and render hints come
    // back unchanged.
    p.save();
    p.fillRect(QRect(QPoint(0, 0), canvas), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Uses one layout for the whole paint, so the axes, lines and legend agree with each other and
    // with rankLayout() for the same canvas.
    const Placed placed = place(m, canvas);
    const RankLayout &l = placed.layout;
    p.setFont(titleFont());
    p.setPen(titleColour);
    const QFontMetricsF title(titleFont());
    p.drawText(l.title, Qt::AlignHCenter | Qt::AlignTop,
               title.elidedText(m.title, Qt::ElideRight, l.title.width()));
    if (m.axes()) {
        drawAxes(p, m, placed);
        // Lines are drawn in model order, so later lines cover earlier ones where they cross. The
        // legend comes last and covers whatever lies under it.
        for (const RankLine &line : m.lines)
            drawLine(p, m, l, line, m.legend);
        if (m.legend) drawLegend(p, m, placed);
    } else if (!m.hint.isEmpty()) {
        // The hint uses the default font and is centred, word-wrapped, in the area below the
        // title.
        p.setFont(QFont());
        p.setPen(Qt::darkGray);
        const QRect below(0, int(l.title.bottom()), canvas.width(), canvas.height() - int(l.title.bottom()));
        p.drawText(below, Qt::AlignCenter | Qt::TextWordWrap, m.hint);
    }
    p.restore();
}

} // namespace marqivo
