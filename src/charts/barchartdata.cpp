// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/barchartdata.h"

#include <algorithm>

namespace marqivo {

BarAxis barAxis(const QString &subject, bool combined)
{
    if (subject == QStringLiteral("总分")) return combined ? BarAxis{800, 10} : BarAxis{1000, 50};
    if (subject == QStringLiteral("主总")) return combined ? BarAxis{650, 10} : BarAxis{650, 50};
    if (subject == QStringLiteral("语文") || subject == QStringLiteral("数学") ||
        subject == QStringLiteral("英语"))
        return {150, 10};
    return {100, 10};
}

namespace {
int clampBar(double v)
{
    return int(std::clamp(v, 0.0, 10000000.0));
}
} // namespace

int singleBarValue(double average)
{
    return clampBar(roundTo(average, 2));
}
int combinedBarValue(double average)
{
    return clampBar(roundTo(average, 0));
}

QString shortClassLabel(const QString &className)
{
    const qsizetype dot = className.indexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    const qsizetype ban = className.indexOf(QStringLiteral("班"), dot + 1);
    if (ban < 0) return QString();
    return className.mid(dot + 1, ban - dot - 1);
}

BarSeries barSeries(const QString &exam, const QString &subject, bool combined,
                    const QList<ClassAverages> &averages)
{
    BarSeries s;
    s.title = exam + subject;
    s.subject = subject;
    s.combined = combined;
    s.axis = barAxis(subject, combined);
    s.colour = combined ? QColor(96, 96, 96) : QColor(0, 0, 255);
    for (const ClassAverages &c : averages) {
        if (s.labels.size() >= maxBarCategories) break;
        const double avg = c.averages.value(0).value_or(0.0);
        s.labels << (combined ? shortClassLabel(c.className) : c.className);
        s.values << (combined ? combinedBarValue(avg) : singleBarValue(avg));
    }
    return s;
}

std::optional<QRect> combinedBarRect(int j, const QSize &page, const QPoint &origin)
{
    if (j < 1 || j > barSlotCount) return std::nullopt;
    const int w = (page.width() - 4) / 3;
    const int templateHeight = (page.height() - 5) / 4;
    const int h = (page.height() - 15) / 4;
    int u = 0, v = 0;
    if (j <= 3)
        u = j - 1, v = 0;
    else if (j <= 6)
        u = j - 4, v = 1;
    else if (j <= 9)
        u = j - 7, v = 2;
    else
        u = j - 10, v = 3;
    return QRect(origin.x() + u * (w + 1), origin.y() + v * (templateHeight - 1), w, h);
}

} // namespace marqivo
