// SPDX-License-Identifier: GPL-3.0-or-later
// The reads behind the analysis views: one pass over the rows of one or two exams (or of one
// class over every exam), in insertion order, with the identifying columns and the asked value
// columns. Everything else the views need is worked out in memory, so a view never sends a
// query per class or per subject.
#pragma once

#include "data/result.h"
#include "data/scorestore.h"

#include <vector>

namespace marqivo {

struct ExamRowSet
{
    QStringList exams;     // the exams the rows belong to, as asked
    QStringList columns;   // the value columns read, in the order asked
    std::vector<int> exam; // per row: its index in `exams`
    QStringList classes;   // per row: 班级
    QStringList numbers;   // per row: 学号
    QStringList names;     // per row: 姓名
    // Row-major, one value per row and column; NaN where the cell holds no number (NULL, or text
    // that is not a number).
    std::vector<double> values;

    int rowCount() const { return int(exam.size()); }
    int columnCount() const { return int(columns.size()); }
    double value(int row, int column) const { return values[size_t(row) * columns.size() + size_t(column)]; }
};

// True when the value read holds a number.
inline bool hasNumber(double value)
{
    return value == value;
}

// The rows of the given exams (one or two) with the values of `columns` (subject or rank
// columns of gy_cj, quoted here).
Result<ExamRowSet> readExamRows(ScoreStore &store, const QStringList &exams, const QStringList &columns);
// Every row of one class over all exams; `exams` gives the order of the exam indexes (rows of an
// exam not in it are left out).
Result<ExamRowSet> readClassRows(ScoreStore &store, const QString &className, const QStringList &exams,
                                 const QStringList &columns);

} // namespace marqivo
