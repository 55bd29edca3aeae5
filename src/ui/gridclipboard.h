// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+C on a grid: the selected cells go to the clipboard as a spreadsheet puts them there
// (tab-separated lines), so they paste into a workbook as cells. Pasting back is the score
// grid's own command (GridEditor::paste), which checks the block as the save would.
#pragma once

#include <QList>
#include <QStringList>

namespace marqivo::ui {

class ScoreGrid;

// The texts of the selected cells' bounding rectangle, top to bottom, hidden rows and columns
// left out (cells inside it that are not selected are empty); none when nothing is selected.
QList<QStringList> selectedCells(const ScoreGrid &grid);
void copySelection(const ScoreGrid &grid);

} // namespace marqivo::ui
