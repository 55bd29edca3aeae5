// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/grideditor.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QProgressBar>

#include "data/celltable.h"
#include "data/changes.h"
#include "data/lazyrows.h"
#include "data/scorelayout.h"
#include "ops/gridops.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"

namespace marqivo::ui {

namespace {
const QString resultTitle = QStringLiteral("操作提示!");
} // namespace

GridEditor::GridEditor(GradeWindow &window, const ScorePageState &state, QObject *parent)
    : QObject(parent), m_window(window), m_state(state)
{
}

bool GridEditor::askToLeaveEdits(bool *dropped)
{
    if (dropped) *dropped = false;
    if (!m_unsavedEdits) return true;
    switch (askSaveEdits(m_window.frame(), QStringLiteral("刚才的修改尚未保存,是否需要保存?"))) {
    case SaveChoice::Save:
        save();
        return !m_unsavedEdits; // a refused or failed save keeps the edits and the selection
    case SaveChoice::Discard:
        m_unsavedEdits = false;
        if (dropped) *dropped = true;
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

bool GridEditor::settleUnsavedEdits()
{
    bool dropped = false;
    if (!askToLeaveEdits(&dropped)) return false;
    if (dropped) emit editsDropped();
    return true;
}

bool GridEditor::mayClose()
{
    return askToLeaveEdits();
}

void GridEditor::cellEdited(int, int)
{
    m_unsavedEdits = true;
}

void GridEditor::save()
{
    if (m_window.refuseGuest()) return;
    ScoreGrid *grid = m_window.scoreGrid();
    const Notice refusal = checkSave(m_unsavedEdits, m_window.examSelectorText(), grid->gridRowCount());
    if (!refusal.text.isEmpty()) {
        m_window.notify(refusal);
        return;
    }
    QProgressBar *bar = m_window.progressBar();
    const int rows = grid->gridRowCount() - 1;
    bar->setMaximum(std::max(rows, 1));
    m_window.showProgress(true);
    // The rows are read as they are written: a large grade is never held whole for its save. The
    // progress names the row just read.
    TableRows table = grid->gridModel()->rows();
    QString name;
    table.row = [&name, read = table.row](int r) {
        auto row = read(r);
        if (row) name = cellText(row->value(layout::NameAt));
        return row;
    };
    // No event processing while the save's transaction is open: nothing else may run in between.
    const SaveOutcome outcome = saveGridRows(
        m_window.session().role, m_window.store(), table, grid->rowIds(), m_state.fields,
        int(m_state.lists.subjectList.size()),
        [&](int row) {
            if (row % 100 == 0 || row == rows) {
                bar->setValue(row);
                m_window.setInfo(QStringLiteral("正在修改 %1 记录").arg(name));
            }
        },
        &m_window.changes(), m_state.shown);
    m_window.showProgress(false);
    bar->setValue(0);
    showRowCount(m_window);
    if (outcome.ok) {
        grid->gridModel()->setIds(outcome.newIds, outcome.conflicts.isEmpty());
        // Rows another teacher changed meanwhile were not written: what was typed into them stays
        // on screen as unsaved, so that leaving or 刷新 asks before it is dropped.
        m_unsavedEdits = !outcome.conflicts.isEmpty();
    }
    showSaved(outcome);
}

void GridEditor::showSaved(const SaveOutcome &outcome)
{
    // What was typed is what the database holds now, besides what the save derived from it (the
    // totals, the exam's ranks): the rows are read again, unless some were not saved.
    if (outcome.ok && outcome.conflicts.isEmpty()) {
        ScoreGrid *grid = m_window.scoreGrid();
        const Selection &shown = m_state.shown;
        // A grade node without an exam holds the whole grade (the full load).
        std::optional<Selection> selection;
        if (shown.level != NodeLevel::Grade || !shown.exam.isEmpty()) selection = shown;
        grid->gridModel()->showStoredRows(
            std::make_unique<LazyRows>(m_window.store(), selection, m_state.fields, grid->rowIds()));
    }
    Notices notices{outcome.notice};
    if (!outcome.staleNotice.text.isEmpty()) notices.append(outcome.staleNotice);
    m_window.notify(notices);
    showClassRankNote();
}

void GridEditor::showClassRankNote()
{
    // The note is a reminder beside the grid: a grade whose settings cannot be read says so
    // when they are next needed, not here.
    const auto note = classRankNote(m_window.store(), m_state.shown);
    m_window.setClassRankNote(note.ok() ? *note : QString());
}

void GridEditor::paste()
{
    if (m_window.currentPage() != GradeWindow::ScoresPage || m_window.refuseGuest()) return;
    const QList<QStringList> block = parseTabSeparated(QGuiApplication::clipboard()->text());
    if (block.isEmpty()) return;
    ScoreGrid *grid = m_window.scoreGrid();
    const int row = grid->currentGridRow();
    const int column = grid->currentGridColumn();
    // The check needs the grid's size only: a lazy grid is not read in for it.
    CellTable shape;
    if (grid->gridModel()->isLazy()) {
        shape = CellTable(QStringList(grid->gridColumnCount()));
        shape.rows.resize(std::min<qsizetype>(grid->gridRowCount(), qsizetype(row) + block.size() + 1));
    }
    const PasteCheck check =
        checkPaste(grid->gridModel()->isLazy() ? shape : grid->table(), m_state.fields, row, column, block);
    if (!check.refusal.text.isEmpty()) {
        m_window.notify(check.refusal);
        return;
    }
    int lastRow = row, lastColumn = column;
    for (int i = 0; i < block.size() && row + i < grid->gridRowCount(); ++i) {
        for (int j = 0; j < block[i].size() && column + j < grid->gridColumnCount(); ++j) {
            grid->setCell(row + i, column + j, block[i][j]);
            lastRow = std::max(lastRow, row + i);
            lastColumn = std::max(lastColumn, column + j);
        }
    }
    m_unsavedEdits = true;
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(row - 1, column), grid->model()->index(lastRow - 1, lastColumn)),
        QItemSelectionModel::ClearAndSelect);
    if (check.cut)
        m_window.notify(
            Notice::timed(QStringLiteral("粘贴的内容超出了表格,超出的部分没有粘贴."), resultTitle, 2000));
}

void GridEditor::insertRow()
{
    // An inserted row is a record to be: only an administrator adds one.
    if (m_window.refuseGuest()) return;
    if (ScoreGrid *grid = m_window.grid(m_window.currentPage())) {
        const int at = grid->currentGridRow();
        grid->insertGridRow(at > 0 ? at : -1);
    }
    m_window.notify(Notice::timed(QStringLiteral("添加成功.注意欲添加数据输入完毕后须点击 保存修改."),
                                  QStringLiteral("保存提示!")));
    m_unsavedEdits = true;
}

void GridEditor::showRowCount(GradeWindow &window)
{
    window.setInfo(QStringLiteral("当前列表共有%1人(次)").arg(window.scoreGrid()->gridRowCount() - 1));
}

} // namespace marqivo::ui
