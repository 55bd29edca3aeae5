// SPDX-License-Identifier: GPL-3.0-or-later
// 进退步: how each student's score and ranks moved from one exam to a later one, or, for one
// student, between every pair of consecutive exams that student sat.
#pragma once

#include "data/analysisqueries.h"
#include "data/celltable.h"

#include <optional>

namespace marqivo {

struct ProgressRow
{
    QString fromExam;
    QString toExam;
    QString className; // of the later exam
    QString number;
    QString name;
    double fromScore = 0; // NaN where there is no score
    double toScore = 0;
    std::optional<int> fromRank; // the stored grade ranks
    std::optional<int> toRank;
    std::optional<int> fromClassRank; // competition ranks within the class of that exam
    std::optional<int> toClassRank;

    // Earlier rank minus later rank: positive means the student moved up.
    std::optional<int> change() const;
    std::optional<int> classChange() const;
};

struct ProgressReport
{
    bool student = false; // one student over consecutive exams
    QString fromExam;     // the pair compared (not for a student)
    QString toExam;
    QString scoreHeading; // 总分 or the subject
    QList<ProgressRow> rows;
    int onlyFrom = 0; // students found only in the earlier exam
    int onlyTo = 0;   // and only in the later one
};

// `rows`: the rows of both exams (exam index 0 the earlier, 1 the later) with the columns
// {score, grade rank}. Students are matched by 学号 where both records have one, else by 班级 and
// 姓名. `className` (empty: all) keeps the rows of that class in the later exam. Sorted by the
// change of rank (largest rise first, no change last), then class (ClassList order), then 学号.
ProgressReport computeProgress(const ExamRowSet &rows, const QStringList &classList, const QString &className,
                               const QString &scoreHeading);

// `rows`: the rows of the student's class over every exam (exam index = order of the exams),
// columns {score, grade rank}. One row per pair of consecutive exams in which the student has a
// record.
ProgressReport computeStudentProgress(const ExamRowSet &rows, const QString &student,
                                      const QString &scoreHeading);

// Pair: 班级, 学号, 姓名, E1+score, E1+"年级名次", E2+score, E2+"年级名次", 名次变化, E1+"班级名次",
// E2+"班级名次", 班级名次变化. Student: 前次考试, 本次考试, then the same with 前次 / 本次 in place
// of the exam names.
QStringList progressHeader(const ProgressReport &report);
CellTable progressTable(const ProgressReport &report);

} // namespace marqivo
