// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing and keeping the data: the tree and exam selector, the score grid's loads, edits and
// save, sorting by a header, class ranking, and the maintenance commands (deletions, clearing,
// new database, backup).
#pragma once

#include "data/gridops.h"
#include "data/maintenance.h"
#include "data/navigation.h"
#include "data/scoreload.h"
#include "data/scorestore.h"

#include <QObject>
#include <array>

class QTimer;
class QTreeWidgetItem;

namespace marqivo::ui {

class MainWindow;

// A grid's uniform column width and row height, as the grid-size commands change them.
struct GridSize
{
    int columnWidth = 0;
    int rowHeight = 0;
};

class BrowseController : public QObject
{
    Q_OBJECT
public:
    enum class GridCommand {
        WiderColumns,
        TallerRows,
        NarrowerColumns,
        ShorterRows,
        InsertRow,
        HideRow,
        HideColumn
    };

    explicit BrowseController(MainWindow &window);

    // Rebuilds the tree and selector, then shows every row of gy_cj.
    void fullLoad();
    // Refills the exam selector and the tree from the database.
    void rebuild();
    // Reacts to the current selection: the unsaved-edits question, the reload, the page's work.
    // False when the user stayed with the edits: the tree and the exam selector show the edited
    // selection again and nothing was reloaded.
    bool refresh();
    // Before anything that reads the database as saved or reloads the grid (a statistic, an
    // import, a deletion, a restore): with unsaved edits asks 保存 / 不保存 / 取消; 不保存 drops
    // them and the score grid shows the database again. False: 取消, or the save did not go
    // through; the caller stops and the edits stay.
    bool settleUnsavedEdits();
    // Before the window closes: the same question; false keeps the window open.
    bool mayClose();
    bool rebuilding() const { return m_rebuilding; }

    void nodeSelected();
    void examChosen();
    void cellEdited(int row, int column);
    void headerClicked(int page, int column);

    void save();
    // "上传到服务器" (administrator): a verified copy of this file grade, with its accounts, as a
    // new grade of the server named in Lssj.ini.
    void uploadToServer();
    // "刷新": the grade as saved now, with what others changed (unsaved edits asked about first).
    void reloadFromDatabase();
    // Ctrl+V on the score grid: a block of tab-separated texts (as a spreadsheet copies cells)
    // goes in from the cursor cell on, checked as the save will check it; then it waits for the
    // save like typed edits. An administrator's command.
    void paste();
    void gridCommand(GridCommand command);
    void classRank();

    void clearAllScores();
    void deleteCurrentExam();
    void deleteAllExams();
    void emptyTable();
    void newDatabase();
    void backup();
    // "恢复备份": a backup chosen in the backup folder replaces the grade after a confirmation.
    void restoreBackup();

    // True while the timed clearing of all scores runs.
    bool clearing() const;
    // The fields of gy_cj the score grid shows (without ID).
    const QList<Field> &shownFields() const { return m_fields; }
    // The grade's lists as the last full load read them from the database.
    const GradeLists &lists() const { return m_lists; }
    bool hasUnsavedEdits() const { return m_unsavedEdits; }
    // The column the score grid was last sorted by (class ranking ranks by it).
    int sortedColumn() const { return m_headerColumn; }
    // Remembers the grids' current uniform sizes (after the window is laid out).
    void takeGridSizes();

signals:
    // After every full load, with the grade's lists as read from the database.
    void gradeLoaded(const marqivo::GradeLists &lists);
    // After the score grid shows the current selection again.
    void selectionRefreshed();
    // A tree node was selected and the grid refreshed.
    void nodeChanged();
    void clearingChanged(bool active);

private:
    // The unsaved-edits question: 保存 saves, 不保存 drops the mark (*dropped set). True: go on.
    bool askToLeaveEdits(bool *dropped = nullptr);
    void reloadSelection();
    // The score grid shows the rows of `view` (of `selection`; none: every row), fetched as they
    // come into view.
    void showLazy(const std::optional<Selection> &selection, ScoreIds view);
    // The tree node and exam the score grid shows, to go back to when the user stays.
    void rememberShownSelection();
    void returnToShownSelection();
    // What the score page says while the grade has no scores: how to import, and where the
    // template is.
    QString emptyGradeText() const;
    // The information line after the save's "正在修改 … 记录": the rows the grid shows.
    void showRowCount();
    void startClearing();
    void clearingTick();
    void startAnimation();
    void stopAnimation();
    // The question that names what goes, then the backup offered for a whole exam or grade.
    bool confirmDeletion(const DeletionPlan &plan);
    void runDeletion(const Selection &selection, bool allExams);
    int gridSizeIndex(int page) const;

    MainWindow &m_window;
    QList<Field> m_fields;
    GradeLists m_lists;
    bool m_unsavedEdits = false;
    bool m_showingWholeGrade = false; // the grid holds the full load, whatever node is current
    std::array<GridSize, 5> m_gridSizes{};
    SortState m_sort;
    int m_headerColumn = 0;
    bool m_rebuilding = false;
    QTreeWidgetItem *m_shownItem = nullptr; // valid until the next rebuild
    int m_shownExam = -1;
    QTimer *m_clearTimer;     // drives the clearing of all scores
    QTimer *m_animationTimer; // animates the progress bar during deletions
};

} // namespace marqivo::ui
