// SPDX-License-Identifier: GPL-3.0-or-later
// One exam of the grade read once, as slips and report cards take it: the exam's rows of every
// class as the score grid loads them, each subject's values, and the ranks among any of the rows.
#pragma once

#include "data/celltable.h"
#include "data/result.h"
#include "data/scorestore.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace marqivo {

struct ExamColumns
{
    CellTable grid;       // the exam's rows in the grid's order and columns
    QStringList subjects; // the subject score columns shown (总分 and 主总 included)
    // Per subject, per data row (0-based): the cell's number; none for an empty or text cell,
    // or for a subject the grid does not show.
    QList<QList<std::optional<double>>> values;
    // Per subject, per data row: the marker of an absence (缺考, …); empty otherwise.
    QList<QStringList> absences;

    int rowCount() const { return grid.dataRowCount(); }
    // The text of data row `row` (0-based) in a grid column (scorelayout.h).
    QString text(int row, int column) const { return grid.text(row + 1, column); }
    // A subject's cell of a data row as a slip or card shows it: the score, the absence's marker,
    // or nothing.
    Cell shown(int subject, int row) const
    {
        const std::optional<double> &v = values[subject][row];
        if (v) return Cell(*v);
        const QString &marker = absences[subject][row];
        return marker.isEmpty() ? Cell() : Cell(marker);
    }
};

// The exam as the grade's selection of it loads; no rows when the grade has none of it.
Result<ExamColumns> readExamColumns(ScoreStore &store, const QString &exam);

// Competition ranks (1, 2, 2, 4) of the data rows `rows` that have a value in `column`, by row;
// the rows without a value get none.
QHash<int, int> columnRanks(const QList<std::optional<double>> &column, const QList<int> &rows);

} // namespace marqivo
