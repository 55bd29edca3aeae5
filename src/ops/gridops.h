// SPDX-License-Identifier: GPL-3.0-or-later
// What the score grid does with its rows: sorting by a column, class ranking and saving the
// rows back to gy_cj.
#pragma once

#include <functional>

#include "data/celltable.h"
#include "data/notice.h"
#include "data/result.h"
#include "data/scorestore.h"
#include "data/session.h"
#include "data/staleclassranks.h"

namespace marqivo {

class Changes;

// Which column a grid was last sorted by, and the direction of the next click on it.
struct SortState
{
    int column = 0;
    bool toggle = false;
};

// The direction of a header click: the first click on a column sorts descending, the next
// ascending, and so on; one SortState serves every sortable grid.
bool nextSortDescending(SortState &state, int column);

// The data rows' new order (0-based indexes of data rows) when sorted by the leading number of
// each cell of `column`; stable, values within 1e-7 keep their order.
QList<int> sortedRowOrder(const CellTable &table, int column, bool descending);
// The same by a key of each cell (a rate after its count, say).
QList<int> sortedRowOrder(const CellTable &table, int column, bool descending,
                          const std::function<double(const Cell &)> &key);

// Class ranks down the rows as they stand: a row whose text in `column` equals the row above's
// shares its rank, otherwise it gets its row number (1, 2, 2, 4). Exact text comparison.
QList<int> classRanks(const CellTable &table, int column);

// The guard messages of class ranking, in their order; an empty text means go on. A student
// node stops without a message (stop = true, text empty).
struct ClassRankCheck
{
    bool stop = false;
    Notice notice;
};
ClassRankCheck checkClassRank(const QString &exam, int dataRows, NodeLevel level, int headerColumn);

struct SaveOutcome
{
    bool ok = false;
    int written = 0;       // records really written
    QList<qint64> newIds;  // per data row: the record's ID after the save (new rows get theirs)
    QStringList conflicts; // records someone else changed since they were loaded: not written
    Notice notice;
    // What followed from the scores written, in the same transaction: the exams whose grade ranks
    // were computed again, and the classes whose 班名 was stored before and no longer matches
    // their scores (marked as such; a class ranking's own class never is).
    QStringList reranked;
    QList<ExamClass> staleClasses;
    // "班名未重新计算,请重新进行班级排名." when `staleClasses` is not empty (or why the mark of a
    // class could not be kept); an empty text otherwise.
    Notice staleNotice;
};

// The checks before a save, in order; an empty text means the save may go on.
Notice checkSave(bool unsavedEdits, const QString &examSelectorText, int gridRows);

// The save's rule for one cell: a score or rank column holds a number or nothing; other columns
// hold their text. False when the cell's text cannot go into `field`.
bool storedValue(const Field &field, const Cell &cell, QVariant *value);

// A block of texts pasted into the grid with its top left cell at (row, column): refused (the
// notice says why, nothing is pasted) when a text would break the save's rule of its column,
// when it starts on the header row or beyond the grid. `cut` is set when the block is wider or
// longer than the grid and its excess is left out.
struct PasteCheck
{
    Notice refusal; // empty text: paste
    bool cut = false;
};
PasteCheck checkPaste(const CellTable &grid, const QList<Field> &fields, int row, int column,
                      const QList<QStringList> &block);

// Writes every data row of the grid (hidden ones too) to the record its ID names, in one
// transaction: 班名, every score and rank column, and the identity columns. A row without an ID
// (inserted in the grid) becomes a new record. A cell of a score or rank column must hold a
// number, an absence marker or nothing; otherwise nothing is written and the notice names the
// cell. A guest is refused.
// The rows keep their derived columns consistent: every record whose scores or ranks the save
// changed (or made) gets its 总分 and 主总 computed again from its scores, and each exam it
// belongs to (or left) its grade ranks, in the same transaction. A class whose scores changed
// and whose rows hold a 班名 for that exam is marked stale (staleclassranks.h).
// A save that went through announces the scores of `where` (the selection the grid shows), and
// of each exam ranked again, to `changes`.
SaveOutcome saveGridRows(UserRole role, ScoreStore &store, const CellTable &grid, const QList<qint64> &ids,
                         const QList<Field> &fields, int subjectCount,
                         const std::function<void(int row)> &progress = {}, Changes *changes = nullptr,
                         const Selection &where = {});
// The same for a grid read a row at a time as it is written (a large grade is never held whole).
SaveOutcome saveGridRows(UserRole role, ScoreStore &store, const TableRows &grid, const QList<qint64> &ids,
                         const QList<Field> &fields, int subjectCount,
                         const std::function<void(int row)> &progress = {}, Changes *changes = nullptr,
                         const Selection &where = {});

// "班级排名": the checks, then the class ranks of the rows in their current order into 班名, then
// the save of every row, which takes the class's stale mark away. `grid` keeps the ranks even
// when the save fails. A guest is refused before anything changes. The save announces the scores
// of `selection` to `changes`.
struct ClassRankOutcome
{
    bool ranked = false; // the checks passed and 班名 was filled
    Notice refusal;      // why it stopped (may be empty for a student node)
    SaveOutcome saved;   // the save's outcome when ranked
};
ClassRankOutcome rankClassAndSave(UserRole role, ScoreStore &store, CellTable &grid, const QList<qint64> &ids,
                                  const QList<Field> &fields, int subjectCount, const Selection &selection,
                                  int column, const std::function<void(int row)> &progress = {},
                                  Changes *changes = nullptr);

// "班级排名" over the rows of `selection` as saved (marqivo-cli's class-rank): they are loaded,
// sorted by the column headed `heading` as the grid's header clicks sort them (the first click
// descending, the second ascending), ranked and saved. `table` holds the rows in that order with
// their ranks. The reason when the rows cannot be read or no column has that heading.
struct SavedClassRank
{
    ClassRankOutcome outcome;
    CellTable table;
};
Result<SavedClassRank> rankSavedClass(UserRole role, ScoreStore &store, const Selection &selection,
                                      const QString &heading, bool ascending);

// What the status line says about the stored 班名 of the rows `shown` (a grade node without an
// exam: the whole grade): the classes among them whose 班名 an edit left stale, named after
// "班名未重新计算,请重新进行班级排名."; empty when there is none. A mark whose class holds no 班名
// any more (deleted, cleared) is passed over.
Result<QString> classRankNote(ScoreStore &store, const Selection &shown);

} // namespace marqivo
