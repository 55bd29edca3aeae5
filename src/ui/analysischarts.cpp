// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/analysischarts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <cmath>

namespace marqivo::ui {

namespace {

QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// Whole numbers on a value axis at the left. Qt Charts elides the axis title to "…" beside labels
// only a digit or two wide; two trailing blanks give it its room.
const QString leftWholeNumbers = QStringLiteral("%d  ");

// The least of 1, 2, 5, 10, 20, 50, … that is at least `wanted`.
double roundStep(double wanted)
{
    double step = 1;
    for (double unit = 1; step < wanted; unit *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (step < wanted) step = m * unit;
    return step;
}

// A filled circle of `size` pixels.
QImage dot(int size, const QColor &colour)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return image;
}

} // namespace

QChart *boxPlotChart(const BoxPlotData &plot)
{
    QChart *chart = newChart(plot.title);
    auto *series = new QBoxPlotSeries;
    for (qsizetype i = 0; i < plot.boxes.size(); ++i) {
        const ScoreSummary &s = plot.boxes[i];
        auto *box =
            new QBoxSet(s.minimum, s.lowerQuartile, s.median, s.upperQuartile, s.maximum, plot.labels[i]);
        series->append(box);
    }
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(plot.labels);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    values->setRange(plot.low, plot.high);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%g"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    chart->legend()->hide();
    return chart;
}

QChart *rankScatterChart(const RankScatterData &data)
{
    QChart *chart = newChart(data.title);
    auto *diagonal = new QLineSeries;
    diagonal->setName(QStringLiteral("名次不变"));
    diagonal->append(1, 1);
    diagonal->append(data.extent, data.extent);
    // The students as dots without a line between them. Qt Charts lays out a scatter series as one
    // item per point, which takes seconds for a grade's thousands; a line series without its line
    // paints one picture per point.
    auto *points = new QLineSeries;
    points->setName(studentsSeriesName);
    const int size = data.points.size() > 2000 ? 5 : 9;
    const QColor colour(220, 60, 40);
    QPen noLine(colour);
    noLine.setStyle(Qt::NoPen);
    points->setPen(noLine);
    points->setMarkerSize(size);
    points->setLightMarker(dot(size, colour));
    points->append(data.points);
    chart->addSeries(diagonal);
    chart->addSeries(points);
    // Whole ranks on both axes, about ten ticks, on round ranks (1000, 2000, …) once a tick spans
    // more than one rank. Half a rank of room before rank 1, and room for a whole dot after the
    // last rank drawn.
    const double step = roundStep(data.extent / 10.0);
    const double after = std::max(0.5, step / 4);
    auto axis = [&](const QString &title) {
        auto *a = new QValueAxis;
        a->setTitleText(title);
        a->setRange(0.5, std::max(2, data.extent) + after);
        a->setTickType(QValueAxis::TicksDynamic);
        a->setTickAnchor(step > 1 ? 0 : 1);
        a->setTickInterval(step);
        a->setLabelFormat(QStringLiteral("%d"));
        return a;
    };
    QValueAxis *x = axis(data.xTitle);
    QValueAxis *y = axis(data.yTitle);
    y->setReverse(true); // rank 1 at the top: a student above the diagonal moved up
    y->setLabelFormat(leftWholeNumbers);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *s :
         {static_cast<QAbstractSeries *>(diagonal), static_cast<QAbstractSeries *>(points)}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QChart *stackedBandChart(const StackedBarData &data)
{
    QChart *chart = newChart(data.title);
    auto *series = new QStackedBarSeries;
    int top = 1;
    QList<int> heights(data.categories.size(), 0);
    for (qsizetype i = 0; i < data.sets.size(); ++i) {
        auto *set = new QBarSet(data.sets[i]);
        for (qsizetype c = 0; c < data.values[i].size(); ++c) {
            *set << data.values[i][c];
            heights[c] += data.values[i][c];
        }
        series->append(set);
    }
    for (int h : heights)
        top = std::max(top, h);
    chart->addSeries(series);
    auto *categories = new QBarCategoryAxis;
    categories->append(data.categories);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto *values = new QValueAxis;
    values->setRange(0, top);
    values->applyNiceNumbers();
    values->setLabelFormat(leftWholeNumbers);
    values->setTitleText(QStringLiteral("人数"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

BoxPlotBoard::BoxPlotBoard(QWidget *parent) : QWidget(parent), m_layout(new QGridLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void BoxPlotBoard::showPlots(const QList<BoxPlotData> &plots)
{
    for (QChartView *v : m_views)
        delete v;
    m_views.clear();
    // Two plots to a row; one when a plot has so many boxes that their labels would not fit.
    int columns = 2;
    for (const BoxPlotData &plot : plots)
        if (plot.boxes.size() > 10) columns = 1;
    for (qsizetype i = 0; i < plots.size(); ++i) {
        auto *view = new QChartView(boxPlotChart(plots[i]), this);
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(240);
        m_layout->addWidget(view, int(i / columns), int(i % columns));
        m_views.append(view);
    }
}

} // namespace marqivo::ui
