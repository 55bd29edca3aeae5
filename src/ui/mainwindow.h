// SPDX-License-Identifier: GPL-3.0-or-later
// MainWindow: the working window after login. It lays out the tree, the exam selector, the eight
// pages, menus, toolbar and status bar, and dispatches every command to the controller of its
// feature (browse, import, statistics, output, help, update). The controllers see it as a
// GradeWindow with the widgets of their feature; they hear each other through the grade's
// change events and the page events, which they subscribe to themselves.
#pragma once

#include "data/notice.h"
#include "data/scorestore.h"
#include "data/session.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"

#include <QMainWindow>
#include <QPointer>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace marqivo::ui {

class ScoreGrid;
class BrowseController;
class ImportController;
class StatsController;
class OutputController;
class HelpController;
class UpdateController;
class AnalysisController;
class AnalysisPanel;
class PageEvents;

// The menu commands of the main window.
struct MainActions
{
    QAction *settings = nullptr;        // &O.自主设置
    QAction *newDatabase = nullptr;     // &X.新数据库
    QAction *upload = nullptr;          // &U.上传到服务器
    QAction *importScores = nullptr;    // &R.导入成绩
    QAction *restoreBackup = nullptr;   // &B.恢复备份
    QAction *clearScores = nullptr;     // &K.清空成绩
    QAction *quit = nullptr;            // &T.退出系统
    QAction *widerColumns = nullptr;    // 增大列宽
    QAction *tallerRows = nullptr;      // 增大行高
    QAction *narrowerColumns = nullptr; // 减小列宽
    QAction *shorterRows = nullptr;     // 减少行高
    QAction *insertRow = nullptr;       // 插入一行
    QAction *insertColumn = nullptr;    // 插入一列
    QAction *hideRow = nullptr;         // 删除一行
    QAction *hideColumn = nullptr;      // 删除一列
    QAction *classRank = nullptr;       // 班级排名
    QAction *save = nullptr;            // 保存修改
    QAction *reload = nullptr;          // 刷新 (F5): what other teachers saved meanwhile
    QAction *exportTable = nullptr;     // 导出EXCEL
    QAction *emptyTable = nullptr;      // 清空数据
    QAction *scoresPage = nullptr;      // &1.总分排名窗口
    QAction *threeRatePage = nullptr;   // &2.三率统计窗口
    QAction *averagePage = nullptr;     // &3.均分统计窗口
    QAction *extremePage = nullptr;     // &4.极值查询窗口
    QAction *barChartPage = nullptr;    // &1.学科柱形图
    QAction *rankLinePage = nullptr;    // &2.个体折线图
    QAction *bandPage = nullptr;        // &3.分数段饼图
    QAction *analysisPage = nullptr;    // &5.学情分析窗口
    QAction *manual = nullptr;          // &H.使用帮助
    QAction *checkUpdate = nullptr;     // &1.检测升级
    QAction *website = nullptr;         // &2.访问官网
    QAction *about = nullptr;           // &G.关于软件
    QAction *deleteExam = nullptr;      // 删除当前考试成绩
    QAction *deleteAllExams = nullptr;  // 删除历次考试成绩
    QAction *deletionHelp = nullptr;    // 删除成绩说明
    QAction *printPreview = nullptr;    // 打印预览 (the toolbar's button and its drop-down)
    QAction *printSlips = nullptr;      // 打印成绩条
    QAction *reportCards = nullptr;     // 打印报告单 (a class or student node of the tree)
    QAction *copyCells = nullptr;       // Ctrl+C on a grid
    QAction *pasteCells = nullptr;      // Ctrl+V on the score grid
};

class MainWindow : public QMainWindow, public NoticeHost, public GradeWindow
{
    Q_OBJECT
public:
    // What names a page's table in an export's file name and a print's title: the page's title,
    // or on "学情分析" the caption of the view shown.
    QString outputCaption(int page) const;
    // The exam the file name and title of an export or print name before that caption.
    QString outputExam(int page) const;

    // Takes over from the login window: it is destroyed while this window is created.
    MainWindow(const Session &session, NoticeSink &notices, QWidget *loginWindow = nullptr);
    ~MainWindow() override;

    QMainWindow *frame() override { return this; }
    const Session &session() const override { return m_session; }
    NoticeSink &noticeSink() const override { return m_notices; }
    ScoreStore &store() override { return m_store; }
    bool databaseOpen() const override { return m_store.isOpen(); }
    Changes &changes() override { return *m_changes; }
    PageEvents &pageEvents() override { return *m_events; }

    ScoreGrid *grid(int page) const override;
    int currentPage() const override;
    void selectPage(int page) override;

    QComboBox *examSelector() const { return m_examSelector; }
    QComboBox *subjectSelector() const { return m_subjectSelector; }
    QTreeWidget *tree() const { return m_tree; }
    QProgressBar *progressBar() const override { return m_progress; }
    QTabWidget *pages() const { return m_pages; }

    QString currentExam() const override;
    QString examSelectorText() const override;
    Selection currentSelection() const override;
    int currentNodeLevel() const;
    bool importRunning() const override;

    // Empty containers (with a QVBoxLayout) that the statistics fill: the bar chart of page 3,
    // the rank-line canvas of page 4, the pie charts under the grid of page 5.
    QWidget *barChartArea() const { return m_barArea; }
    QWidget *rankLineArea() const { return m_lineArea; }
    QWidget *pieArea() const { return m_pieArea; }

    // The information line at the top right ("透明标签2") and the status bar's record summary.
    void setInfo(const QString &text) override;
    // Shows or hides the progress bar "进度条1".
    void showProgress(bool visible) override;
    QString info() const override;
    void setRecordSummary(const QString &text) override;
    QString recordSummary() const;
    void setClassRankNote(const QString &text) override;
    QString classRankNote() const;
    QString statusUserName() const;
    // The status bar's "当前考试：" with the whole name of the chosen exam.
    QString examStatusText() const;

    // Shows a notice through the notice layer; for a guest shows the refusal and returns true.
    void notify(const Notice &notice) override;
    void notify(const Notices &notices) override;
    bool refuseGuest() override;

    BrowseController &browse() { return *m_browse; }
    ImportController &importer() { return *m_import; }
    StatsController &stats() { return *m_stats; }
    OutputController &output() { return *m_output; }
    HelpController &help() { return *m_help; }
    UpdateController &updates() { return *m_update; }
    AnalysisController &analysis() { return *m_analysis; }
    AnalysisPanel *analysisPanel() const { return m_analysisPanel; }

    // The menu commands, and the toolbar buttons by index (0 … 10; separators are null).
    const MainActions &actions() const { return m_actions; }
    QAction *toolbarAction(int index) const;
    QMenu *gridMenu() const { return m_gridMenu; }
    QMenu *deleteMenu() const { return m_deleteMenu; }
    // The tree's pop-up on a class or student node for whom may not delete, or on another page.
    QMenu *nodeMenu() const { return m_nodeMenu; }
    QMenu *printMenu() const { return m_printMenu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }

    // The tree's top edge (75, or 97 on the chart pages) and height, as the layout keeps them.
    int treeTop() const { return m_treeTop; }
    int treeHeightAdjust() const { return m_treeAdjust; }

    // Opens the settings window (accounts and full marks).
    void openSettings();
    // Closes the window's resources (the release list) and ends the program, after the questions
    // of closing (unsaved edits, a running import); false when the user stayed.
    bool exitProgram() override;
    // The questions before the window closes in any way; false keeps it open.
    bool confirmClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildPages();
    // The pages' widgets send what the user does to the controllers.
    void connectPages();
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void onPageChanged(int page);
    void onToolbarButton4();
    void onTreeContextMenu(const QPoint &pos);
    void onGridRightButton(const QPoint &globalPos);
    void release();
    void layoutLeftSide();
    void showExamName();
    void fitExamList();

    const Session m_session;
    NoticeSink &m_notices;
    ScoreStore m_store;
    Changes *m_changes = nullptr;
    PageEvents *m_events = nullptr;

    QTreeWidget *m_tree = nullptr;
    QComboBox *m_examSelector = nullptr;
    QComboBox *m_subjectSelector = nullptr;
    QTabWidget *m_pages = nullptr;
    ScoreGrid *m_grids[pageCount] = {};
    AnalysisPanel *m_analysisPanel = nullptr;
    QWidget *m_barArea = nullptr;
    QWidget *m_lineArea = nullptr;
    QWidget *m_pieArea = nullptr;
    QLabel *m_info = nullptr;
    QProgressBar *m_progress = nullptr;
    QAction *m_progressAction = nullptr;
    QLabel *m_statusParts[5] = {};
    QLabel *m_examStatus = nullptr;
    QLabel *m_classRankNote = nullptr;
    QMenu *m_gridMenu = nullptr;
    QMenu *m_deleteMenu = nullptr;
    QMenu *m_nodeMenu = nullptr;
    QMenu *m_printMenu = nullptr;
    MainActions m_actions;
    QList<QAction *> m_toolbarActions;
    QToolButton *m_tableButton = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QTimer *m_updateTimer = nullptr;
    QWidget *m_left = nullptr;
    int m_treeTop = 75;
    int m_treeAdjust = 0;
    bool m_released = false;

    BrowseController *m_browse = nullptr;
    ImportController *m_import = nullptr;
    StatsController *m_stats = nullptr;
    OutputController *m_output = nullptr;
    HelpController *m_help = nullptr;
    UpdateController *m_update = nullptr;
    AnalysisController *m_analysis = nullptr;
};

} // namespace marqivo::ui
