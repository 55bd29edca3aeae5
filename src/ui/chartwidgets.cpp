// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/chartwidgets.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>

namespace marqivo::ui {

namespace {

// Category labels must be distinct and not null for the axis, which drops any other; equal short
// labels (or empty ones) get invisible characters so that every class keeps its bar.
QStringList distinctLabels(const QStringList &labels)
{
    QStringList out;
    for (const QString &l : labels) {
        QString label = l.isEmpty() ? QString(QChar(0x200B)) : l;
        while (out.contains(label))
            label += QChar(0x200B);
        out << label;
    }
    return out;
}

// Every `step` gets a grid line; the value labels take a multiple of the step when the chart is
// too low to write one at every step (800 with a step of 10 in a small chart).
int labelInterval(const BarAxis &axis, int plotHeight)
{
    const int steps = axis.step > 0 ? axis.maximum / axis.step : 0;
    if (steps <= 0) return axis.step;
    static const int multiples[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
    for (int m : multiples)
        if (plotHeight * m >= 20 * steps) return axis.step * m;
    return axis.maximum;
}

QValueAxis *valueAxis(const BarAxis &a, int interval)
{
    auto *axis = new QValueAxis;
    axis->setRange(0, a.maximum);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(interval);
    axis->setLabelFormat(QStringLiteral("%d"));
    return axis;
}

int widestText(const QStringList &texts, const QFont &font)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &t : texts)
        widest = std::max(widest, metrics.horizontalAdvance(t));
    return widest;
}

// The class labels under the bars. The category axis cuts a label short ("...") as soon as
// it is wider than its share less the axis's paddings, which with 20 classes in a small chart
// leaves no room even for "12"; so the chart writes the labels itself, each whole and centred
// under its bar, in a smaller font where that is enough, else upright. The axis keeps the same
// labels, font and angle in a clear colour: they hold the room the labels need and the title
// "班级" below it.
class ClassLabels : public QObject
{
public:
    ClassLabels(QChart *chart, QBarSeries *series, QBarCategoryAxis *axis, const QStringList &labels,
                bool small)
        : QObject(chart), m_chart(chart), m_series(series), m_axis(axis), m_small(small)
    {
        axis->setLabelsBrush(Qt::transparent);
        for (const QString &label : labels) {
            auto *item = new QGraphicsSimpleTextItem(label, chart);
            item->setBrush(barLabelColour);
            item->setData(0, QStringLiteral("班级标签"));
            m_items.append(item);
        }
        connect(chart, &QChart::plotAreaChanged, this, &ClassLabels::place);
    }

    // Font and angle for a chart of this width: run before the chart lays itself out again.
    void fit(int width)
    {
        if (m_items.isEmpty()) return;
        const double room = double(width - (m_small ? 50 : 90)) / m_items.size() - 2;
        QStringList texts;
        for (auto *item : m_items)
            texts << item->text();
        const int base = m_small ? 7 : 9, smallest = m_small ? 5 : 7;
        QFont font = m_axis->labelsFont();
        int size = base;
        for (; size >= smallest; --size) {
            font.setPointSize(size);
            if (widestText(texts, font) <= room) break;
        }
        m_upright = size < smallest;
        if (m_upright) {
            // Upright, a label needs the height of a line across.
            for (size = base; size > 4; --size) {
                font.setPointSize(size);
                if (QFontMetrics(font).height() <= room) break;
            }
        }
        for (auto *item : m_items) {
            item->setFont(font);
            item->setRotation(m_upright ? -90 : 0);
        }
        m_axis->setLabelsFont(font);
        if (m_axis->labelsAngle() != (m_upright ? -90 : 0)) m_axis->setLabelsAngle(m_upright ? -90 : 0);
        place();
    }

    void place()
    {
        const QRectF plot = m_chart->plotArea();
        for (int i = 0; i < m_items.size(); ++i) {
            QGraphicsSimpleTextItem *item = m_items[i];
            const QRectF r = item->boundingRect();
            const double x = m_chart->mapToPosition(QPointF(i, 0), m_series).x();
            const double top = plot.bottom() + 5;
            // Turned upright about its origin the text runs upwards: it is moved down by its length.
            item->setPos(m_upright ? QPointF(x - r.height() / 2, top + r.width())
                                   : QPointF(x - r.width() / 2, top));
        }
    }

private:
    QChart *m_chart;
    QBarSeries *m_series;
    QBarCategoryAxis *m_axis;
    bool m_small;
    bool m_upright = false;
    QList<QGraphicsSimpleTextItem *> m_items;
};

// Fits the class labels to the chart's width, and turns the bar values upright in their bars
// when they are wider than the bars. Run again whenever the chart changes size.
void fitLabels(QChart *chart, int width)
{
    for (QObject *child : chart->children())
        if (auto *labels = dynamic_cast<ClassLabels *>(child)) labels->fit(width);
    const QList<QAbstractSeries *> series = chart->series();
    auto *bars = series.isEmpty() ? nullptr : qobject_cast<QBarSeries *>(series.first());
    if (!bars || bars->barSets().isEmpty() || bars->barSets().first()->count() == 0) return;
    QBarSet *set = bars->barSets().first();
    QStringList values;
    for (int i = 0; i < set->count(); ++i)
        values << QString::number(set->at(i));
    const double room = double(width - 90) / set->count() * bars->barWidth();
    const int valueAngle = widestText(values, set->labelFont()) + 2 > room ? -90 : 0;
    if (bars->labelsAngle() != valueAngle) bars->setLabelsAngle(valueAngle);
}

QChart *barChart(const BarSeries &s, bool small, const QSize &size)
{
    const int height = size.height();
    auto *chart = new QChart;
    chart->setTitle(s.title);
    chart->setTitleBrush(barTitleColour);
    QFont titleFont = chart->titleFont();
    titleFont.setPointSize(small ? 9 : 14);
    titleFont.setBold(!small);
    chart->setTitleFont(titleFont);
    chart->setBackgroundBrush(barBackground);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->hide();
    if (small) chart->setMargins(QMargins(0, 2, 2, 0));

    auto *set = new QBarSet(QStringLiteral("分"));
    set->setColor(s.colour);
    set->setBorderColor(s.colour);
    set->setLabelColor(small ? Qt::white : Qt::black);
    for (double v : s.values)
        set->append(v);
    auto *series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(small ? QAbstractBarSeries::LabelsInsideEnd
                                    : QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);

    QFont labelFont;
    labelFont.setPointSize(small ? 7 : 9);
    QFont axisTitleFont = labelFont;
    axisTitleFont.setBold(true);
    auto *categories = new QBarCategoryAxis;
    categories->append(distinctLabels(s.labels));
    categories->setTitleText(QStringLiteral("班级"));
    categories->setTitleBrush(barLabelColour);
    categories->setTitleFont(axisTitleFont);
    categories->setLabelsBrush(barLabelColour);
    categories->setLabelsFont(labelFont);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    new ClassLabels(chart, series, categories, s.labels, small);
    fitLabels(chart, size.width());

    // A grid line at every step; when the chart is too low to write a value at every step (800
    // in steps of 10 in a small chart) the values go to every few steps and the steps between
    // them keep their lines as minor ones.
    const int interval = labelInterval(s.axis, height - (small ? 60 : 110));
    QValueAxis *values = valueAxis(s.axis, interval);
    if (interval != s.axis.step && s.axis.step > 0) {
        values->setMinorTickCount(interval / s.axis.step - 1);
        values->setMinorGridLineColor(QColor(212, 212, 212));
    }
    values->setTitleText(QStringLiteral("分"));
    values->setTitleBrush(barLabelColour);
    values->setTitleFont(axisTitleFont);
    values->setLabelsBrush(barLabelColour);
    values->setLabelsFont(labelFont);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    return chart;
}

QChartView *chartView(QChart *chart, QWidget *parent)
{
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

} // namespace

// ---- bar chart ---------------------------------------------------------------------------------

BarChartBoard::BarChartBoard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("柱状图"));
}

QChartView *BarChartBoard::slotView(int position) const
{
    return position >= 1 && position <= barSlotCount ? m_slots[position - 1] : nullptr;
}

int BarChartBoard::slotCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](QChartView *v) { return v != nullptr; }));
}

void BarChartBoard::clearSlots()
{
    for (QChartView *&v : m_slots) {
        delete v;
        v = nullptr;
    }
}

void BarChartBoard::showSingle(const BarSeries &series)
{
    clearSlots();
    QChart *chart = barChart(series, false, size());
    if (!m_single)
        m_single = chartView(chart, this);
    else {
        QChart *old = m_single->chart(); // the view gives up the chart it had without deleting it
        m_single->setChart(chart);
        delete old;
    }
    m_single->setGeometry(rect());
    m_single->show();
}

void BarChartBoard::showCombined(const QList<BarSeries> &charts)
{
    if (m_single) m_single->hide();
    clearSlots();
    for (qsizetype j = 0; j < charts.size() && j < barSlotCount; ++j) {
        const QRect place = combinedBarRect(int(j) + 1, size()).value_or(QRect());
        QChartView *v = chartView(barChart(charts[j], true, place.size()), this);
        v->setObjectName(QStringLiteral("柱状图%1").arg(j + 1));
        m_slots[j] = v;
    }
    placeSlots();
    for (QChartView *v : m_slots)
        if (v) v->show();
}

void BarChartBoard::placeSlots()
{
    for (int j = 1; j <= barSlotCount; ++j)
        if (QChartView *v = m_slots[j - 1]) {
            const QRect place = combinedBarRect(j, size()).value_or(QRect());
            v->setGeometry(place);
            fitLabels(v->chart(), place.width());
        }
}

void BarChartBoard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_single) {
        m_single->setGeometry(rect());
        fitLabels(m_single->chart(), width());
    }
    placeSlots();
}

// ---- pies --------------------------------------------------------------------------------------

PieBoard::PieBoard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("饼形图控件0"));
    const QRect t = templateRect();
    const QRect last = pieSlotRect(pieSlotCount, t).value_or(t);
    setFixedSize(t.left() + 3 * (t.width() + 2), last.bottom() + 1);
}

QRect PieBoard::templateRect()
{
    return QRect(141, 25, 221 * 3 / 2, 112 * 2);
}

QChartView *PieBoard::slotView(int position) const
{
    return position >= 1 && position <= pieSlotCount ? m_slots[position - 1] : nullptr;
}

int PieBoard::slotCount() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](QChartView *v) { return v != nullptr; }));
}

void PieBoard::showPies(const ScoreBandReport &report)
{
    for (QChartView *&v : m_slots) {
        delete v;
        v = nullptr;
    }
    const QRect t = templateRect();
    for (qsizetype i = 0; i < report.subjects.size() && i < pieSlotCount; ++i) {
        auto *chart = new QChart;
        chart->setTitle(pieTitle(report, report.subjects[i]));
        QFont titleFont = chart->titleFont();
        titleFont.setPointSize(9);
        titleFont.setBold(true);
        chart->setTitleFont(titleFont);
        chart->setMargins(QMargins(2, 2, 2, 2));
        chart->setBackgroundRoundness(0);
        auto *series = new QPieSeries;
        const BandCounts counts = report.counts.value(i);
        for (int b = 0; b < bandCount; ++b) {
            QPieSlice *slice = series->append(scoreBands()[b].pieLabel, counts[b]);
            slice->setColor(scoreBands()[b].colour);
            slice->setBorderColor(Qt::white);
        }
        series->setPieSize(0.85);
        series->setHorizontalPosition(0.4);
        chart->addSeries(series);
        QLegend *legend = chart->legend();
        legend->setAlignment(Qt::AlignRight);
        QFont legendFont = legend->font();
        legendFont.setPointSize(8);
        legend->setFont(legendFont);
        // The legend names each band with its count (人/次, as the title says).
        const QList<QLegendMarker *> markers = legend->markers(series);
        for (int b = 0; b < bandCount && b < markers.size(); ++b)
            markers[b]->setLabel(QStringLiteral("%1: %2").arg(scoreBands()[b].pieLabel).arg(counts[b]));
        QChartView *v = chartView(chart, this);
        v->setObjectName(QStringLiteral("饼形图控件%1").arg(i + 1));
        v->setGeometry(pieSlotRect(int(i) + 1, t).value_or(QRect()));
        v->show();
        m_slots[i] = v;
    }
}

// ---- rank canvas -------------------------------------------------------------------------------

RankCanvas::RankCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("排名曲线图"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RankCanvas::setChart(const RankChartModel &model)
{
    m_model = model;
    m_hasChart = true;
    update();
}

void RankCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_hasChart) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    paintRankChart(p, m_model, size());
}

} // namespace marqivo::ui
