// SPDX-License-Identifier: GPL-3.0-or-later
// The statements behind the statistics and charts. Subject and rank columns are quoted
// identifiers; exam, class and student names are bound values. Each read gives the reason in
// the user's words when its statement fails.
#pragma once

#include "data/result.h"
#include "data/scorestore.h"

#include <QHash>
#include <optional>

namespace marqivo {

// Thresholds of one subject for the three rates: excellent (>=), pass (>=) and low (<).
struct RateThresholds
{
    double excellent = 0;
    double pass = 0;
    double low = 0;
};

// Per class: for each subject five counts (excellent, pass, low, those who sat, those absent),
// over the exam (or every exam when `exam` is empty). The three rates count those who sat, and
// the absent as 0 where the grade counts them so (scorecounting.h).
inline constexpr int rateCountsPerSubject = 5;
using RateCounts = QHash<QString, QList<int>>;
Result<RateCounts> threeRateCounts(ScoreStore &store, const QStringList &subjects,
                                   const QList<RateThresholds> &thresholds, const QString &exam);

// Each class's size in an exam: its distinct student names with a row in that exam. For every
// exam (`exam` empty): the sum of its sizes in each exam over `examCount`, rounded down.
Result<QHash<QString, int>> examClassSizes(ScoreStore &store, const QString &exam, int examCount);

// One class group of the averages query: the unrounded averages of the subjects (nullopt where
// the class has no score in that subject), groups in order of the class's first row.
struct ClassAverages
{
    QString className;
    QList<std::optional<double>> averages;
    QList<int> sat;    // per subject: the scores counted
    QList<int> absent; // per subject: the absences
};
Result<QList<ClassAverages>> classAverages(ScoreStore &store, const QStringList &subjects,
                                           const QString &exam);

// The class averages of one subject in one exam, best first (ties in order of first row).
Result<QList<ClassAverages>> classAveragesRanked(ScoreStore &store, const QString &subject,
                                                 const QString &exam);

// Which rows the extreme values cover.
struct ExtremeFilter
{
    QString exam;      // empty: every exam
    QString className; // empty: every class
    QString student;   // empty: every student
};
// Count: the scores counted (those who sat); Absent: the absences.
enum class Aggregate { Count = 0, Sum = 1, Average = 2, Max = 3, Min = 4, Absent = 5 };
inline constexpr int aggregateCount = 6;
// values[a][k]: aggregate a over subject k; nullopt where the database gives no value.
Result<QList<QList<std::optional<double>>>> extremeAggregates(ScoreStore &store, const QStringList &subjects,
                                                              const ExtremeFilter &filter);

// The scores of `subjects` in every row of a selection, as the score grid loads it (grade: the
// exam; class: the exam and class; student: the class and name over every exam). No score is NaN
// (a blank, or an absence where absences are not counted as 0); a text counts as its leading
// number. With the absences per subject.
struct SelectionScores
{
    QList<QList<double>> rows;
    QList<int> sat;    // per subject: those who sat
    QList<int> absent; // per subject: those absent
};
Result<SelectionScores> selectionScores(ScoreStore &store, const QStringList &subjects,
                                        const Selection &selection);

// A student's rows of one class in insertion order: the exam name and the values of `columns`.
struct StudentRankRow
{
    QString exam;
    QList<QVariant> values;
};
Result<QList<StudentRankRow>> studentRankRows(ScoreStore &store, const QStringList &columns,
                                              const QString &student, const QString &className);

} // namespace marqivo
