// SPDX-License-Identifier: GPL-3.0-or-later
// 临界生: the students whose score lies just around a line, from line - margin up to (not
// including) line + margin: those who can still be lifted over it, and those who may slip.
#pragma once

#include "data/analysisqueries.h"
#include "data/celltable.h"
#include "data/result.h"

#include <optional>

namespace marqivo {

// Either a score line or the N-th student of the grade's order.
struct BorderlineLine
{
    std::optional<double> score;
    std::optional<int> top;
};

struct BorderlineRow
{
    QString className;
    QString number;
    QString name;
    double score = 0;
    std::optional<int> rank; // the stored grade rank
    double distance = 0;     // score - line
};

struct BorderlineReport
{
    double line = 0;
    double margin = 0;
    QList<BorderlineRow> rows; // by distance, highest first; then class, then the rows' order
};

// `rows`: the exam's rows with the columns {score, grade rank}. Fails when the N-th student does
// not exist.
Result<BorderlineReport> computeBorderline(const ExamRowSet &rows, const QStringList &classList,
                                           const BorderlineLine &line, double margin);

// 班级, 学号, 姓名, 分数, 年级名次, 距线.
QStringList borderlineHeader();
CellTable borderlineTable(const BorderlineReport &report);

} // namespace marqivo
