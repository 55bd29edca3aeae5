// SPDX-License-Identifier: GPL-3.0-or-later
// GradeWindow: the working window of one open grade as its controllers and sub-windows see it:
// the session and the grade's connection, the change events of the grade, the notices, the
// status line, and the page and selection the user is on. The main window implements it and
// hands each controller the widgets of its own feature besides; nothing below the main window
// knows the main window itself.
#pragma once

#include "data/notice.h"
#include "data/selection.h"
#include "data/session.h"

#include <QString>

class QMainWindow;
class QProgressBar;

namespace marqivo {
class Changes;
class ScoreStore;
} // namespace marqivo

namespace marqivo::ui {

class PageEvents;
class ScoreGrid;

namespace pagetexts {
inline const QString noExamChosen = QStringLiteral("请选择考试内容");
inline const QString root = QStringLiteral("年级显示");
inline const QString chooseSubject = QStringLiteral("请选择考试科目");
} // namespace pagetexts

class GradeWindow
{
public:
    enum Page {
        ScoresPage = 0,
        ThreeRatePage = 1,
        AveragePage = 2,
        BarChartPage = 3,
        RankLinePage = 4,
        BandPage = 5,
        ExtremePage = 6,
        AnalysisPage = 7
    };
    static constexpr int pageCount = 8;
    static QString pageTitle(int page);

    // The window itself: the parent of the dialogs and of the controllers.
    virtual QMainWindow *frame() = 0;
    virtual const Session &session() const = 0;
    virtual ScoreStore &store() = 0;
    virtual bool databaseOpen() const = 0;
    // What the operations run from this window announce (one object for the open grade).
    virtual Changes &changes() = 0;
    // What the pages tell each other.
    virtual PageEvents &pageEvents() = 0;

    // Shows a notice through the notice layer; for a guest shows the refusal and returns true.
    virtual void notify(const Notice &notice) = 0;
    virtual void notify(const Notices &notices) = 0;
    virtual bool refuseGuest() = 0;

    // The information line at the top right ("透明标签2"), the status bar's record summary and
    // the progress bar "进度条1".
    virtual void setInfo(const QString &text) = 0;
    virtual QString info() const = 0;
    virtual void setRecordSummary(const QString &text) = 0;
    // The status bar's note on the 班名 of the rows shown (stale after an edit); empty: none.
    virtual void setClassRankNote(const QString &text) = 0;
    virtual void showProgress(bool visible) = 0;
    virtual QProgressBar *progressBar() const = 0;

    virtual int currentPage() const = 0;
    virtual void selectPage(int page) = 0;
    // The grid of a page (0, 1, 2, 5, 6, 7); nullptr on the chart pages.
    virtual ScoreGrid *grid(int page) const = 0;
    ScoreGrid *scoreGrid() const { return grid(ScoresPage); }
    // The text of the selector's current item; empty when no exam is chosen.
    virtual QString currentExam() const = 0;
    // The same, or the selector's placeholder when no exam is chosen.
    virtual QString examSelectorText() const = 0;
    // The tree's current node as a selection (level, exam, class, student).
    virtual Selection currentSelection() const = 0;

    // True while an import runs (its worker holds the grade).
    virtual bool importRunning() const = 0;
    // Closes the window's resources and ends the program, after the questions of closing; false
    // when the user stayed.
    virtual bool exitProgram() = 0;

protected:
    ~GradeWindow() = default;
};

} // namespace marqivo::ui
