// SPDX-License-Identifier: GPL-3.0-or-later
#include "stats/averages.h"

#include "data/scorelayout.h"

#include <algorithm>

namespace marqivo {

double shownAverage(double average)
{
    // Rounded half up to two decimals by roundTo.
    return roundTo(average, 2);
}

QList<int> rankPositions(const QList<double> &values)
{
    QList<double> sorted = values;
    // Descending copy; each value's rank is the 1-based index of its first equal entry, so ties
    // share the best position and the next value skips: {90, 85, 90} gives 1, 3, 1.
    std::sort(sorted.begin(), sorted.end(), std::greater<double>());
    QList<int> out;
    out.reserve(values.size());
    for (double v : values) {
        int position = 0;
        for (qsizetype j = 0; j < sorted.size(); ++j) {
            // realEqual decides equality, so values that differ only in their last bits still tie.
            if (realEqual(sorted[j], v)) {
                position = int(j) + 1;
                break;
            }
        }
        out.append(position);
    }
    return out;
}

AverageReport averageReport(const AverageInput &input, const QList<ClassAverages> &groups)
{
    // Known classes in ClassList order, so the table does not depend on how the database
    // returns its groups; unknown ones after them, in order of their first row.
    QList<const ClassAverages *> ordered;
    // For each ClassList name, only the first group with that name is taken; later groups of a
    // known name are not added by the next loop either.
    for (const QString &name : input.classList) {
        for (const ClassAverages &g : groups) {
            if (g.className == name) {
                ordered.append(&g);
                break;
            }
        }
    }
    // Groups whose class ClassList lacks follow in the order the groups arrive.
    for (const ClassAverages &g : groups)
        if (!input.classList.contains(g.className)) ordered.append(&g);

    AverageReport report;
    const qsizetype n = input.subjectList.size();
    for (const ClassAverages *g : ordered) {
        AverageEntry e;
        e.className = g->className;
        const qsizetype at = input.classList.indexOf(g->className);
        // Only classes in ClassList get a size; when classSizes is shorter than ClassList, the
        // size is 0.
        if (at >= 0) e.classSize = at < input.classSizes.size() ? input.classSizes[at] : 0;
        for (qsizetype k = 0; k < n; ++k) {
            // A subject beyond the group's averages counts as no score; sat and absent default to
            // 0 through value(k).
            const std::optional<double> avg = k < g->averages.size() ? g->averages[k] : std::nullopt;
            e.averages.append(avg ? std::optional<double>(shownAverage(*avg)) : std::nullopt);
            e.sat.append(g->sat.value(k));
            e.absent.append(g->absent.value(k));
        }
        report.entries.append(std::move(e));
    }
    for (qsizetype k = 0; k < n; ++k) {
        QList<double> shown;
        for (const AverageEntry &e : report.entries)
            shown.append(e.averages[k] ? textToNumber(numberText(*e.averages[k])) : 0.0);
        const QList<int> ranks = rankPositions(shown);
        for (qsizetype i = 0; i < report.entries.size(); ++i)
            report.entries[i].ranks.append(ranks[i]);
    }
    return report;
}

Result<AverageReport> computeAverages(ScoreStore &store, const AverageInput &input)
{
    const auto groups = classAverages(store, input.subjectList, input.exam);
    if (!groups) return groups.failure();
    return averageReport(input, *groups);
}

QStringList averageHeader(const QStringList &subjects)
{
    // Averages columns first, then one "实/缺" column per subject, labelled by the subject's first
    // character.
    QStringList header = QStringList{QStringLiteral("班/名"), QStringLiteral("人/次")} + subjects;
    for (const QString &s : subjects)
        header << layout::firstCharacter(s) + QStringLiteral("实/缺");
    return header;
}

CellTable averageTable(const QStringList &subjects, const AverageReport &report)
{
    CellTable table(averageHeader(subjects));
    for (const AverageEntry &e : report.entries) {
        QList<Cell> averages{e.className, e.classSize ? Cell(qlonglong(*e.classSize)) : Cell()};
        // The ranks row leaves the class and size cells blank.
        QList<Cell> ranks{Cell(), Cell()};
        for (qsizetype k = 0; k < e.averages.size(); ++k) {
            averages << (e.averages[k] ? Cell(*e.averages[k]) : Cell());
            ranks << Cell(qlonglong(e.ranks.value(k)));
        }
        // Those who sat and those absent, on the averages' row.
        for (qsizetype k = 0; k < e.averages.size(); ++k) {
            // Sat and absent as one text, e.g. "45/2"; the ranks row gets a blank cell under it.
            averages << Cell(QStringLiteral("%1/%2").arg(e.sat.value(k)).arg(e.absent.value(k)));
            ranks << Cell();
        }
        table.appendRow(std::move(averages));
        table.appendRow(std::move(ranks));
    }
    return table;
}

QString averageRowLabel(int gridRow)
{
    if (gridRow < 1) return {};
    // Row 0 is the header; odd rows are averages and even rows ranks: 1 平均分, 2 名次, 3 平均分.
    return gridRow % 2 ? QStringLiteral("平均分") : QStringLiteral("名次");
}

} // namespace marqivo
