// SPDX-License-Identifier: GPL-3.0-or-later
// One pass over the rows of a statement, as plain values: a few text columns first, then number
// columns. The statistics aggregate in this pass instead of in SQL: SQLite evaluates every
// conditional count of a grouped statement with a fresh read of its column, and a grouped scan
// walks the table in index order, so one pass that reads each cell once is several times faster
// on a large grade. The statement text is the same for every engine; only the reading differs.
#pragma once

#include "data/result.h"

#include <QStringView>
#include <QVariantList>
#include <functional>

namespace marqivo {

class ScoreStore;

// One row: `texts` (null views for NULL) and `numbers` (NaN for NULL), valid during the call.
using RowVisitor = std::function<void(const QStringView *texts, const double *numbers)>;

// `columns` of the rows of gy_cj that `where` picks (every row when it is empty), in the order of
// their IDs; `values` are bound to the marks of `where`.
struct RowQuery
{
    QString columns;
    QString where;
    QVariantList values;
};

// How a scan of every row of a large file grade shares its reading: slices of IDs are read on
// connections of their own, on other threads, and handed to the visitor in order.
struct ScanSplit
{
    qint64 minRows = 32768;     // a smaller span of IDs is read on the caller's connection alone
    qint64 sliceRows = 4096;    // IDs per slice
    int readers = 0;            // connections reading at once; 0: one per core, at most 4
    int *readersUsed = nullptr; // where given: how many read (1: the caller's connection alone)
};

// Runs `query` and hands every row to `visit`: its first `textColumns` columns as texts, the
// next `numberColumns` as numbers. False (not a failure) when a number column holds something
// that is not a number, such as a text: the caller then lets the engine's own aggregates decide,
// as they always have; the rows visited so far are to be forgotten.
Result<bool> scanRows(ScoreStore &store, const RowQuery &query, int textColumns, int numberColumns,
                      const RowVisitor &visit, const ScanSplit &split = {});

// The statement `query` stands for.
QString rowStatement(const RowQuery &query);

} // namespace marqivo
