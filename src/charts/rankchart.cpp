// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/rankchart.h"
#include "charts/barchartdata.h"
#include "data/scorelayout.h"

#include <QFont>
#include <QPainter>
#include <cmath>

namespace marqivo {

namespace {

const QColor titleColour(0, 128, 0);
const QColor axisTextColour(0, 0, 255);
const QColor gridColour(192, 192, 192);
const QColor zeroLineColour(96, 96, 96);
const QColor singleLineColour(255, 0, 0);

// Canvas texts are placed by their top-left corner.
void writeText(QPainter &p, double x, double y, const QString &text)
{
    p.drawText(QRectF(std::trunc(x), std::trunc(y), 4000, 400),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void setFontSize(QPainter &p, int points)
{
    QFont f = p.font();
    f.setPointSize(points);
    p.setFont(f);
}

struct Geometry
{
    RankTicks ticks;
    int x0 = 0;
    int dx = 0;
    int dy = 0;
    double step = 0;
};

Geometry geometryOf(const RankChartModel &m, const QSize &canvas)
{
    Geometry g;
    g.ticks = rankTicks(m.maximum, m.minimum);
    g.x0 = rankAxisLeft(g.ticks);
    const int count = g.ticks.count > 0 ? g.ticks.count : 1;
    g.dy = (canvas.height() - 40) / count;
    const qsizetype labels = m.labels.size();
    g.dx = labels > 0 ? (canvas.width() - g.x0 - 30) / int(labels) : 0;
    g.step = g.ticks.count > 0 ? g.ticks.step : 1000;
    if (g.step == 0) g.step = 1000;
    return g;
}

void drawAxes(QPainter &p, const RankChartModel &m, const QSize &canvas)
{
    if (m.labels.isEmpty()) return;
    const int w = canvas.width();
    const int h = canvas.height();
    const Geometry g = geometryOf(m, canvas);
    setFontSize(p, 9);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.drawLine(g.x0, 10, g.x0, h - 30);
    p.drawLine(g.x0, h - 30, w - 10, h - 30);

    const QPen gridPen(gridColour, 0, Qt::DotLine);
    const QPen zeroPen(zeroLineColour, 0, Qt::DashLine);
    auto text = [&](double x, double y, const QString &s) {
        p.setPen(axisTextColour);
        writeText(p, x, y, s);
    };
    text(10, h - 38, numberText(m.minimum));
    for (int j = 1; j <= g.ticks.count; ++j) {
        const double value = m.minimum + double(g.ticks.step) * j;
        text(10, h - (j * g.dy + 38), numberText(value));
        p.setPen(realEqual(value, 0) ? zeroPen : gridPen);
        const int y = h - (j * g.dy + 30);
        p.drawLine(g.x0, y, w - 10, y);
    }
    for (int k = 1; k <= int(m.labels.size()); ++k) {
        text(g.x0 - 8 + k * g.dx, h - 25, m.labels[k - 1]);
        p.setPen(gridPen);
        p.drawLine(g.x0 + k * g.dx, 10, g.x0 + k * g.dx, h - 30);
    }
}

void drawLine(QPainter &p, const RankChartModel &m, const QSize &canvas, const RankLine &line)
{
    if (line.values.isEmpty()) return;
    QList<QPoint> points;
    for (int k = 1; k <= int(line.values.size()); ++k) {
        const QPointF f = rankPoint(m, canvas, k, line.values[k - 1]);
        points.append(QPoint(int(std::trunc(f.x())), int(std::trunc(f.y()))));
    }
    const QPen linePen(line.colour, 1, Qt::SolidLine);
    for (int k = 0; k < int(points.size()); ++k) {
        p.setPen(linePen);
        p.drawLine(k == 0 ? points[0] : points[k - 1], points[k]);
        p.setPen(Qt::black);
        writeText(p, points[k].x() + 3, points[k].y() - 11, integerText(line.values[k]));
    }
    p.setPen(QPen(line.colour, 4, Qt::SolidLine));
    for (const QPoint &pt : points)
        p.drawEllipse(QRect(pt, QSize(1, 1)));
}

} // namespace

RankTicks rankTicks(double maximum, double minimum)
{
    RankTicks t;
    t.range = maximum - minimum;
    t.rangeText = numberText(t.range);
    QString digits;
    for (const QChar c : t.rangeText)
        if (c.isDigit()) digits += c;
    if (digits.isEmpty()) return t;
    const int first = digits[0].digitValue();
    int count = first >= 5 ? first : digits.left(2).toInt();
    if (count > 25) count /= 2;
    t.count = count;
    t.step = count > 0 ? int(std::trunc(t.range / count)) : 0;
    return t;
}

int rankAxisLeft(const RankTicks &ticks)
{
    return int(ticks.rangeText.size()) * (ticks.range <= 1000 ? 17 : 12);
}

const QList<RankLegendRow> &rankLegend()
{
    static const QList<RankLegendRow> rows = [] {
        const struct
        {
            const char16_t *subject;
            QColor colour;
        } table[] = {
            {u"语文", QColor(128, 224, 0)},   {u"数学", QColor(128, 128, 128)},
            {u"英语", QColor(255, 80, 128)},  {u"物理", QColor(0, 0, 255)},
            {u"化学", QColor(255, 0, 0)},     {u"政治", QColor(0, 224, 128)},
            {u"历史", QColor(0, 255, 0)},     {u"地理", QColor(144, 0, 255)},
            {u"生物", QColor(128, 0, 0)},     {u"体育", QColor(128, 160, 128)},
            {u"总分", QColor(128, 128, 255)}, {u"主总", QColor(192, 96, 0)},
            {u"班名", QColor(0, 136, 255)},
        };
        QList<RankLegendRow> out;
        int y = 100;
        for (const auto &row : table) {
            const QString s = QString::fromUtf16(row.subject);
            out.append({s, s + QStringLiteral("——"), row.colour, y});
            y += 20;
        }
        return out;
    }();
    return rows;
}

QString rankColumnFor(const QString &subject, const QStringList &subjectList)
{
    if (subject == layout::classRankColumn) return subject;
    if (subjectList.contains(subject)) return layout::rankColumnName(subject);
    return QString();
}

QStringList rankChartColumns(const QString &subject, const QStringList &subjectList)
{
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
    m.maximum = 0;
    m.minimum = subject == layout::classRankColumn ? -80 : -depth;
    const QStringList columns = rankChartColumns(subject, subjectList);
    if (columns.isEmpty()) return m; // nothing to plot beyond the title
    QList<QList<int>> series(columns.size());
    for (const StudentRankRow &r : rows) {
        m.labels << r.exam;
        for (qsizetype k = 0; k < columns.size(); ++k)
            series[k] << -int(textToNumber(r.values.value(k).toString()));
    }
    if (subject != charttexts::combinedItem) {
        m.lines << RankLine{subject, series.value(0), singleLineColour};
        return m;
    }
    m.legend = true;
    // Every line takes the colour of its legend row, whatever its position in the grade.
    for (const RankLegendRow &row : rankLegend()) {
        const qsizetype k =
            row.subject == layout::classRankColumn ? subjectList.size() : subjectList.indexOf(row.subject);
        if (k < 0) continue;
        m.lines << RankLine{row.subject, series.value(k), row.colour};
    }
    return m;
}

QPointF rankPoint(const RankChartModel &m, const QSize &canvas, int k, double value)
{
    const Geometry g = geometryOf(m, canvas);
    const double x = g.x0 + double(k) * g.dx;
    const double y = canvas.height() - ((value - m.minimum) / g.step * g.dy + 30);
    return {x, y};
}

void paintRankChart(QPainter &p, const RankChartModel &m, const QSize &canvas)
{
    p.save();
    p.fillRect(QRect(QPoint(0, 0), canvas), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    setFontSize(p, 18);
    p.setPen(titleColour);
    writeText(p, canvas.width() / 2 - 150, 0, m.title);
    drawAxes(p, m, canvas);
    if (m.legend) {
        p.setPen(Qt::black);
        writeText(p, 80, 80, QStringLiteral("图例"));
    }
    for (const RankLine &line : m.lines)
        drawLine(p, m, canvas, line);
    if (m.legend) {
        for (const RankLegendRow &row : rankLegend()) {
            p.setPen(row.colour);
            writeText(p, 80, row.y, row.text);
        }
    }
    p.restore();
}

} // namespace marqivo
