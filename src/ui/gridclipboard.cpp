// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gridclipboard.h"

#include "data/celltable.h"
#include "ui/scoregrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QSet>
#include <algorithm>

namespace marqivo::ui {

// Finds the rectangle bounding every selected index in one pass, then walks it row by row, so a
// scattered selection still copies as a full block. Unselected cells inside the rectangle become
// empty strings. For example, selecting (0,0) and (2,1) gives three rows of two cells each, with
// row 1 empty.
QList<QStringList> selectedCells(const ScoreGrid &grid)
{
    const QItemSelectionModel *selection = grid.selectionModel();
    if (!selection) return {};
    const QModelIndexList indexes = selection->selectedIndexes();
    if (indexes.isEmpty()) return {};
    int top = indexes.first().row(), bottom = top, left = indexes.first().column(), right = left;
    QSet<std::pair<int, int>> chosen;
    for (const QModelIndex &i : indexes) {
        top = std::min(top, i.row());
        bottom = std::max(bottom, i.row());
        left = std::min(left, i.column());
        right = std::max(right, i.column());
        chosen.insert({i.row(), i.column()});
    }
    QList<QStringList> rows;
    for (int r = top; r <= bottom; ++r) {
        // Hidden rows and columns are left out entirely, so the pasted block has no gap for them.
        if (grid.isRowHidden(r)) continue;
        QStringList cells;
        for (int c = left; c <= right; ++c) {
            if (grid.isColumnHidden(c)) continue;
            // Model row r is grid row r + 1 (row 0 is the header).
            cells.append(chosen.contains({r, c}) ? grid.getCell(r + 1, c) : QString());
        }
        rows.append(cells);
    }
    return rows;
}

void copySelection(const ScoreGrid &grid)
{
    const QList<QStringList> cells = selectedCells(grid);
    // An empty selection leaves the clipboard as it was rather than clearing it.
    if (!cells.isEmpty()) QGuiApplication::clipboard()->setText(toTabSeparated(cells));
}

} // namespace marqivo::ui
