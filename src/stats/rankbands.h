// SPDX-License-Identifier: GPL-3.0-or-later
// 名次段: how many of each class are among the grade's top N for a few N, and what share of the
// class that is.
#pragma once

#include "data/analysisqueries.h"
#include "data/celltable.h"

namespace marqivo {

inline const QList<int> defaultRankBands = {10, 50, 100, 200, 500};

struct RankBandRow
{
    QString className; // "年级" on the grade's row
    int students = 0;  // records of the class in the exam
    QList<int> counts; // per band: records whose grade rank is at most N
};

struct RankBandReport
{
    QList<int> bands;        // ascending, without the bands larger than the grade
    QList<RankBandRow> rows; // the classes in ClassList order, then the grade
};

// `rows`: the exam's rows with the column {grade rank}. `bands`: ascending, distinct.
RankBandReport computeRankBands(const ExamRowSet &rows, const QStringList &classList,
                                const QList<int> &bands);

// The stacks of a class's bar: the students in each band but not in the one before (1–10, 11–50, …).
QList<int> bandSlices(const RankBandRow &row);
// The labels of those stacks: "前10名", "11-50名", ….
QStringList bandSliceNames(const QList<int> &bands);

// 班级, 人数, then "前N名" and "前N名占比" per band.
QStringList rankBandHeader(const QList<int> &bands);
CellTable rankBandTable(const RankBandReport &report);

} // namespace marqivo
