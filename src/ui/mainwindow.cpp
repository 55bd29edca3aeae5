// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/mainwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/changes.h"
#include "ops/pages.h"
#include "stats/averages.h"
#include "ui/analysiscontroller.h"
#include "ui/analysispanel.h"
#include "ui/appicon.h"
#include "ui/browsecontroller.h"
#include "ui/gridclipboard.h"
#include "ui/helpcontroller.h"
#include "ui/importcontroller.h"
#include "ui/loginwindow.h"
#include "ui/noticelayer.h"
#include "ui/outputcontroller.h"
#include "ui/pageevents.h"
#include "ui/scoregrid.h"
#include "ui/settingswindow.h"
#include "ui/statscontroller.h"
#include "ui/updatecontroller.h"

namespace marqivo::ui {

namespace {

// The left column's fixed geometry; the tree moves down by this much on the chart pages to make
// room for the subject selector.
constexpr int kSelectorTop = 50;
// kTreeTopCharts lies 22 pixels below kTreeTop, the same 22 that onPageChanged takes off the
// tree's height on the chart pages.
constexpr int kTreeTop = 75;
constexpr int kTreeTopCharts = 97;
// The layout values are window coordinates; subtracting kLeftOrigin turns them into positions in
// the central widget.
constexpr int kLeftOrigin = 50; // the central area starts where the window's coordinate 50 is

// This makes an empty holder with a margin-free vertical layout, so whatever is later put in it
// fills it to the edges.
QWidget *chartArea(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    return w;
}

} // namespace

MainWindow *showMainWindow(const Session &session, NoticeSink &notices, QWidget *loginWindow)
{
    // The window has no parent; WA_DeleteOnClose removes it when it closes.
    auto *main = new MainWindow(session, notices, loginWindow);
    main->show();
    return main;
}

MainWindow::MainWindow(const Session &session, NoticeSink &notices, QWidget *loginWindow)
    : QMainWindow(nullptr), m_session(session), m_notices(notices)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // 1. The login window goes (its own destruction closes its connection and tray icon).
    if (loginWindow) {
        loginWindow->hide();
        // deleteLater is used rather than delete because this constructor runs inside a call from
        // the login window, which must outlive that call.
        loginWindow->deleteLater();
    }
    setWindowTitle(texts::caption);
    setWindowIcon(appIcon());

    // The grade's change events and the pages' events come first: the controllers subscribe to
    // them as they are made.
    m_changes = new Changes(this);
    m_events = new PageEvents(this);
    buildPages();
    m_browse = new BrowseController(*this, {m_tree, m_examSelector, m_subjectSelector});
    m_import = new ImportController(*this);
    m_stats = new StatsController(*this, {m_barArea, m_lineArea, m_pieArea, m_subjectSelector});
    // The two lambdas let the output controller ask, page by page, for the exam and caption to
    // print; on the analysis page both come from the analysis controller.
    m_output = new OutputController(*this, {m_barArea, m_lineArea, m_pages,
                                            [this](int page) { return outputExam(page); },
                                            [this](int page) { return outputCaption(page); }});
    m_help = new HelpController(*this);
    m_update = new UpdateController(*this);
    m_analysis = new AnalysisController(*this, *m_analysisPanel);
    connectPages();
    buildMenus();
    buildToolbar();
    buildStatusBar();

    // 3. Place the window over the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        // The window covers the available screen but is never smaller than 800 by 600; an
        // available 1920 by 1040 gives 1916 by 1010 at offset 1, 1.
        setGeometry(r.x() + 1, r.y() + 1, std::max(800, r.width() - 4), std::max(600, r.height() - 30));
    }
    m_pages->setCurrentIndex(ScoresPage);
    // The score grid is hidden before the load below and shown again after it.
    scoreGrid()->hide();

    // 5. The window's own connection.
    if (const Status opened = m_store.open(m_session.grade); !opened)
        QTimer::singleShot(0, this, [this, why = opened.error()] {
            notify(Notice::info(why, QStringLiteral("操作提示!")));
        });

    // 6. Load the grid, tree and selectors.
    if (m_store.isOpen()) m_browse->loader().fullLoad();
    scoreGrid()->show();

    // 7. Workbooks dropped on the window are imported.
    setAcceptDrops(true);

    // 8. The grids' current uniform sizes.
    m_browse->gridCommands().takeGridSizes();

    // 9. Page 0's enabling.
    onPageChanged(ScoresPage);

    // 10. The start-up update check, once, ten seconds from now; the tray icon.
    m_updateTimer = new QTimer(this);
    m_updateTimer->setObjectName(QStringLiteral("时钟4"));
    m_updateTimer->setInterval(10000);
    connect(m_updateTimer, &QTimer::timeout, this, [this] {
        // The timer stops itself at its first timeout, so the start-up check runs only once, ten
        // seconds after the window was made.
        m_updateTimer->stop();
        m_update->startupCheck();
    });
    m_updateTimer->start();
    m_tray = new QSystemTrayIcon(appIcon(), this);
    m_tray->setToolTip(texts::caption);
    if (QSystemTrayIcon::isSystemTrayAvailable()) m_tray->show();
}

MainWindow::~MainWindow()
{
    release();
}

void MainWindow::buildPages()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);

    m_examSelector = new QComboBox(central);
    m_examSelector->setObjectName(QStringLiteral("组合框1"));
    m_examSelector->setPlaceholderText(pagetexts::noExamChosen);
    m_subjectSelector = new QComboBox(central);
    m_subjectSelector->setObjectName(QStringLiteral("学科组合框"));
    m_subjectSelector->setPlaceholderText(pagetexts::chooseSubject);
    m_subjectSelector->hide();
    m_tree = new QTreeWidget(central);
    m_tree->setObjectName(QStringLiteral("树型框1"));
    m_tree->setHeaderHidden(true);
    // Right-button releases on the tree are caught in eventFilter and open the tree's menus.
    m_tree->viewport()->installEventFilter(this);

    m_pages = new QTabWidget(central);
    m_pages->setObjectName(QStringLiteral("高级选择夹1"));
    // These are object names by page index; only the pages that get a ScoreGrid of their own read
    // them.
    const QString gridNames[pageCount] = {
        QStringLiteral("高级表格"),  QStringLiteral("高级表格1"), QStringLiteral("高级表格2"), {}, {},
        QStringLiteral("高级表格5"), QStringLiteral("高级表格6")};
    for (int page = 0; page < pageCount; ++page) {
        QWidget *content = nullptr;
        if (page == AnalysisPage) {
            // The analysis page's grid belongs to its panel, but it still fills the page's slot in
            // m_grids and opens the grid menu.
            content = m_analysisPanel = new AnalysisPanel(m_pages);
            m_grids[page] = m_analysisPanel->grid();
            connect(m_grids[page], &ScoreGrid::rightButtonPressed, this, &MainWindow::onGridRightButton);
        } else if (page == BarChartPage) {
            content = m_barArea = chartArea(m_pages);
            m_barArea->setObjectName(QStringLiteral("柱状图控件"));
        } else if (page == RankLinePage) {
            content = m_lineArea = chartArea(m_pages);
            m_lineArea->setObjectName(QStringLiteral("画板1"));
        } else {
            auto *g = new ScoreGrid(m_pages);
            g->setObjectName(gridNames[page]);
            m_grids[page] = g;
            content = g;
            if (page == BandPage) {
                // On the band page the grid sits above the pie area in a splitter, and the stretch
                // factors give the pie two parts of any extra height for the grid's one.
                auto *split = new QSplitter(Qt::Vertical, m_pages);
                split->addWidget(g);
                m_pieArea = chartArea(split);
                m_pieArea->setObjectName(QStringLiteral("饼形图区域"));
                split->addWidget(m_pieArea);
                split->setStretchFactor(0, 1);
                split->setStretchFactor(1, 2);
                content = split;
            }
            const bool rightOnRelease = (page == ExtremePage);
            // The extreme page opens its menu on release and every other grid on press.
            connect(g, rightOnRelease ? &ScoreGrid::rightButtonReleased : &ScoreGrid::rightButtonPressed,
                    this, &MainWindow::onGridRightButton);
        }
        // Tabs are added in page order, so a page number equals its tab index; currentPage and
        // selectPage rely on this.
        m_pages->addTab(content, pageTitle(page));
    }
    // Only administrators may edit score cells, whichever row and column.
    scoreGrid()->setEditGuard([this](int, int) { return m_session.isAdministrator(); });
    // The names stay in view while the grids scroll to the right: the score page's columns up to
    // 姓名, the class (or item) column of the others.
    scoreGrid()->setFrozenColumnCount(5);
    for (int page : {ThreeRatePage, AveragePage, BandPage, ExtremePage})
        grid(page)->setFrozenColumnCount(1);
    grid(AveragePage)->setRowLabels(averageRowLabel);
    // Exam names are longer than the selector is wide: its list is as wide as the longest, and the
    // selector, each item and the status bar tell the whole name.
    connect(m_examSelector->model(), &QAbstractItemModel::rowsInserted, this, &MainWindow::fitExamList);
    connect(m_examSelector->model(), &QAbstractItemModel::modelReset, this, &MainWindow::fitExamList);
    layoutLeftSide();
}

void MainWindow::connectPages()
{
    GradeLoader &loader = m_browse->loader();
    GridCommands &gridCommands = m_browse->gridCommands();
    connect(scoreGrid(), &ScoreGrid::editCompleted, &m_browse->editor(), &GridEditor::cellEdited);
    for (int page : {ScoresPage, ThreeRatePage, AnalysisPage})
        connect(grid(page), &ScoreGrid::headerClicked, this,
                [&gridCommands, page](int, int column) { gridCommands.headerClicked(page, column); });
    connect(m_pages, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [&loader](QTreeWidgetItem *current) {
        // While the loader rebuilds the tree or the selectors, their change signals are ignored,
        // so a rebuild does not start another load.
        if (current && !loader.rebuilding()) loader.nodeSelected();
    });
    connect(m_examSelector, &QComboBox::currentIndexChanged, this, [this, &loader](int index) {
        // The exam's name is refreshed even during a rebuild; a cleared selector (index -1) loads
        // nothing.
        showExamName();
        if (index >= 0 && !loader.rebuilding()) loader.examChosen();
    });
    connect(m_subjectSelector, &QComboBox::currentIndexChanged, this, [this, &loader](int index) {
        if (index >= 0 && !loader.rebuilding()) m_stats->subjectChosen(index);
    });
}

void MainWindow::buildMenus()
{
    // Each command's action is stored in its member, so onPageChanged, the shortcuts and the
    // shared menus can reach it later.
    auto add = [this](QMenu *menu, QAction *&member, const QString &caption, auto slot) {
        member = menu->addAction(caption);
        connect(member, &QAction::triggered, this, slot);
        return member;
    };
    QMenu *system = menuBar()->addMenu(QStringLiteral("&E.系统设置"));
    add(system, m_actions.settings, QStringLiteral("&O.自主设置"), [this] { openSettings(); });
    system->addSeparator();
    add(system, m_actions.newDatabase, QStringLiteral("&X.新数据库"),
        [this] { m_browse->maintenance().newDatabase(); });
    add(system, m_actions.upload, QStringLiteral("&U.上传到服务器"), [this] {
        if (!refuseGuest()) m_browse->maintenance().uploadToServer();
    });
    add(system, m_actions.restoreBackup, QStringLiteral("&B.恢复备份"),
        [this] { m_browse->maintenance().restoreBackup(); });
    system->addSeparator();
    add(system, m_actions.importScores, QStringLiteral("&R.导入成绩"),
        [this] { m_import->importFromDialog(); });
    system->addSeparator();
    add(system, m_actions.clearScores, QStringLiteral("&K.清空成绩"),
        [this] { m_browse->deletion().clearAllScores(); });
    system->addSeparator();
    add(system, m_actions.quit, QStringLiteral("&T.退出系统"), [this] { exitProgram(); });

    m_gridMenu = new QMenu(QStringLiteral("表格操作"), this);
    using GC = GridCommands::Command;
    add(m_gridMenu, m_actions.widerColumns, QStringLiteral("增大列宽"),
        [this] { m_browse->gridCommands().run(GC::WiderColumns); });
    add(m_gridMenu, m_actions.tallerRows, QStringLiteral("增大行高"),
        [this] { m_browse->gridCommands().run(GC::TallerRows); });
    add(m_gridMenu, m_actions.narrowerColumns, QStringLiteral("减小列宽"),
        [this] { m_browse->gridCommands().run(GC::NarrowerColumns); });
    add(m_gridMenu, m_actions.shorterRows, QStringLiteral("减少行高"),
        [this] { m_browse->gridCommands().run(GC::ShorterRows); });
    m_gridMenu->addSeparator();
    add(m_gridMenu, m_actions.insertRow, QStringLiteral("插入一行"),
        [this] { m_browse->editor().insertRow(); });
    // The column insert has an empty command and stays disabled; onPageChanged keeps it so on
    // every page.
    add(m_gridMenu, m_actions.insertColumn, QStringLiteral("插入一列"), [] {})->setEnabled(false);
    add(m_gridMenu, m_actions.hideRow, QStringLiteral("删除一行"),
        [this] { m_browse->gridCommands().run(GC::HideRow); });
    add(m_gridMenu, m_actions.hideColumn, QStringLiteral("删除一列"),
        [this] { m_browse->gridCommands().run(GC::HideColumn); });
    m_gridMenu->addSeparator();
    add(m_gridMenu, m_actions.classRank, QStringLiteral("班级排名"),
        [this] { m_browse->ranker().classRank(); });
    add(m_gridMenu, m_actions.save, QStringLiteral("保存修改"), [this] { m_browse->editor().save(); });
    add(m_gridMenu, m_actions.reload, QStringLiteral("刷新"),
        [this] { m_browse->loader().reloadFromDatabase(); });
    m_gridMenu->addSeparator();
    add(m_gridMenu, m_actions.exportTable, QStringLiteral("导出EXCEL"), [this] { m_output->exportTable(); });
    m_gridMenu->addSeparator();
    add(m_gridMenu, m_actions.emptyTable, QStringLiteral("清空数据"),
        [this] { m_browse->gridCommands().emptyTable(); });

    QMenu *analysis = menuBar()->addMenu(QStringLiteral("&E.数据分析"));
    add(analysis, m_actions.scoresPage, QStringLiteral("&1.总分排名窗口"),
        [this] { selectPage(ScoresPage); });
    analysis->addSeparator();
    add(analysis, m_actions.threeRatePage, QStringLiteral("&2.三率统计窗口"),
        [this] { selectPage(ThreeRatePage); });
    analysis->addSeparator();
    add(analysis, m_actions.averagePage, QStringLiteral("&3.均分统计窗口"),
        [this] { selectPage(AveragePage); });
    analysis->addSeparator();
    add(analysis, m_actions.extremePage, QStringLiteral("&4.极值查询窗口"),
        [this] { selectPage(ExtremePage); });
    analysis->addSeparator();
    add(analysis, m_actions.analysisPage, QStringLiteral("&5.学情分析窗口"),
        [this] { selectPage(AnalysisPage); });

    QMenu *charts = menuBar()->addMenu(QStringLiteral("&L.图表分析"));
    add(charts, m_actions.barChartPage, QStringLiteral("&1.学科柱形图"),
        [this] { selectPage(BarChartPage); });
    charts->addSeparator();
    add(charts, m_actions.rankLinePage, QStringLiteral("&2.个体折线图"),
        [this] { selectPage(RankLinePage); });
    charts->addSeparator();
    add(charts, m_actions.bandPage, QStringLiteral("&3.分数段饼图"), [this] { selectPage(BandPage); });

    // Printing: the page's table, an exam's slips, the report cards of the tree's class or student.
    m_printMenu = menuBar()->addMenu(QStringLiteral("&P.打印输出"));
    add(m_printMenu, m_actions.printPreview, QStringLiteral("打印预览"), [this] { m_output->print(); });
    m_printMenu->addSeparator();
    add(m_printMenu, m_actions.printSlips, QStringLiteral("打印成绩条"), [this] { m_output->printSlips(); });
    add(m_printMenu, m_actions.reportCards, QStringLiteral("打印报告单"),
        [this] { m_output->reportCards(); });
    m_actions.printSlips->setShortcut(QStringLiteral("Ctrl+Shift+P"));

    QMenu *about = menuBar()->addMenu(QStringLiteral("&H.关于本软"));
    add(about, m_actions.manual, QStringLiteral("&H.使用帮助"), [this] { m_help->manual(); });
    about->addSeparator();
    add(about, m_actions.checkUpdate, QStringLiteral("&1.检测升级"), [this] { m_update->checkNow(); });
    add(about, m_actions.website, QStringLiteral("&2.访问官网"), [this] { m_update->openWebsite(); });
    about->addSeparator();
    add(about, m_actions.about, QStringLiteral("&G.关于软件"), [this] { m_help->about(); });

    m_deleteMenu = new QMenu(QStringLiteral("弹出删除"), this);
    add(m_deleteMenu, m_actions.deleteExam, QStringLiteral("删除当前考试成绩"),
        [this] { m_browse->deletion().deleteCurrentExam(); });
    m_deleteMenu->addSeparator();
    add(m_deleteMenu, m_actions.deleteAllExams, QStringLiteral("删除历次考试成绩"),
        [this] { m_browse->deletion().deleteAllExams(); });
    m_deleteMenu->addSeparator();
    add(m_deleteMenu, m_actions.deletionHelp, QStringLiteral("删除成绩说明"),
        [this] { m_help->deletionHelp(); });
    // The report cards of a node are for everyone: on the administrator's score page they head the
    // delete menu, elsewhere they have a menu of their own.
    m_deleteMenu->insertAction(m_actions.deleteExam, m_actions.reportCards);
    // One report-card action sits in the print menu, the delete menu and the node menu, so
    // enabling or triggering it is the same in all three.
    m_deleteMenu->insertSeparator(m_actions.deleteExam);
    m_nodeMenu = new QMenu(QStringLiteral("弹出节点"), this);
    m_nodeMenu->addAction(m_actions.reportCards);

    // The usual keys. Commands that live only in pop-up menus are also the window's own, so that
    // their keys work wherever the focus is in the window.
    m_actions.importScores->setShortcut(QKeySequence::Open);
    m_actions.save->setShortcut(QKeySequence::Save);
    m_actions.exportTable->setShortcut(QStringLiteral("Ctrl+E"));
    m_actions.reload->setShortcut(Qt::Key_F5);
    m_actions.manual->setShortcut(QKeySequence::HelpContents);
    addActions({m_actions.save, m_actions.exportTable, m_actions.reload});

    // Copy and paste belong to the grids: a cell being edited keeps its own.
    m_actions.copyCells = new QAction(QStringLiteral("复制"), this);
    m_actions.copyCells->setShortcut(QKeySequence::Copy);
    connect(m_actions.copyCells, &QAction::triggered, this, [this] {
        if (const ScoreGrid *g = grid(currentPage())) copySelection(*g);
    });
    m_actions.pasteCells = new QAction(QStringLiteral("粘贴"), this);
    m_actions.pasteCells->setShortcut(QKeySequence::Paste);
    connect(m_actions.pasteCells, &QAction::triggered, this, [this] { m_browse->editor().paste(); });
    for (QAction *a : {m_actions.copyCells, m_actions.pasteCells}) {
        // With this context, Ctrl+C and Ctrl+V fire only while the focus is in a grid or its
        // children; the null slots of the chart pages are skipped.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        for (ScoreGrid *g : m_grids)
            if (g) g->addAction(a);
    }
}

void MainWindow::buildToolbar()
{
    QToolBar *bar = addToolBar(QStringLiteral("工具条1"));
    bar->setObjectName(QStringLiteral("工具条1"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each button appends its action and each separator appends a null entry, so the indices are 0
    // settings, 1 import, 2 separator, 3 backup, 4 new database, 5 separator, 6 table button, 7
    // help, 8 separator, 9 print, 10 quit; onPageChanged uses these numbers.
    auto add = [&](const QString &text, const QString &tip, auto slot) {
        QAction *a = bar->addAction(toolbarIcon(text), text);
        // An empty tip falls back to the button's text.
        a->setToolTip(tip.isEmpty() ? text : tip);
        connect(a, &QAction::triggered, this, slot);
        m_toolbarActions.append(a);
        return a;
    };
    auto separator = [&] {
        bar->addSeparator();
        m_toolbarActions.append(nullptr);
    };
    add(QStringLiteral("自主设置"), QStringLiteral("设置满分值、主科和登录用户"), [this] { openSettings(); });
    add(QStringLiteral("导入成绩"), QStringLiteral("从电子表格快速学生导入并处理成绩"),
        [this] { m_import->importFromDialog(); });
    separator();
    add(QStringLiteral("数据备份"), QStringLiteral("一键备份万无一失"),
        [this] { m_browse->maintenance().backup(); });
    add(QStringLiteral("新数据库"), QStringLiteral("建议新的数据库或快速计算"),
        [this] { onToolbarButton4(); });
    separator();
    m_tableButton = new QToolButton(bar);
    m_tableButton->setText(QStringLiteral("表格操作"));
    m_tableButton->setToolTip(QStringLiteral("操作当前表格的行和列"));
    m_tableButton->setIcon(toolbarIcon(QStringLiteral("表格操作")));
    m_tableButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_tableButton->setMenu(m_gridMenu);
    // The button has no command of its own: a click anywhere on it opens the menu.
    m_tableButton->setPopupMode(QToolButton::InstantPopup);
    // addWidget's action takes index 6, which onPageChanged disables together with the button
    // itself.
    m_toolbarActions.append(bar->addWidget(m_tableButton));
    add(QStringLiteral("操作提示"), QStringLiteral("如果迷糊了就呼叫我"),
        [this] { m_help->pageHelp(currentPage()); });
    separator();
    QAction *print =
        add(QStringLiteral("打印预览"), QStringLiteral("打印或预览当前表格"), [this] { m_output->print(); });
    print->setShortcut(QKeySequence::Print);
    // Its arrow opens the other print commands.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(print))) {
        button->setMenu(m_printMenu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    add(QStringLiteral("退出系统"), QString(), [this] { exitProgram(); });
    m_toolbarActions.last()->setToolTip(QString());

    auto *spacer = new QWidget(bar);
    // The expanding spacer pushes the progress bar, the cancel action and the info label to the
    // right end.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("进度条1"));
    m_progress->setMaximumWidth(220);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->hide();
    // The bar is hidden through both its widget and its toolbar action, and showProgress switches
    // both.
    m_progressAction = bar->addWidget(m_progress);
    m_progressAction->setVisible(false);
    bar->addAction(m_import->cancelAction());
    m_info = new QLabel(bar);
    m_info->setObjectName(QStringLiteral("透明标签2"));
    m_info->setMinimumWidth(260);
    m_info->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(m_info);
}

void MainWindow::buildStatusBar()
{
    // A guest enters without a name; the status bar says who it is.
    const QString user = m_session.isAdministrator() ? m_session.userName : QStringLiteral("游客");
    // Index 1 holds the user and index 4 the record summary; the zero width at index 4 adds that
    // part with a stretch of 1, so it takes the rest of the bar.
    const QString texts[5] = {QStringLiteral("当前用户："), user, QStringLiteral("当前版本："),
                              texts::caption, QString()};
    const int widths[5] = {70, 70, 70, 250, 0};
    for (int i = 0; i < 5; ++i) {
        m_statusParts[i] = new QLabel(texts[i], statusBar());
        if (widths[i] > 0) {
            m_statusParts[i]->setMinimumWidth(widths[i]);
            statusBar()->addWidget(m_statusParts[i]);
        } else {
            statusBar()->addWidget(m_statusParts[i], 1);
        }
    }
    m_classRankNote = new QLabel(statusBar());
    m_classRankNote->setObjectName(QStringLiteral("班名提示"));
    m_classRankNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_classRankNote->hide();
    // Permanent widgets stay at the right and are not hidden by temporary status messages.
    statusBar()->addPermanentWidget(m_classRankNote);
    m_examStatus = new QLabel(statusBar());
    m_examStatus->setObjectName(QStringLiteral("当前考试"));
    statusBar()->addPermanentWidget(m_examStatus);
    // The exam label must exist before this call; showExamName checks for it because it can run
    // earlier, from the selector's signals.
    showExamName();
    statusBar()->setFixedHeight(25);
    statusBar()->setSizeGripEnabled(false);
}

void MainWindow::showExamName()
{
    const QString exam = currentExam();
    m_examSelector->setToolTip(exam.isEmpty() ? m_examSelector->placeholderText() : exam);
    if (m_examStatus)
        m_examStatus->setText(QStringLiteral("当前考试：") +
                              (exam.isEmpty() ? QStringLiteral("未选择") : exam));
}

void MainWindow::fitExamList()
{
    // The popup list must fit the widest name; with a widest name of 300 pixels and a 17-pixel
    // scroll bar it gets at least 341, and never less than the selector itself.
    const QFontMetrics metrics(m_examSelector->view()->font());
    int widest = 0;
    for (int i = 0; i < m_examSelector->count(); ++i) {
        const QString name = m_examSelector->itemText(i);
        widest = std::max(widest, metrics.horizontalAdvance(name));
        m_examSelector->setItemData(i, name, Qt::ToolTipRole);
    }
    // Room for the item's margins and a scroll bar beside the longest name.
    const int scrollBar = m_examSelector->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_examSelector->view()->setMinimumWidth(std::max(m_examSelector->width(), widest + 24 + scrollBar));
    showExamName();
}

QString MainWindow::examStatusText() const
{
    return m_examStatus ? m_examStatus->text() : QString();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A right-button release on the tree opens a menu and is consumed; every other event goes on
    // as usual.
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::RightButton) {
            onTreeContextMenu(me->globalPosition().toPoint());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

ScoreGrid *MainWindow::grid(int page) const
{
    // Pages out of range give null, and so do the chart pages, which have no grid.
    return (page >= 0 && page < pageCount) ? m_grids[page] : nullptr;
}

QString MainWindow::outputExam(int page) const
{
    return page == AnalysisPage ? m_analysis->outputSubject() : currentExam();
}

QString MainWindow::outputCaption(int page) const
{
    return page == AnalysisPage ? m_analysis->outputCaption() : pageTitle(page);
}
int MainWindow::currentPage() const
{
    return m_pages->currentIndex();
}

void MainWindow::selectPage(int page)
{
    // setCurrentIndex emits nothing for the page already shown, so the setup is run directly to
    // refresh it.
    if (page == currentPage())
        onPageChanged(page);
    else
        m_pages->setCurrentIndex(page);
}

QString MainWindow::currentExam() const
{
    // With index -1 the selector shows its placeholder, which is not an exam, so the result is
    // empty.
    return m_examSelector->currentIndex() >= 0 ? m_examSelector->currentText() : QString();
}

QString MainWindow::examSelectorText() const
{
    return m_examSelector->currentIndex() >= 0 ? m_examSelector->currentText()
                                               : m_examSelector->placeholderText();
}

// The level counts the item and its ancestors: 0 for no item, 1 for a top node, 2 for its child, 3
// for a grandchild.
int MainWindow::currentNodeLevel() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    if (!item) return 0;
    int level = 1;
    for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        ++level;
    return level;
}

Selection MainWindow::currentSelection() const
{
    Selection s;
    s.exam = currentExam();
    const QTreeWidgetItem *item = m_tree->currentItem();
    // A level-3 item is a student whose parent is the class; levels 0 and 1, and any deeper level,
    // select the whole grade.
    switch (currentNodeLevel()) {
    case 2:
        s.level = NodeLevel::Class;
        s.className = item->text(0);
        break;
    case 3:
        s.level = NodeLevel::Student;
        s.className = item->parent()->text(0);
        s.student = item->text(0);
        break;
    default:
        s.level = NodeLevel::Grade;
        break;
    }
    return s;
}

void MainWindow::setInfo(const QString &text)
{
    m_info->setText(text);
}
QString MainWindow::info() const
{
    return m_info->text();
}
void MainWindow::setRecordSummary(const QString &text)
{
    m_statusParts[4]->setText(text);
}
QString MainWindow::recordSummary() const
{
    return m_statusParts[4]->text();
}
void MainWindow::setClassRankNote(const QString &text)
{
    // The note may be set before the status bar is built, so a missing label is skipped.
    if (!m_classRankNote) return;
    m_classRankNote->setText(text);
    m_classRankNote->setToolTip(text);
    m_classRankNote->setVisible(!text.isEmpty());
}
QString MainWindow::classRankNote() const
{
    return m_classRankNote ? m_classRankNote->text() : QString();
}
QString MainWindow::statusUserName() const
{
    return m_statusParts[1]->text();
}

void MainWindow::showProgress(bool visible)
{
    m_progressAction->setVisible(visible);
    m_progress->setVisible(visible);
}

void MainWindow::notify(const Notice &notice)
{
    showNotice(this, notice);
}
void MainWindow::notify(const Notices &notices)
{
    showNotices(this, notices);
}

bool MainWindow::importRunning() const
{
    return m_import->isRunning();
}

// The result is true when the user is a guest, after the refusal notice is shown; callers stop on
// true.
bool MainWindow::refuseGuest()
{
    if (m_session.isAdministrator()) return false;
    notify(guestRefusal());
    return true;
}

QAction *MainWindow::toolbarAction(int index) const
{
    return m_toolbarActions.value(index);
}

void MainWindow::onPageChanged(int page)
{
    // Only the bar and line pages count as charts here; the band page keeps its grid and the grid
    // commands.
    const bool charts = (page == BarChartPage || page == RankLinePage);
    m_examSelector->setVisible(page != RankLinePage);
    m_subjectSelector->setVisible(charts);
    // The line page always starts on the first subject; the index change reaches subjectChosen(0)
    // unless the loader is rebuilding.
    if (page == RankLinePage && m_subjectSelector->count() > 0 && m_subjectSelector->currentIndex() != 0)
        m_subjectSelector->setCurrentIndex(0);

    QAction *button4 = m_toolbarActions[4];
    static const QString button4Texts[3] = {QStringLiteral("新数据库"), QStringLiteral("一键三率"),
                                            QStringLiteral("一键均分")};
    // Button 4 is active only on the pages up to AveragePage, and its text is taken from
    // button4Texts by page number, the same three pages that onToolbarButton4 handles.
    button4->setEnabled(page <= AveragePage);
    if (page <= AveragePage) {
        button4->setText(button4Texts[page]);
        button4->setIcon(toolbarIcon(button4Texts[page]));
    }
    m_toolbarActions[6]->setEnabled(!charts);
    m_tableButton->setEnabled(!charts);
    // Settings, import and backup (indices 0, 1 and 3) work only on the score page.
    for (int i : {0, 1, 3})
        m_toolbarActions[i]->setEnabled(page == ScoresPage);

    // The score page's own commands; the chart pages leave them as they were.
    if (!charts)
        for (QAction *a : {m_actions.classRank, m_actions.save, m_actions.insertRow})
            a->setEnabled(page == ScoresPage);
    m_actions.insertColumn->setEnabled(false);

    const bool modeLabel = (page == BarChartPage || page == RankLinePage || page == BandPage);
    setInfo(modeLabel ? pageTitle(page) + QStringLiteral("模式")
                      : QStringLiteral("当前处于") + pageTitle(page));

    // The tree makes room for the subject selector on the chart pages.
    if (charts && m_treeTop == kTreeTop) {
        m_treeTop = kTreeTopCharts;
        m_treeAdjust = -22;
    } else if (!charts && m_treeTop == kTreeTopCharts) {
        m_treeTop = kTreeTop;
        m_treeAdjust = 0;
    }
    layoutLeftSide();
    // The statistics controller hears of every page change; the analysis controller only when its
    // own page is shown.
    m_stats->pageShown(page);
    if (page == AnalysisPage) m_analysis->pageShown();
}

void MainWindow::onToolbarButton4()
{
    switch (currentPage()) {
    case ScoresPage:
        m_browse->maintenance().newDatabase();
        break;
    case ThreeRatePage:
        m_stats->threeRates();
        break;
    case AveragePage:
        m_stats->averages();
        break;
    default:
        break;
    }
}

void MainWindow::onTreeContextMenu(const QPoint &globalPos)
{
    // An administrator on the score page gets the delete menu, headed by the report cards.
    if (m_session.isAdministrator() && currentPage() == ScoresPage) {
        m_deleteMenu->popup(globalPos);
        return;
    }
    // Report cards only read: a guest gets them on a class or student node (the click made it the
    // current one), the refusal elsewhere.
    const QTreeWidgetItem *item = m_tree->itemAt(m_tree->viewport()->mapFromGlobal(globalPos));
    // An item with a parent is a class or student node; a top node or empty space gives the
    // refusal, to administrators off the score page as well.
    if (item && item->parent()) {
        m_nodeMenu->popup(globalPos);
        return;
    }
    refuseGuest();
}

void MainWindow::onGridRightButton(const QPoint &globalPos)
{
    m_gridMenu->popup(globalPos);
}

void MainWindow::layoutLeftSide()
{
    QWidget *central = centralWidget();
    if (!central) return;
    const int W = central->width();
    // H is the window height the layout numbers were written for: the central height plus 132.
    const int H = central->height() + kLeftOrigin + 82; // the window height the layout rules speak of
    const int T = 120;
    m_examSelector->setGeometry(8, kSelectorTop - kLeftOrigin + 4, T, 24);
    m_subjectSelector->setGeometry(8, 72 - kLeftOrigin + 4, T, 22);
    // The tree starts at y = 75 - 50 + 4 = 29 and is H - 159 high, never below 50; with a central
    // height of 600 it is 573 high, 22 less on the chart pages.
    m_tree->setGeometry(8, m_treeTop - kLeftOrigin + 4, T, std::max(50, H - 159 + m_treeAdjust));
    // The tabs start right of the 120-pixel left column, at x = 136, and are at least 100 by 100.
    m_pages->setGeometry(T + 16, 4, std::max(100, W - T - 22), std::max(100, central->height() - 8));
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutLeftSide();
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted; the files are sorted out on drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // Only local files are imported; if no URL is local, the drop is not accepted.
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        m_import->importFiles(paths);
    }
}

void MainWindow::openSettings()
{
    auto *w = new SettingsWindow(*this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // A guest still sees the settings window, and after it the refusal notice.
    if (!m_session.isAdministrator()) refuseGuest();
}

void MainWindow::release()
{
    // The flag lets release run once, whether from exitProgram, closeEvent or the destructor.
    if (m_released) return;
    m_released = true;
    if (m_updateTimer) m_updateTimer->stop();
    m_store.close();
    if (m_tray) m_tray->hide();
}

bool MainWindow::confirmClose()
{
    // The editor is asked first; if it refuses, the import controller is not asked.
    return m_browse->editor().mayClose() && m_import->allowClose();
}

bool MainWindow::exitProgram()
{
    if (!confirmClose()) return false;
    release();
    QApplication::exit(0);
    return true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // After exitProgram has released, a close goes through without asking again; otherwise a
    // refused confirmation keeps the window open.
    if (m_released || confirmClose()) {
        release();
        event->accept();
        return;
    }
    event->ignore();
}

} // namespace marqivo::ui
