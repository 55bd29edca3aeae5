// SPDX-License-Identifier: GPL-3.0-or-later
// LazyRows: the rows of a large load without holding them. It keeps the IDs of the rows in the
// order shown and fetches the cells of a block of rows by ID when a row of it is first asked for,
// holding a bounded number of blocks. Edited rows are held whole until the grid is replaced, so
// an edit survives scrolling away and back; sorting reads one column of every row.
#pragma once

#include "data/celltable.h"
#include "data/scorestore.h"

#include <QHash>
#include <QList>
#include <optional>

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
    // cells empty and its reason in error().
    Cell cell(int row, int column);
    QList<Cell> row(int row);
    // The same, with the reason when the row's block cannot be read.
    Result<QList<Cell>> read(int row);
    void setCell(int row, int column, const Cell &value);
    bool isEdited(int row) const { return m_edited.contains(row); }
    QString error() const { return m_error; }

    // The cell of `column` for every row, in the order shown, edits included.
    Result<QList<Cell>> column(int column);
    // Puts the rows in `order` (0-based rows, as sortedRowOrder gives): IDs and edits move with
    // their rows.
    void reorder(const QList<int> &order);
    // Every row (edits included) as one table with `header` as its row 0.
    Result<CellTable> toTable(const QStringList &header);

    // How many block fetches went to the database, and how many blocks are held now.
    int fetches() const { return m_fetches; }
    int heldBlocks() const { return int(m_blocks.size()); }

private:
    const QList<Cell> *fetched(int row);

    ScoreStore &m_store;
    std::optional<Selection> m_selection;
    QList<Field> m_fields;
    QList<qint64> m_ids;
    int m_blockRows;
    int m_maxBlocks;
    QHash<int, QList<QList<Cell>>> m_blocks; // block number -> its rows
    QList<int> m_recent;                     // block numbers, least recently used first
    QHash<int, QList<Cell>> m_edited;        // row -> its whole row with the edits
    QString m_error;
    int m_fetches = 0;
};

} // namespace marqivo
