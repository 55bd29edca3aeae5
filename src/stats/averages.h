// SPDX-License-Identifier: GPL-3.0-or-later
// Class averages per subject with the class's rank among the classes, for one exam or over
// every row of every exam.
#pragma once

#include "data/statsqueries.h"
#include "stats/statsoutcome.h"

#include <optional>

namespace marqivo {

struct AverageInput
{
    QStringList subjectList;
    QString exam; // empty: every exam
    QStringList classList;
    QList<int> classSizes;
};

struct AverageEntry
{
    QString className;
    std::optional<int> classSize;          // none for a class missing from ClassList
    QList<std::optional<double>> averages; // two decimals; none where the class has no score
    QList<int> ranks;                      // per subject, from 1
    QList<int> sat;                        // per subject: those who sat
    QList<int> absent;                     // per subject: those absent
};

struct AverageReport
{
    QList<AverageEntry> entries; // ClassList order, then classes ClassList does not know
};

// A class average as the averages page shows it, and as every bar chart draws it: rounded half
// up to two decimals (108.574 gives 108.57, 86.125 gives 86.13).
double shownAverage(double average);

// The rank rule: the 1-based position of the first element of the descending list within 1e-7.
QList<int> rankPositions(const QList<double> &values);

// The report from the grouped averages; ranks are judged on the two-decimal values shown.
AverageReport averageReport(const AverageInput &input, const QList<ClassAverages> &groups);
Result<AverageReport> computeAverages(ScoreStore &store, const AverageInput &input);

// "班/名", "人/次", then the subjects' names.
QStringList averageHeader(const QStringList &subjects);
// What a data row of the averages grid holds, for the grid's row header: "平均分" on a class's
// row, "名次" on the row of its ranks below it.
QString averageRowLabel(int gridRow);
// Two rows per class: the averages, then the ranks.
CellTable averageTable(const QStringList &subjects, const AverageReport &report);

} // namespace marqivo
