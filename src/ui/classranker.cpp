// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/classranker.h"

#include <QMainWindow>
#include <QProgressBar>

#include "data/celltable.h"
#include "data/changes.h"
#include "data/scorelayout.h"
#include "ops/gridops.h"
#include "ui/gradewindow.h"
#include "ui/grideditor.h"
#include "ui/scoregrid.h"

namespace marqivo::ui {

namespace {
const QString resultTitle = QStringLiteral("操作提示!");
} // namespace

ClassRanker::ClassRanker(GradeWindow &window, const ScorePageState &state, GridEditor &editor,
                         QObject *parent)
    : QObject(parent), m_window(window), m_state(state), m_editor(editor)
{
}

// Ranks the rows of one class and exam in the order of the column last sorted by. Guests and
// unsuitable selections are refused first, then every row is fetched and the ranking runs on a
// copy of the grid's table. Only the class-rank column is copied back into the grid.
void ClassRanker::classRank()
{
    if (m_window.refuseGuest()) return;
    ScoreGrid *grid = m_window.scoreGrid();
    // Refused before any row is read: only a class's rows of one exam are ranked.
    const Selection selection = m_window.currentSelection();
    // The row count less one is passed because data rows start at 1, as the copy-back loop below
    // shows. A stop with an empty notice ends without a message.
    if (const ClassRankCheck check =
            checkClassRank(selection.exam, grid->gridRowCount() - 1, selection.level, m_state.sortedColumn);
        check.stop) {
        if (!check.notice.text.isEmpty()) m_window.notify(check.notice);
        return;
    }
    // The grid holds only the rows that came into view, so every row is fetched before the table
    // is copied; otherwise unfetched rows would be left out of the ranking.
    if (Status read = grid->gridModel()->loadEveryRow(); !read) {
        m_window.notify(Notice::info(read.error(), resultTitle));
        return;
    }
    CellTable table = grid->table();
    const int rows = table.dataRowCount();
    QProgressBar *bar = m_window.progressBar();
    // At least 1, so an empty table still gives the bar a range.
    bar->setMaximum(std::max(rows, 1));
    m_window.showProgress(true);
    const ClassRankOutcome out = rankClassAndSave(
        m_window.session().role, m_window.store(), table, grid->rowIds(), m_state.fields,
        int(m_state.lists.subjectList.size()), m_window.currentSelection(), m_state.sortedColumn,
        [&](int row) {
            // Updates on every hundredth row and on the last: with 250 rows the bar moves at 100,
            // 200 and 250.
            if (row % 100 == 0 || row == rows) {
                bar->setValue(row);
                m_window.setInfo(QStringLiteral("正在修改 %1 记录").arg(table.text(row, layout::NameAt)));
            }
        },
        &m_window.changes());
    m_window.showProgress(false);
    bar->setValue(0);
    GridEditor::showRowCount(m_window);
    if (!out.ranked) {
        if (!out.refusal.text.isEmpty()) m_window.notify(out.refusal);
        return;
    }
    for (int r = 1; r <= rows; ++r)
        grid->setCell(r, layout::ClassRankAt, table.cell(r, layout::ClassRankAt));
    // Only a successful save gives the grid the ids the save produced. Otherwise the new ranks
    // stay in the grid as unsaved edits.
    if (out.saved.ok) {
        grid->gridModel()->setIds(out.saved.newIds);
        m_editor.setUnsavedEdits(false);
    } else {
        m_editor.setUnsavedEdits(true);
    }
    m_editor.showSaved(out.saved);
}

} // namespace marqivo::ui
