// SPDX-License-Identifier: GPL-3.0-or-later
// The score page and what keeps the data: made of the loading of the tree, the selectors and
// the score grid; the grid's edits and save; class ranking; the grids' view commands; the
// deletions and the timed clearing; and the maintenance of the grade (backup, restore, new grade,
// upload). The window sends each command to its part.
#pragma once

#include "ui/classranker.h"
#include "ui/gradeloader.h"
#include "ui/grademaintenance.h"
#include "ui/gridcommands.h"
#include "ui/grideditor.h"
#include "ui/scoredeletion.h"
#include "ui/scorepagestate.h"

#include <QObject>

namespace marqivo::ui {

class GradeWindow;

class BrowseController : public QObject
{
    Q_OBJECT
public:
    BrowseController(GradeWindow &window, const BrowseWidgets &widgets);

    GradeLoader &loader() { return m_loader; }
    GridEditor &editor() { return m_editor; }
    ClassRanker &ranker() { return m_ranker; }
    GridCommands &gridCommands() { return m_gridCommands; }
    ScoreDeletion &deletion() { return m_deletion; }
    GradeMaintenance &maintenance() { return m_maintenance; }

    // Rebuilds the tree and selector, then shows every row of gy_cj.
    void fullLoad() { m_loader.fullLoad(); }
    // The grade's lists as the last full load read them from the database.
    const GradeLists &lists() const { return m_state.lists; }
    // The fields of gy_cj the score grid shows (without ID).
    const QList<Field> &shownFields() const { return m_state.fields; }
    bool hasUnsavedEdits() const { return m_editor.hasUnsavedEdits(); }
    // The column the score grid was last sorted by (class ranking ranks by it).
    int sortedColumn() const { return m_state.sortedColumn; }
    // True while the timed clearing of all scores runs.
    bool clearing() const { return m_deletion.clearing(); }

private:
    ScorePageState m_state;
    GridEditor m_editor;
    GradeLoader m_loader;
    ClassRanker m_ranker;
    GridCommands m_gridCommands;
    ScoreDeletion m_deletion;
    GradeMaintenance m_maintenance;
};

} // namespace marqivo::ui
