// SPDX-License-Identifier: GPL-3.0-or-later
// A score cell holds a score, nothing (a subject not taken or not entered), or an absence: a
// marker a teacher writes for a student who did not sit the subject (缺考, 作弊, …). The table
// of markers is this one, and nowhere else.
//
// How an absence is kept: the score column is NULL like a blank, and the subject's rank column,
// which an absent student has no use for, holds the marker's code negated (-1 for 缺考). A rank
// is never below 1, so both engines keep the three kinds apart in the columns every grade
// already has, and a backup, a restore or a copy to the server carries them as they are.
#pragma once

#include "data/celltable.h"
#include "data/scorestore.h"

#include <QStringList>

namespace marqivo::absence {

// The markers in code order: code k is markers()[k - 1]. Stored grades hold these codes, so a
// marker is only ever added at the end.
const QStringList &markers();
// The code of a cell text that marks an absence (blanks around and inside ignored); 0 otherwise.
int codeOf(QStringView text);
// The marker of a code; the first marker for a code this program does not know.
QString markerText(int code);
// The rank column's value for an absence, and back (0 when the rank is no absence).
inline qint64 storedRank(int code)
{
    return -qint64(code);
}
inline int codeOfRank(qint64 rank)
{
    return rank < 0 ? int(-rank) : 0;
}
inline int codeOfRank(const QVariant &rank)
{
    return rank.isNull() ? 0 : codeOfRank(rank.toLongLong());
}

// In a table of numbers (an import's scores): a blank cell is a NaN, an absence a NaN that
// carries its code. Sums and ranks take only the cells that are numbers (v == v).
double blankNumber();
double absentNumber(int code);
int codeOfNumber(double v);

// The score columns of a row of `fields` that have their rank column right after them: the
// index of each score column (its rank follows at +1).
QList<int> scoreRankPairs(const QList<Field> &fields, int firstScore);

// A row of the grid as a teacher reads it: an absent student's score cell shows its marker and
// the rank cell stays empty. `fields` are the row's columns (without ID).
void showInRow(QList<Cell> &row, const QList<Field> &fields);
void showInTable(CellTable &table, const QList<Field> &fields);

} // namespace marqivo::absence
