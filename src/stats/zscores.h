// SPDX-License-Identifier: GPL-3.0-or-later
// 标准分: each student's standard score in every subject against the whole grade of the exam,
// their sum and the grade's rank of that sum.
#pragma once

#include "data/analysisqueries.h"
#include "data/celltable.h"

#include <optional>

namespace marqivo {

struct ZScoreRow
{
    QString className;
    QString number;
    QString name;
    std::vector<double> z;       // per subject; NaN where the student has no score
    std::optional<double> total; // sum of the unrounded Z; none when the student has no score at all
    std::optional<int> rank;     // competition rank of the total in the grade
};

struct ZScoreReport
{
    QStringList subjects;
    std::vector<double> means;      // grade mean per subject
    std::vector<double> deviations; // grade population standard deviation per subject
    QList<ZScoreRow> rows;          // by rank; students without any score last
};

// `rows`: every row of the exam, one value column per subject (not 总分 or 主总). The means and
// deviations always use the whole grade; `className` (empty: all) only picks the rows shown.
ZScoreReport computeZScores(const ExamRowSet &rows, const QString &className);

// The subjects that get a standard score: SubjectList without 总分 and 主总.
QStringList zScoreSubjects(const QStringList &subjectList);

// 班级, 学号, 姓名, one "科目Z" per subject, Z合计, 标准分名次.
QStringList zScoreHeader(const QStringList &subjects);
CellTable zScoreTable(const ZScoreReport &report);

} // namespace marqivo
