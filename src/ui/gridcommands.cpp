// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gridcommands.h"

#include <QMainWindow>

#include "data/celltable.h"
#include "ops/gridops.h"
#include "stats/threerate.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"

namespace marqivo::ui {

namespace {
const QString resultTitle = QStringLiteral("操作提示!");
} // namespace

GridCommands::GridCommands(GradeWindow &window, ScorePageState &state, QObject *parent)
    : QObject(parent), m_window(window), m_state(state)
{
}

// The direction comes from nextSortDescending with m_sort, which all pages share. Rows are
// reordered through the grid's model rather than by rewriting cells. A page without a grid (the
// charts) does nothing.
void GridCommands::headerClicked(int page, int column)
{
    ScoreGrid *grid = m_window.grid(page);
    if (!grid) return;
    const bool descending = nextSortDescending(m_sort, column);
    // A lazy model has not read its rows in, so only this column is fetched as a one-column table
    // and sorted on its column 0. A read failure is shown as a notice, and the grid keeps its
    // order.
    if (grid->gridModel()->isLazy()) {
        // Only the sort column of every row is read; the order comes from the same rule.
        const auto cells = grid->gridModel()->columnTable(column);
        if (!cells) {
            m_window.notify(Notice::info(cells.error(), resultTitle));
            return;
        }
        grid->gridModel()->reorderRows(sortedRowOrder(*cells, 0, descending));
        grid->showSortIndicator(column, descending);
    } else if (grid->table().dataRowCount() > 0 && grid->gridColumnCount() > 0) {
        // On the three-rate page, cells are compared through threeRateSortKey for the clicked
        // column instead of the default comparison.
        const QList<int> order =
            page == GradeWindow::ThreeRatePage
                ? sortedRowOrder(grid->table(), column, descending,
                                 [column](const Cell &c) { return threeRateSortKey(c, column); })
                : sortedRowOrder(grid->table(), column, descending);
        grid->gridModel()->reorderRows(order);
        grid->showSortIndicator(column, descending);
    }
    // Only the score page records its sort column in the shared ScorePageState. This runs even
    // when an eager grid was empty and not sorted.
    if (page == GradeWindow::ScoresPage) {
        m_state.sortedColumn = column;
    } else if (page == GradeWindow::ThreeRatePage) {
        // After a three-rate sort, column 2 of each data row is numbered 1, 2, 3… in the new
        // order, starting below the header row 0.
        for (int r = 1; r < grid->gridRowCount(); ++r)
            grid->setCell(r, 2, qlonglong(r));
    }
}

// Maps a page to its slot in m_gridSizes. The chart pages and the analysis page have no slot, so
// run ignores them.
int GridCommands::gridSizeIndex(int page) const
{
    switch (page) {
    case GradeWindow::ScoresPage:
        return 0;
    case GradeWindow::ThreeRatePage:
        return 1;
    case GradeWindow::AveragePage:
        return 2;
    case GradeWindow::BandPage:
        return 3;
    case GradeWindow::ExtremePage:
        return 4;
    default:
        return -1;
    }
}

void GridCommands::run(Command command)
{
    const int page = m_window.currentPage();
    ScoreGrid *grid = m_window.grid(page);
    const int sizeIndex = gridSizeIndex(page);
    if (!grid || sizeIndex < 0) return;
    // Each size command moves the remembered uniform size by 2 and applies it to the whole grid.
    // For example, a remembered width of 80 becomes 82 on WiderColumns.
    GridSize &size = m_gridSizes[size_t(sizeIndex)];
    switch (command) {
    case Command::WiderColumns:
        size.columnWidth += 2;
        grid->setUniformColumnWidth(size.columnWidth);
        break;
    case Command::NarrowerColumns:
        size.columnWidth -= 2;
        grid->setUniformColumnWidth(size.columnWidth);
        break;
    case Command::TallerRows:
        size.rowHeight += 2;
        grid->setUniformRowHeight(size.rowHeight);
        break;
    case Command::ShorterRows:
        size.rowHeight -= 2;
        grid->setUniformRowHeight(size.rowHeight);
        break;
    case Command::HideRow:
        // Hiding means setting the height or width to 0. Row 0 is the header, so only a data row
        // under the cursor can be hidden.
        if (grid->currentGridRow() > 0) grid->setGridRowHeight(grid->currentGridRow(), 0);
        break;
    case Command::HideColumn:
        if (grid->currentIndex().isValid()) grid->setGridColumnWidth(grid->currentGridColumn(), 0);
        break;
    }
}

void GridCommands::takeGridSizes()
{
    // The pages are listed in the same order as gridSizeIndex's slots 0 to 4, so each remembered
    // size belongs to the page that run later adjusts.
    const int pages[5] = {GradeWindow::ScoresPage, GradeWindow::ThreeRatePage, GradeWindow::AveragePage,
                          GradeWindow::BandPage, GradeWindow::ExtremePage};
    for (int i = 0; i < 5; ++i)
        m_gridSizes[size_t(i)] = {m_window.grid(pages[i])->uniformColumnWidth(),
                                  m_window.grid(pages[i])->uniformRowHeight()};
}

void GridCommands::emptyTable()
{
    if (m_window.refuseGuest()) return;
    if (!confirmDestructive(m_window.frame(), QStringLiteral("确定要删除吗？"))) return;
    const int page = m_window.currentPage();
    // The band page is not emptied; it only gets a notice, shown after the confirmation was
    // already given.
    if (page == GradeWindow::BandPage) {
        m_window.notify(
            Notice::timed(QStringLiteral("没有必要删除,系统会自动刷新."), QStringLiteral("计算完成!")));
        return;
    }
    // Leaves only the header row; the database rows stay untouched.
    if (ScoreGrid *grid = m_window.grid(page)) grid->setGridRowCount(1);
}

} // namespace marqivo::ui
