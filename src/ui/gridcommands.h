// SPDX-License-Identifier: GPL-3.0-or-later
// What the grids of the pages show, without touching the database: sorting by a header, the
// uniform column width and row height of each page, hidden rows and columns, and "清空数据".
#pragma once

#include "ops/gridops.h"
#include "ui/scorepagestate.h"

#include <QObject>
#include <array>

namespace marqivo::ui {

class GradeWindow;

// A grid's uniform column width and row height, as the grid-size commands change them.
struct GridSize
{
    int columnWidth = 0;
    int rowHeight = 0;
};

class GridCommands : public QObject
{
    Q_OBJECT
public:
    enum class Command { WiderColumns, TallerRows, NarrowerColumns, ShorterRows, HideRow, HideColumn };

    GridCommands(GradeWindow &window, ScorePageState &state, QObject *parent);

    // A click on a header of a page's grid sorts its rows by that column, descending first.
    void headerClicked(int page, int column);
    void run(Command command);
    // "清空数据": the current page's grid without its rows (the database keeps them).
    void emptyTable();

    // Remembers the grids' current uniform sizes (after the window is laid out).
    void takeGridSizes();

private:
    int gridSizeIndex(int page) const;

    GradeWindow &m_window;
    ScorePageState &m_state;
    std::array<GridSize, 5> m_gridSizes{};
    SortState m_sort;
};

} // namespace marqivo::ui
