// SPDX-License-Identifier: GPL-3.0-or-later
// 学科质量: per subject and class (and for the grade) how many have a score, their mean, spread,
// median and extremes, how far the class is above the grade mean, and how hard and how
// discriminating the paper was against the subject's full mark.
#pragma once

#include "data/analysisqueries.h"
#include "data/celltable.h"
#include "stats/descriptive.h"

#include <optional>

namespace marqivo {

struct QualityRow
{
    QString subject;
    QString className; // "年级" on the grade's row
    bool gradeRow = false;
    ScoreSummary summary;
    std::optional<double> aboveMean;      // percent; none on the grade's row or when the grade mean is 0
    std::optional<double> difficulty;     // none when the full mark is unset or 0
    std::optional<double> discrimination; // likewise
};

struct QualityReport
{
    QStringList subjects;   // in the order of the rows
    QStringList groups;     // the classes, then "年级": the boxes of each subject's chart
    QList<QualityRow> rows; // per subject: its classes, then the grade
};

// `rows` holds one value column per subject reported; fullMarks[k] belongs to rows.columns[k]
// (0 when unset).
QualityReport computeQuality(const ExamRowSet &rows, const QStringList &classList,
                             const QList<double> &fullMarks);

// 学科, 班级, 人数, 平均分, 标准差, 中位数, 最高分, 最低分, 超均率, 难度, 区分度.
QStringList qualityHeader();
CellTable qualityTable(const QualityReport &report);

} // namespace marqivo
