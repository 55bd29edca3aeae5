// SPDX-License-Identifier: GPL-3.0-or-later
// How the selected scores of each subject spread over five bands of the full mark, and where the
// pie chart of each subject goes.
#pragma once

#include "stats/statsoutcome.h"

#include <QColor>
#include <QRect>
#include <array>
#include <optional>

namespace marqivo {

inline constexpr int bandCount = 5;
using BandCounts = std::array<int, bandCount>;

struct BandInfo
{
    QString gridHeader;
    QString pieLabel;
    QColor colour;
};
// The five bands in order: 100 %, 80-99 %, 60-79 %, 40-59 %, below 40 %.
const std::array<BandInfo, bandCount> &scoreBands();

// The band (0 … 4) of score x for full mark k; -1 above the full mark by more than 1e-7.
int bandOf(double x, double k);

// n × 5 counts over the records (each with its n scores); a missing full mark counts as 0.
QList<BandCounts> countBands(const QList<QList<double>> &records, int subjectCount,
                             const QList<double> &fullMarks);

struct ScoreBandReport
{
    QString itemText;    // grade root, class or student name
    int recordCount = 0; // m
    QStringList subjects;
    QList<BandCounts> counts;
    QList<int> sat;    // per subject: the scores counted (those who sat)
    QList<int> absent; // per subject: the absences
    // The selection and the exams as a teacher names them: "年级", "3班" or "3班 张三"; the exam,
    // or "历次考试" for a student.
    QString selectionWords;
    QString examWords;
    QString caption() const { return itemText + integerText(recordCount); }
};

// Header row "学科", the five band headers, "实考" and "缺考", then one row per subject with its
// name.
CellTable scoreBandHeaderTable(const QStringList &subjects);
CellTable scoreBandTable(const ScoreBandReport &report);

// Title of a subject's pie, in a teacher's words: what is selected, the exam and the subject, and
// under it how many scores it counts ("年级 2024学年第一学期期中考试 语文", "120人/次").
QString pieTitle(const ScoreBandReport &report, const QString &subject);

// The pie slots: 12 of them, subject position i (from 1) at slot column u and row v, placed from
// the template's rectangle at (L + u(W + 2), T + v(H + 2)). nullopt past the last slot.
inline constexpr int pieSlotCount = 12;
std::optional<QPoint> pieSlot(int position);
std::optional<QRect> pieSlotRect(int position, const QRect &templateRect);

} // namespace marqivo
