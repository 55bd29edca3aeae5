// SPDX-License-Identifier: GPL-3.0-or-later
// Three rates per class and subject: how many scores are excellent (>= 80 % of the full mark),
// pass (>= 60 %) or low (< 40 %), and their share of the class, for one exam or, as an average
// count per exam, over every exam.
#pragma once

#include "data/statsqueries.h"
#include "stats/statsoutcome.h"

#include <QStringList>

namespace marqivo {

struct ThreeRateInput
{
    QStringList classList;
    QList<int> classSizes;
    QStringList subjectList;
    QList<int> fullMarks;      // by subject position, truncated; missing entries count as 0
    int examCount = 0;         // items of the exam selector: the divisor of the all-exam counts
    QString exam;              // empty: every exam
    bool absentAsZero = false; // the grade counts an absence as a score of 0
};

struct ThreeRateCell
{
    int count = 0;
    double rate = 0;     // count / the students counted in the subject, two decimals
    bool counted = true; // false for a subject without a full mark: the cell stays empty
};

struct ThreeRateRow
{
    QString className;
    int classSize = 0;          // the class's students in the exam (per exam over every exam)
    QList<ThreeRateCell> cells; // excellent, pass, low for each subject in order
    QList<int> sat;             // per subject: those who sat
    QList<int> absent;          // per subject: those absent
};

struct ThreeRateReport
{
    QList<ThreeRateRow> rows; // ClassList order
};

// The thresholds as the statements compare them: F × factor written as number text and read back.
RateThresholds rateThresholds(int fullMark);
// All-exam counts become the whole number of rows per exam (rounded down).
int perExamCount(int count, int examCount);
// count / size to two decimals; a class without students (or nobody who sat) has rate 0.
double rateOf(int count, int classSize);
// "count/rate", e.g. 12/0.35, 40/1, 0/0; empty when not counted.
QString rateCellText(const ThreeRateCell &cell);
// The subjects whose full mark is 0 or missing: no score can be judged against it, so they get
// no rates (rather than every score counting as excellent against a threshold of 0).
QStringList subjectsWithoutFullMark(const ThreeRateInput &input);
// The notice that names them ("主总满分未配置,无法计算三率."); empty text when there are none.
Notice noFullMarkNotice(const QStringList &subjects);

// The report from the per-class counts of threeRateCounts().
ThreeRateReport threeRateReport(const ThreeRateInput &input, const RateCounts &counts);
Result<ThreeRateReport> computeThreeRates(ScoreStore &store, const ThreeRateInput &input);

// "班/名", "人/次", "名次", then P优, P及, P差 per subject (P its first character), then "P实/缺"
// per subject: those who sat and those absent.
QStringList threeRateHeader(const QStringList &subjects);
// What the grid sorts a column by: a rate cell ("12/0.35") by its rate, since classes differ in
// size and the count alone ranks a large class first; other cells by their leading number.
double threeRateSortKey(const Cell &cell, int column);
CellTable threeRateTable(const QStringList &subjects, const ThreeRateReport &report);

} // namespace marqivo
