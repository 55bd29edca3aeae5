// SPDX-License-Identifier: GPL-3.0-or-later
// The score grid's edits: typed cells, pasted blocks and inserted rows wait, marked unsaved, for
// "保存修改", which writes every row of the grid at once; leaving them asks first.
#pragma once

#include "ui/scorepagestate.h"

#include <QObject>

namespace marqivo {
struct SaveOutcome;
}

namespace marqivo::ui {

class GradeWindow;

class GridEditor : public QObject
{
    Q_OBJECT
public:
    GridEditor(GradeWindow &window, const ScorePageState &state, QObject *parent);

    void save();
    // Ctrl+V on the score grid: a block of tab-separated texts (as a spreadsheet copies cells)
    // goes in from the cursor cell on, checked as the save will check it; then it waits for the
    // save like typed edits. An administrator's command.
    void paste();
    // "插入一行": an empty row at the cursor of the page's grid, a record to be once saved.
    void insertRow();
    void cellEdited(int row, int column);

    bool hasUnsavedEdits() const { return m_unsavedEdits; }
    // A load shows the database again (false); a class ranking that could not save its ranks
    // leaves them on screen (true).
    void setUnsavedEdits(bool unsaved) { m_unsavedEdits = unsaved; }
    // The unsaved-edits question: 保存 saves, 不保存 drops the mark (*dropped set). True: go on.
    bool askToLeaveEdits(bool *dropped = nullptr);
    // Before anything that reads the database as saved or reloads the grid (a statistic, an
    // import, a deletion, a restore): with unsaved edits asks 保存 / 不保存 / 取消; 不保存 drops
    // them and the score grid shows the database again. False: 取消, or the save did not go
    // through; the caller stops and the edits stay.
    bool settleUnsavedEdits();
    // Before the window closes: the same question; false keeps the window open.
    bool mayClose();

    // The information line after "正在修改 … 记录": the rows the score grid shows.
    static void showRowCount(GradeWindow &window);
    // After a save of the score grid (or a class ranking's): the saved rows shown as stored now,
    // in the grid's order, with the totals and ranks the save computed again; then the save's
    // notices and the note on stale 班名.
    void showSaved(const SaveOutcome &outcome);
    // The status bar's note on the 班名 of the rows the score grid shows.
    void showClassRankNote();

signals:
    // 不保存 dropped the edits: the score grid is to show the database again.
    void editsDropped();

private:
    GradeWindow &m_window;
    const ScorePageState &m_state;
    bool m_unsavedEdits = false;
};

} // namespace marqivo::ui
