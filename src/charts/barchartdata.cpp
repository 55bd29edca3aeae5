// SPDX-License-Identifier: GPL-3.0-or-later
#include "charts/barchartdata.h"

#include "stats/averages.h"

#include <algorithm>

namespace marqivo {

// 总分 and 主总 take different pairs depending on whether the chart is combined; 语文, 数学 and 英语 get
// {150, 10}, and any other subject gets {100, 10}.
BarAxis barAxis(const QString &subject, bool combined)
{
    if (subject == QStringLiteral("总分")) return combined ? BarAxis{800, 10} : BarAxis{1000, 50};
    if (subject == QStringLiteral("主总")) return combined ? BarAxis{650, 10} : BarAxis{650, 50};
    if (subject == QStringLiteral("语文") || subject == QStringLiteral("数学") ||
        subject == QStringLiteral("英语"))
        return {150, 10};
    return {100, 10};
}

double barValue(double average)
{
    // The average is first turned into its shown form and then held within 0..10000000, so a
    // negative result draws as 0.
    return std::clamp(shownAverage(average), 0.0, 10000000.0);
}

QString shortClassLabel(const QString &className)
{
    // The label is the text between the first "." and the first "班" after it: "初一.10班" gives "10",
    // while a name with no dot, no 班 after it, or nothing in between (as in "初一.班") gives an empty
    // string.
    const qsizetype dot = className.indexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    const qsizetype ban = className.indexOf(QStringLiteral("班"), dot + 1);
    if (ban < 0) return QString();
    return className.mid(dot + 1, ban - dot - 1);
}

namespace {

// A character that may not end a shared beginning that is dropped: "1" of 1班 and 11班 is part
// of each class's own number.
bool partOfNumberOrLetters(QChar c)
{
    // Only digits and ASCII letters count, so Chinese characters such as 年 or 级 may end a dropped
    // beginning.
    return c.isDigit() || (c.unicode() < 128 && c.isLetter());
}

// 高三(1) gives 1: a name ending in a bracketed part is told apart by that part.
QString bracketed(const QString &name)
{
    // ASCII and full-width brackets are both accepted, in either mix, and the later of the two
    // opening kinds is the one used.
    if (!name.endsWith(QLatin1Char(')')) && !name.endsWith(QChar(0xFF09))) return {};
    const qsizetype open = std::max(name.lastIndexOf(QLatin1Char('(')), name.lastIndexOf(QChar(0xFF08)));
    if (open < 0) return {};
    return name.mid(open + 1, name.size() - open - 2).trimmed();
}

} // namespace

QStringList classLabels(const QStringList &classNames, bool combined)
{
    // A chart that is not combined keeps the whole class names.
    if (!combined) return classNames;
    const QString ban = QStringLiteral("班");
    QStringList labels;
    QList<qsizetype> derived; // labels made without a "." that may share a beginning
    for (const QString &name : classNames) {
        QString label = shortClassLabel(name);
        if (label.isEmpty()) {
            label = name;
            // A trailing 班 is chopped, except when the name is 班 alone.
            if (label.endsWith(ban) && label.size() > ban.size()) label.chop(ban.size());
            if (const QString inner = bracketed(label); !inner.isEmpty())
                label = inner;
            else
                derived << labels.size();
        }
        labels << label;
    }
    // The beginning shared by the derived labels is dropped: "高一1" and "高一11" share "高一1", the
    // trailing digit is trimmed to leave "高一", and the labels become "1" and "11".
    if (derived.size() > 1) {
        QString shared = labels[derived.first()];
        for (qsizetype i : derived) {
            const QString &l = labels[i];
            qsizetype n = 0;
            while (n < shared.size() && n < l.size() && shared[n] == l[n])
                ++n;
            shared.truncate(n);
        }
        while (!shared.isEmpty() && partOfNumberOrLetters(shared.back()))
            shared.chop(1);
        // The beginning is dropped only if it is not empty and every derived label keeps at least
        // one character after it.
        bool leavesSomething = !shared.isEmpty();
        for (qsizetype i : derived)
            leavesSomething = leavesSomething && labels[i].size() > shared.size();
        if (leavesSomething)
            for (qsizetype i : derived)
                labels[i] = labels[i].mid(shared.size());
    }
    // Whole names differ from each other, so this ends; a whole name may equal another class's
    // short label (a class named "1" beside 初一.1班), hence the repeat.
    for (bool changed = true; changed;) {
        changed = false;
        const QStringList before = labels;
        // Each pass compares against the previous pass's labels. Any label that is not its whole
        // name and is empty or appears more than once goes back to the whole name, so "1" beside
        // 初一.1班 first gives "1" twice, and then 初一.1班 keeps its full name.
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (labels[i] != classNames[i] && (labels[i].isEmpty() || before.count(labels[i]) > 1)) {
                labels[i] = classNames[i];
                changed = true;
            }
    }
    return labels;
}

BarSeries barSeries(const QString &exam, const QString &subject, bool combined,
                    const QList<ClassAverages> &averages)
{
    BarSeries s;
    s.title = exam + subject;
    s.subject = subject;
    s.combined = combined;
    s.axis = barAxis(subject, combined);
    // Combined charts are drawn in grey, and single ones in blue.
    s.colour = combined ? QColor(96, 96, 96) : QColor(0, 0, 255);
    QStringList names;
    for (const ClassAverages &c : averages) {
        // Only the first maxBarCategories classes get bars, and a class without a first average is
        // drawn at 0.
        if (names.size() >= maxBarCategories) break;
        const double avg = c.averages.value(0).value_or(0.0);
        names << c.className;
        s.values << barValue(avg);
    }
    s.labels = classLabels(names, combined);
    return s;
}

std::optional<QRect> combinedBarRect(int j, const QSize &page, const QPoint &origin)
{
    // A slot outside 1..barSlotCount has no place and gives nothing back.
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
    // Rows are spaced by templateHeight − 1 but drawn only h tall: for a 604×405 page and slot 5,
    // w = 200, templateHeight = 100 and h = 97, so u = 1 and v = 1 put the box 201 across and 99
    // down from origin.
    return QRect(origin.x() + u * (w + 1), origin.y() + v * (templateHeight - 1), w, h);
}

} // namespace marqivo
