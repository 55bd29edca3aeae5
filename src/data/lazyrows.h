// SPDX-License-Identifier: GPL-3.0-or-later
// LazyRows: the rows of a large load without holding them. It keeps the IDs of the rows in the
// order shown and fetches the cells of a block of rows by ID when a row of it is first asked for,
// holding a bounded number of blocks. Edited rows are held whole until the grid is replaced, so
// an edit survives scrolling away and back; sorting reads one column of every row.
#pragma once

#include "data/celltable.h"
#include "data/scoreload.h"
#include "data/scorestore.h"

#include <QHash>
#include <QList>
#include <optional>
#include <utility>

namespace marqivo {

class LazyRows
{
public:
    // `selection`: what the IDs were loaded for (no selection: every row), for reading a column
    // of every row; `fields` the shown fields (the leading ones after ID).
    LazyRows(ScoreStore &store, std::optional<Selection> selection, QList<Field> fields, QList<qint64> ids,
             int blockRows = 256, int heldBlocks = 64);

    int rowCount() const { return int(m_ids.size()); }
    int columnCount() const { return int(m_fields.size()); }
    const QList<Field> &fields() const { return m_fields; }
    const QList<qint64> &ids() const { return m_ids; }

    // 0-based data rows; out of range gives an empty cell. A fetch that fails leaves the row's
    // cells empty and keeps its failure for takeReadFailure(): whoever shows the cells tells it.
    Cell cell(int row, int column);
    QList<Cell> row(int row);
    // The same, with the reason when the row's block cannot be read.
    Result<QList<Cell>> read(int row);
    void setCell(int row, int column, const Cell &value);
    bool isEdited(int row) const { return m_edited.contains(row); }
    // After a save: what was typed is what the database holds, so rows are read afresh from now on.
    void forgetEdits()
    {
        m_edited.clear();
        m_blocks.clear();
        m_recent.clear();
    }
    // The failure of the last block fetch that failed since the last call, then forgotten;
    // success when every fetch since then read its rows.
    Status takeReadFailure() { return std::exchange(m_failure, Status()); }

    // The cell of `column` for every row, in the order shown, edits included.
    Result<QList<Cell>> column(int column);
    // Puts the rows in `order` (0-based rows, as sortedRowOrder gives): IDs and edits move with
    // their rows.
    void reorder(const QList<int> &order);
    // Every row (edits included) as one table with `header` as its row 0.
    Result<CellTable> toTable(const QStringList &header);
    // The same with the names of the fields as its header.
    Result<CellTable> toTable() { return toTable(header()); }
    QStringList header() const;
    // Every row as a table source (row 0 the header) that reads them a block at a time: for
    // writing them out without holding them. Valid while this object lives.
    TableRows tableRows();

    // How many block fetches went to the database, and how many blocks are held now.
    int fetches() const { return m_fetches; }
    int heldBlocks() const { return int(m_blocks.size()); }

private:
    const QList<Cell> *fetched(int row);
    // The cells of `count` rows from `first` as the database holds them now. Where records carry
    // versions, a row not typed into takes the version read with its cells (what it shows is what a
    // save checks against); a row typed into keeps the version its edit started from.
    Result<QList<QList<Cell>>> load(int first, int count);

    ScoreStore &m_store;
    std::optional<Selection> m_selection;
    QList<Field> m_fields;
    QList<qint64> m_ids;
    int m_blockRows;
    int m_maxBlocks;
    QHash<int, QList<QList<Cell>>> m_blocks; // block number -> its rows
    QList<int> m_recent;                     // block numbers, least recently used first
    QHash<int, QList<Cell>> m_edited;        // row -> its whole row with the edits
    Status m_failure;
    int m_fetches = 0;
};

// The rows of a score grid load, read as they are needed.
LazyRows scoreRows(ScoreStore &store, std::optional<Selection> selection, ScoreIds load);

} // namespace marqivo
