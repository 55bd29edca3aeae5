// SPDX-License-Identifier: GPL-3.0-or-later
// The score page's loads: the tree of classes and students and the exam selector from the
// database, the score grid of the whole grade or of the chosen node and exam (its rows fetched as
// they come into view), and "刷新". Whatever changes the grade's lists is loaded again.
#pragma once

#include "data/scoreload.h"
#include "ui/scorepagestate.h"

#include <QObject>
#include <optional>

class QTreeWidgetItem;

namespace marqivo::ui {

class GradeWindow;
class GridEditor;

class GradeLoader : public QObject
{
    Q_OBJECT
public:
    GradeLoader(GradeWindow &window, const BrowseWidgets &widgets, ScorePageState &state, GridEditor &editor,
                QObject *parent);

    // Rebuilds the tree and selector, then shows every row of gy_cj.
    void fullLoad();
    // Refills the exam selector and the tree from the database.
    void rebuild();
    // Reacts to the current selection: the unsaved-edits question, the reload, the page's work.
    // False when the user stayed with the edits: the tree and the exam selector show the edited
    // selection again and nothing was reloaded.
    bool refresh();
    void nodeSelected();
    void examChosen();
    // "刷新": the grade as saved now, with what others changed (unsaved edits asked about first).
    void reloadFromDatabase();
    // The score grid shows the current node and exam as saved.
    void reloadSelection();
    // True while the tree and the selectors are refilled: their signals are not the user's.
    bool rebuilding() const { return m_rebuilding; }

private:
    // The score grid shows the rows of `view` (of `selection`; none: every row), fetched as they
    // come into view.
    void showLazy(const std::optional<Selection> &selection, ScoreIds view);
    // The tree node and exam the score grid shows, to go back to when the user stays.
    void rememberShownSelection();
    void returnToShownSelection();
    // What the score page says while the grade has no scores: how to import, and where the
    // template is.
    QString emptyGradeText() const;

    GradeWindow &m_window;
    BrowseWidgets m_widgets;
    ScorePageState &m_state;
    GridEditor &m_editor;
    bool m_showingWholeGrade = false; // the grid holds the full load, whatever node is current
    bool m_rebuilding = false;
    QTreeWidgetItem *m_shownItem = nullptr; // valid until the next rebuild
    int m_shownExam = -1;
};

} // namespace marqivo::ui
