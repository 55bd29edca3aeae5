// SPDX-License-Identifier: GPL-3.0-or-later
// A row's totals, the one rule of the import and of every edit: 总分 is the sum of the subjects
// the row has a score in (a blank or an absence adds nothing), and nothing when it has none; 主总
// the same over the grade's main subjects. A grade without main subjects has no 主总.
#pragma once

#include "data/result.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace marqivo {

class ScoreStore;
struct Field;

// Over the first S numbers of a row, where a blank or an absence is a NaN (absence.h); the
// total is a blank NaN when none is a number. `mainSubjects` are 1-based positions among them.
double sumOfScores(const double *v, int S);
double sumOfMain(const double *v, int S, const QList<int> &mainSubjects);

// Where the score table keeps what a row's totals are made of: names of its columns.
struct RowTotalsLayout
{
    QStringList subjects; // the subjects' score columns, in table order
    QString total;        // 总分; empty when the table has none
    QString totalRank;    // the rank column after it; empty when there is none
    QString mainTotal;    // 主总; empty when the table has none or no main subject is chosen
    QString mainTotalRank;
    QList<int> mainSubjects; // 1-based positions among `subjects`

    bool any() const { return !total.isEmpty() || !mainTotal.isEmpty(); }
};

// The layout of a table with `fields` (ID included) and the grade's main subjects (1-based
// positions among its subjects, as the full-mark keys number them).
RowTotalsLayout rowTotalsLayout(const QList<Field> &fields, const QList<int> &mainSubjects);

// A row's totals as they are stored; NaN for none.
struct RowTotalValues
{
    double total;
    double mainTotal;
};

// Whether a stored total (NULL: none) is the one computed.
bool totalHolds(const QVariant &stored, double total);

// The totals of the records `ids` computed again from their stored scores and written where
// they differ, in the caller's transaction (a total is never an absence: a marker left in its
// rank column goes). Returns each record's totals as they are stored now.
Result<QHash<qint64, RowTotalValues>> storeRowTotals(ScoreStore &store, const RowTotalsLayout &layout,
                                                     const QList<qint64> &ids);

} // namespace marqivo
