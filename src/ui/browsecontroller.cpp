// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browsecontroller.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>

#include "data/celltable.h"
#include "data/config.h"
#include "data/gradecopy.h"
#include "data/gridops.h"
#include "data/installation.h"
#include "data/maintenance.h"
#include "data/navigation.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"
#include "stats/pages.h"
#include "stats/statsoutcome.h"
#include "stats/threerate.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"
#include "ui/statscontroller.h"

namespace marqivo::ui {

namespace {
// The title of the result notices in this file.
const QString resultTitle = QStringLiteral("操作提示!");

// Blocks the window's reactions to the tree and selectors while they are refilled.
class RebuildGuard
{
public:
    // Saves the flag's old value and sets it; the destructor restores that value. Nested guards
    // and early returns therefore leave the flag as it was before.
    explicit RebuildGuard(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~RebuildGuard() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};
} // namespace

BrowseController::BrowseController(MainWindow &window)
    : QObject(&window), m_window(window), m_clearTimer(new QTimer(this)), m_animationTimer(new QTimer(this))
{
    m_clearTimer->setInterval(50);
    connect(m_clearTimer, &QTimer::timeout, this, &BrowseController::clearingTick);
    m_animationTimer->setInterval(50);
    // Runs the bar from 1 up to 99 and wraps around. Example: at 99, 99 + 1 reaches 100, so the
    // value goes back to 1.
    connect(m_animationTimer, &QTimer::timeout, this, [this] {
        QProgressBar *bar = m_window.progressBar();
        m_window.showProgress(true);
        bar->setMaximum(100);
        bar->setValue(bar->value() + 1 >= 100 ? 1 : bar->value() + 1);
    });
}

// ---- tree and selector -----------------------------------------------------------------------

void BrowseController::rebuild()
{
    // The guard holds for the whole rebuild, including the early return on a failed read.
    RebuildGuard guard(m_rebuilding);
    // Cleared first, so a failed read leaves no lists from the previous grade.
    m_lists = {};
    m_window.setInfo(QStringLiteral("正在读取学生信息,请稍候......."));
    QComboBox *selector = m_window.examSelector();
    selector->setPlaceholderText(QStringLiteral("正在读取数据....."));
    selector->setCurrentIndex(-1);

    auto lists = loadGradeLists(m_window.store());
    selector->clear();
    QTreeWidget *tree = m_window.tree();
    // Cleared before tree->clear() deletes the items, so it never points at a deleted node.
    m_shownItem = nullptr;
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {pagetexts::root});
    // On failure the tree holds only the root and the selector has no exams.
    if (!lists) {
        selector->setPlaceholderText(pagetexts::noExamChosen);
        m_window.notify(Notice::info(lists.error(), resultTitle));
        return;
    }
    m_lists = std::move(*lists);
    selector->addItems(m_lists.examList);
    selector->setCurrentIndex(-1);
    selector->setPlaceholderText(pagetexts::noExamChosen);

    QList<QTreeWidgetItem *> classItems;
    for (const ClassStudents &c : m_lists.tree) {
        auto *classItem = new QTreeWidgetItem({c.className});
        QList<QTreeWidgetItem *> students;
        students.reserve(c.students.size());
        for (const QString &s : c.students)
            students.append(new QTreeWidgetItem({s}));
        classItem->addChildren(students);
        classItems.append(classItem);
    }
    root->addChildren(classItems);
    root->setExpanded(true);
    if (m_lists.stopped) m_window.notify(addFailedNotice());
    // The first class is made current, or the root when there are no classes. It is recorded as
    // shown, so a later refused refresh returns to it.
    tree->setCurrentItem(root->childCount() > 0 ? root->child(0) : root);
    rememberShownSelection();
}

void BrowseController::fullLoad()
{
    rebuild();
    m_window.setInfo(QStringLiteral("正在读取成绩数据,请稍候......."));
    // Lets the info text paint without admitting clicks or keys while the scores are read.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ScoreGrid *grid = m_window.scoreGrid();
    // The whole grade may be hundreds of thousands of rows: the grid fetches what comes into view.
    ScoresOutcome loaded = scoresPage(m_window.store(), std::nullopt);
    // The grid is left with no columns. m_fields is cleared so that no save uses the field list of
    // the previous grade.
    if (!loaded.done) {
        grid->setTable(CellTable(QStringList{}));
        m_fields.clear();
        m_window.notify(loaded.notices);
        return;
    }
    const int records = int(loaded.view.ids.size());
    // Listeners of gradeLoaded and the record summary take the subjects from the loaded view.
    m_lists.subjectList = loaded.view.subjectList;
    showLazy(std::nullopt, std::move(loaded.view));
    // The guidance text appears only when the grade has no classes.
    grid->setEmptyText(m_lists.haveClasses() ? QString() : emptyGradeText());
    m_unsavedEdits = false;
    m_showingWholeGrade = true;

    emit gradeLoaded(m_lists);

    {
        // The subject selector is refilled under the guard, with "班名" and "综合" after the subjects
        // and nothing chosen.
        RebuildGuard guard(m_rebuilding);
        QComboBox *subjects = m_window.subjectSelector();
        subjects->clear();
        subjects->addItems(m_lists.subjectList);
        subjects->addItem(QStringLiteral("班名"));
        subjects->addItem(QStringLiteral("综合"));
        subjects->setCurrentIndex(-1);
        subjects->setPlaceholderText(pagetexts::chooseSubject);
    }
    m_window.setRecordSummary(
        recordSummary(int(m_lists.examList.size()), int(m_lists.subjectList.size()), records));
    m_window.setInfo(QStringLiteral("当前列表共有%1人(次)").arg(records));
}

QString BrowseController::emptyGradeText() const
{
    const QString dir = m_window.session().programDirectory;
    const QString templatePath = QDir(dir).filePath(installtexts::templateFile);
    // When the template exists in the program directory, its full native path is named; otherwise
    // only its file name.
    const QString where =
        QFileInfo::exists(templatePath)
            ? QStringLiteral("成绩表格的模板是 %1.").arg(QDir::toNativeSeparators(templatePath))
            : QStringLiteral("成绩表格的模板《%1》随软件提供.").arg(installtexts::templateFile);
    return QStringLiteral(
               "这个年级还没有成绩.\n\n"
               "导入成绩: 点击工具栏上的\"导入成绩\"(或菜单\"系统设置\"中的\"导入成绩\"), 选择成绩表格"
               "(.xlsx、.xls 或 .csv); 也可以直接把成绩表格拖到这个窗口里.\n\n"
               "成绩表格的第一行依次是 成绩名称、班级、学号、考号、姓名, 然后每个学科一列. ") +
           where;
}

// Returns whether the current rows may be left. Save returns true only when save() cleared the
// flag; a refused or failed save, or one with conflicts, keeps it. Only Discard sets `dropped`.
bool BrowseController::askToLeaveEdits(bool *dropped)
{
    if (dropped) *dropped = false;
    if (!m_unsavedEdits) return true;
    switch (askSaveEdits(&m_window, QStringLiteral("刚才的修改尚未保存,是否需要保存?"))) {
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

bool BrowseController::settleUnsavedEdits()
{
    bool dropped = false;
    if (!askToLeaveEdits(&dropped)) return false;
    // Discarded edits are still on the grid, so the selection's rows are read again from the
    // database.
    if (dropped) reloadSelection();
    return true;
}

bool BrowseController::mayClose()
{
    return askToLeaveEdits();
}

void BrowseController::rememberShownSelection()
{
    // The exam index is -1 when no exam is chosen.
    m_shownItem = m_window.tree()->currentItem();
    m_shownExam = m_window.examSelector()->currentIndex();
}

void BrowseController::returnToShownSelection()
{
    // Under the guard, putting the node and the exam back triggers no refresh. A null m_shownItem,
    // after a failed rebuild, leaves the tree as it is.
    auto restore = [this] {
        RebuildGuard guard(m_rebuilding);
        QTreeWidget *tree = m_window.tree();
        // The click selects the clicked node as well: current node and selection both go back.
        if (m_shownItem) tree->setCurrentItem(m_shownItem, 0, QItemSelectionModel::ClearAndSelect);
        if (m_window.examSelector()->currentIndex() != m_shownExam)
            m_window.examSelector()->setCurrentIndex(m_shownExam);
    };
    restore();
    // A click on the tree goes on selecting the clicked node after this handler: put it back
    // once the click is over.
    QTimer::singleShot(0, this, restore);
}

void BrowseController::uploadToServer()
{
    const Session &session = m_window.session();
    const QString server = loadServerSetting(session.programDirectory);
    if (server.isEmpty()) {
        m_window.notify(Notice::info(
            QStringLiteral("没有设置数据库服务器:请在Lssj.ini的[数据库服务器]一节中用\"连接\"写上服务器."),
            resultTitle));
        return;
    }
    if (session.grade.onServer()) {
        m_window.notify(Notice::info(QStringLiteral("当前年级已经在数据库服务器上."), resultTitle));
        return;
    }
    QString name = session.databaseFileName;
    // Example: "高一.MDB" becomes "高一", and the server grade is named "高一" followed by
    // serverGradeMark.
    if (name.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)) name.chop(4);
    if (!askYesNo(&m_window, QStringLiteral("将年级%1连同账号复制到数据库服务器,在服务器上名为%2.确定吗?")
                                 .arg(session.databaseFileName, name + serverGradeMark)))
        return;
    GradeLocation target = GradeLocation::serverGrade(server, name);
    m_window.setInfo(QStringLiteral("正在上传到数据库服务器,请稍候......."));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Status copied = copyGrade(m_window.store(), target, CopySettings::Yes);
    // A needed or wrong password is asked for once. An empty answer skips the retry, and the first
    // failure is reported.
    if (copied.failed(FailureKind::PasswordNeeded) || copied.failed(FailureKind::WrongPassword)) {
        target.password = askPassword(&m_window, serverSection, QStringLiteral("请输入数据库服务器的口令:"));
        if (!target.password.isEmpty()) copied = copyGrade(m_window.store(), target, CopySettings::Yes);
    }
    m_window.setInfo(QString());
    m_window.notify(
        Notice::info(copied ? QStringLiteral("年级%1已复制到数据库服务器并核对无误.下次登录时可以选择“%2”.")
                                  .arg(session.databaseFileName, name + serverGradeMark)
                            : QStringLiteral("上传失败:") + copied.error(),
                     resultTitle));
}

void BrowseController::reloadFromDatabase()
{
    if (!settleUnsavedEdits()) return;
    // 刷新 keeps the teacher where they were: the same class or student and exam, as long as
    // they are still in the grade after what others changed; else the grade with that exam.
    const Selection before = m_window.currentSelection();
    // Taken before fullLoad, which always shows the whole grade and sets m_showingWholeGrade to
    // true.
    const bool wholeGrade = m_showingWholeGrade;
    fullLoad();
    const int exam = before.exam.isEmpty() ? -1 : m_window.examSelector()->findText(before.exam);
    if (wholeGrade || (before.level == NodeLevel::Grade && exam < 0))
        return; // the whole grade, as the load shows it
    // The search starts at the root. At the grade level every class is skipped, so the root stays
    // chosen. A class that is gone also leaves the root; a student who is gone leaves the class.
    QTreeWidgetItem *node = m_window.tree()->topLevelItem(0);
    for (int c = 0; node && c < node->childCount(); ++c) {
        QTreeWidgetItem *classItem = node->child(c);
        if (before.level == NodeLevel::Grade || classItem->text(0) != before.className) continue;
        node = classItem; // also when the student is gone
        for (int k = 0; before.level == NodeLevel::Student && k < classItem->childCount(); ++k)
            if (classItem->child(k)->text(0) == before.student) node = classItem->child(k);
        break;
    }
    {
        RebuildGuard guard(m_rebuilding);
        if (node) m_window.tree()->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
        if (exam >= 0) m_window.examSelector()->setCurrentIndex(exam);
    }
    // fullLoad cleared the unsaved flag, so this refresh asks nothing and reads the restored
    // node's rows.
    refresh();
}

void BrowseController::reloadSelection()
{
    ScoreGrid *grid = m_window.scoreGrid();
    m_showingWholeGrade = false;
    const Selection selection = m_window.currentSelection();
    ScoresOutcome loaded = scoresPage(m_window.store(), selection);
    if (!loaded.done) {
        // A row count of 1 keeps only the heading row.
        grid->setGridRowCount(1);
        m_window.notify(loaded.notices);
        return;
    }
    showLazy(selection, std::move(loaded.view));
}

void BrowseController::showLazy(const std::optional<Selection> &selection, ScoreIds view)
{
    // The field list is kept for save, paste and class ranking, because the rows are read on
    // demand.
    m_fields = view.fields;
    auto rows = std::make_unique<LazyRows>(scoreRows(m_window.store(), selection, std::move(view)));
    const QStringList header = rows->header();
    m_window.scoreGrid()->setLazyRows(header, std::move(rows));
}

bool BrowseController::refresh()
{
    // When the teacher cancels or a save fails, the tree and the exam selector go back to the rows
    // still on screen.
    if (!askToLeaveEdits()) {
        returnToShownSelection();
        return false;
    }
    reloadSelection();
    rememberShownSelection();
    const Selection selection = m_window.currentSelection();
    // On the scores page, a class or student without a chosen exam gets a hint instead of a count.
    if (m_window.currentPage() == MainWindow::ScoresPage && selection.level != NodeLevel::Grade &&
        m_window.examSelectorText() == pagetexts::noExamChosen)
        m_window.setInfo(QStringLiteral("没有选择考试内容"));
    else
        showRowCount();
    emit selectionRefreshed();
    return true;
}

void BrowseController::showRowCount()
{
    // Row 0 of the grid is its heading, so it is not counted.
    m_window.setInfo(QStringLiteral("当前列表共有%1人(次)").arg(m_window.scoreGrid()->gridRowCount() - 1));
}

void BrowseController::nodeSelected()
{
    // nodeChanged is emitted only when the new node was actually loaded.
    if (refresh()) emit nodeChanged();
}

void BrowseController::examChosen()
{
    refresh();
}

void BrowseController::cellEdited(int, int)
{
    m_unsavedEdits = true;
}

void BrowseController::headerClicked(int page, int column)
{
    ScoreGrid *grid = m_window.grid(page);
    if (!grid) return;
    // m_sort decides whether this click sorts descending.
    const bool descending = nextSortDescending(m_sort, column);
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
        // The three-rate page sorts its cells by threeRateSortKey; the other pages sort by the
        // cells as they are.
        const QList<int> order =
            page == MainWindow::ThreeRatePage
                ? sortedRowOrder(grid->table(), column, descending,
                                 [column](const Cell &c) { return threeRateSortKey(c, column); })
                : sortedRowOrder(grid->table(), column, descending);
        grid->gridModel()->reorderRows(order);
        grid->showSortIndicator(column, descending);
    }
    // The scores page remembers the column for classRank. On the three-rate page, column 2 is
    // renumbered 1, 2, 3 … in the new order.
    if (page == MainWindow::ScoresPage) {
        m_headerColumn = column;
    } else if (page == MainWindow::ThreeRatePage) {
        for (int r = 1; r < grid->gridRowCount(); ++r)
            grid->setCell(r, 2, qlonglong(r));
    }
}

// ---- save, grid commands, class ranking ------------------------------------------------------

void BrowseController::save()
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
    // With no data rows the maximum stays 1, so the bar still has a range.
    bar->setMaximum(std::max(rows, 1));
    m_window.showProgress(true);
    // The rows are read as they are written: a large grade is never held whole for its save. The
    // progress names the row just read.
    TableRows table = grid->gridModel()->rows();
    QString name;
    // Wraps the row reader so that `name` holds the name of the row just read, for the progress
    // text.
    table.row = [&name, read = table.row](int r) {
        auto row = read(r);
        if (row) name = cellText(row->value(layout::NameAt));
        return row;
    };
    // No event processing while the save's transaction is open: nothing else may run in between.
    const SaveOutcome outcome =
        saveGridRows(m_window.session().role, m_window.store(), table, grid->rowIds(), m_fields,
                     int(m_lists.subjectList.size()), [&](int row) {
                         // The progress updates every 100 rows and on the last row. Example: 250
                         // rows update at 100, 200 and 250.
                         if (row % 100 == 0 || row == rows) {
                             bar->setValue(row);
                             m_window.setInfo(QStringLiteral("正在修改 %1 记录").arg(name));
                         }
                     });
    m_window.showProgress(false);
    bar->setValue(0);
    showRowCount();
    if (outcome.ok) {
        // Row ids come back from the save. The second argument tells setIds whether the save had
        // no conflicts.
        grid->gridModel()->setIds(outcome.newIds, outcome.conflicts.isEmpty());
        // Rows another teacher changed meanwhile were not written: what was typed into them stays
        // on screen as unsaved, so that leaving or 刷新 asks before it is dropped.
        m_unsavedEdits = !outcome.conflicts.isEmpty();
    }
    m_window.notify(outcome.notice);
}

void BrowseController::paste()
{
    if (m_window.currentPage() != MainWindow::ScoresPage || m_window.refuseGuest()) return;
    const QList<QStringList> block = parseTabSeparated(QGuiApplication::clipboard()->text());
    if (block.isEmpty()) return;
    ScoreGrid *grid = m_window.scoreGrid();
    const int row = grid->currentGridRow();
    const int column = grid->currentGridColumn();
    // The check needs the grid's size only: a lazy grid is not read in for it.
    CellTable shape;
    if (grid->gridModel()->isLazy()) {
        shape = CellTable(QStringList(grid->gridColumnCount()));
        // Example: pasting 3 rows at row 5 of a lazy grid of 1000 rows gives a shape of min(1000,
        // 9) = 9 rows, enough for checkPaste.
        shape.rows.resize(std::min<qsizetype>(grid->gridRowCount(), qsizetype(row) + block.size() + 1));
    }
    const PasteCheck check =
        checkPaste(grid->gridModel()->isLazy() ? shape : grid->table(), m_fields, row, column, block);
    if (!check.refusal.text.isEmpty()) {
        m_window.notify(check.refusal);
        return;
    }
    int lastRow = row, lastColumn = column;
    // Cells beyond the grid's last row or column are skipped; check.cut reports this to the
    // teacher.
    for (int i = 0; i < block.size() && row + i < grid->gridRowCount(); ++i) {
        for (int j = 0; j < block[i].size() && column + j < grid->gridColumnCount(); ++j) {
            grid->setCell(row + i, column + j, block[i][j]);
            lastRow = std::max(lastRow, row + i);
            lastColumn = std::max(lastColumn, column + j);
        }
    }
    m_unsavedEdits = true;
    // Model rows are grid rows minus one, because grid row 0 is the heading.
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(row - 1, column), grid->model()->index(lastRow - 1, lastColumn)),
        QItemSelectionModel::ClearAndSelect);
    if (check.cut)
        m_window.notify(
            Notice::timed(QStringLiteral("粘贴的内容超出了表格,超出的部分没有粘贴."), resultTitle, 2000));
}

int BrowseController::gridSizeIndex(int page) const
{
    // Slots of m_gridSizes, in the same order as the pages in takeGridSizes. Pages without an
    // entry get -1.
    switch (page) {
    case MainWindow::ScoresPage:
        return 0;
    case MainWindow::ThreeRatePage:
        return 1;
    case MainWindow::AveragePage:
        return 2;
    case MainWindow::BandPage:
        return 3;
    case MainWindow::ExtremePage:
        return 4;
    default:
        return -1;
    }
}

void BrowseController::gridCommand(GridCommand command)
{
    const int page = m_window.currentPage();
    ScoreGrid *grid = m_window.grid(page);
    const int sizeIndex = gridSizeIndex(page);
    if (command == GridCommand::InsertRow) {
        // An inserted row is a record to be: only an administrator adds one.
        if (m_window.refuseGuest()) return;
        if (grid) {
            const int at = grid->currentGridRow();
            // With no data row current, -1 is passed. The notice and the unsaved flag follow even
            // when the page has no grid.
            grid->insertGridRow(at > 0 ? at : -1);
        }
        m_window.notify(Notice::timed(QStringLiteral("添加成功.注意欲添加数据输入完毕后须点击 保存修改."),
                                      QStringLiteral("保存提示!")));
        m_unsavedEdits = true;
        return;
    }
    if (!grid || sizeIndex < 0) return;
    // Each page keeps its own sizes and changes them in steps of 2 pixels from the stored value,
    // which takeGridSizes seeds.
    GridSize &size = m_gridSizes[size_t(sizeIndex)];
    switch (command) {
    case GridCommand::WiderColumns:
        size.columnWidth += 2;
        grid->setUniformColumnWidth(size.columnWidth);
        break;
    case GridCommand::NarrowerColumns:
        size.columnWidth -= 2;
        grid->setUniformColumnWidth(size.columnWidth);
        break;
    case GridCommand::TallerRows:
        size.rowHeight += 2;
        grid->setUniformRowHeight(size.rowHeight);
        break;
    case GridCommand::ShorterRows:
        size.rowHeight -= 2;
        grid->setUniformRowHeight(size.rowHeight);
        break;
    case GridCommand::HideRow:
        // Row 0 is the heading and is never hidden.
        if (grid->currentGridRow() > 0) grid->setGridRowHeight(grid->currentGridRow(), 0);
        break;
    case GridCommand::HideColumn:
        if (grid->currentIndex().isValid()) grid->setGridColumnWidth(grid->currentGridColumn(), 0);
        break;
    case GridCommand::InsertRow:
        break;
    }
}

void BrowseController::classRank()
{
    if (m_window.refuseGuest()) return;
    ScoreGrid *grid = m_window.scoreGrid();
    // Refused before any row is read: only a class's rows of one exam are ranked.
    const Selection selection = m_window.currentSelection();
    if (const ClassRankCheck check =
            checkClassRank(selection.exam, grid->gridRowCount() - 1, selection.level, m_headerColumn);
        check.stop) {
        if (!check.notice.text.isEmpty()) m_window.notify(check.notice);
        return;
    }
    // A lazy grid is read in whole first, so the table below holds every row.
    if (Status read = grid->gridModel()->loadEveryRow(); !read) {
        m_window.notify(Notice::info(read.error(), resultTitle));
        return;
    }
    CellTable table = grid->table();
    const int rows = table.dataRowCount();
    QProgressBar *bar = m_window.progressBar();
    bar->setMaximum(std::max(rows, 1));
    m_window.showProgress(true);
    const ClassRankOutcome out = rankClassAndSave(
        m_window.session().role, m_window.store(), table, grid->rowIds(), m_fields,
        int(m_lists.subjectList.size()), m_window.currentSelection(), m_headerColumn, [&](int row) {
            if (row % 100 == 0 || row == rows) {
                bar->setValue(row);
                m_window.setInfo(QStringLiteral("正在修改 %1 记录").arg(table.text(row, layout::NameAt)));
            }
        });
    m_window.showProgress(false);
    bar->setValue(0);
    showRowCount();
    if (!out.ranked) {
        if (!out.refusal.text.isEmpty()) m_window.notify(out.refusal);
        return;
    }
    // Only the class rank column is copied back to the grid. Rows 1 to `rows` are the data rows.
    for (int r = 1; r <= rows; ++r)
        grid->setCell(r, layout::ClassRankAt, table.cell(r, layout::ClassRankAt));
    if (out.saved.ok) {
        grid->gridModel()->setIds(out.saved.newIds);
        // A failed save leaves the new ranks on screen as unsaved.
        m_unsavedEdits = false;
    } else {
        m_unsavedEdits = true;
    }
    m_window.notify(out.saved.notice);
}

void BrowseController::takeGridSizes()
{
    // The pages in the same order as gridSizeIndex's slots.
    const int pages[5] = {MainWindow::ScoresPage, MainWindow::ThreeRatePage, MainWindow::AveragePage,
                          MainWindow::BandPage, MainWindow::ExtremePage};
    for (int i = 0; i < 5; ++i)
        m_gridSizes[size_t(i)] = {m_window.grid(pages[i])->uniformColumnWidth(),
                                  m_window.grid(pages[i])->uniformRowHeight()};
}

// ---- maintenance -----------------------------------------------------------------------------

bool BrowseController::confirmDeletion(const DeletionPlan &plan)
{
    if (plan.stop) {
        m_window.notify(plan.notice);
        return false;
    }
    if (!confirmDestructive(&m_window, plan.question)) return false;
    // Without a backup offer, or with the offer declined, deletion proceeds.
    if (!plan.offerBackup ||
        !askYesNo(&m_window,
                  QStringLiteral("删除之前是否先备份当前数据库?备份文件保存在本软件同目录下的“%1”文件夹中.")
                      .arg(backuptexts::folder)))
        return true;
    const Session &session = m_window.session();
    const BackupResult r =
        backupDatabase(m_window.store(), session.programDirectory, session.databaseFileName);
    m_window.notify(r.notice);
    return r.ok; // without the backup asked for, nothing is deleted
}

bool BrowseController::clearing() const
{
    return m_clearTimer->isActive();
}

void BrowseController::clearAllScores()
{
    if (m_window.refuseGuest() || !settleUnsavedEdits()) return;
    const Session &session = m_window.session();
    if (!confirmDeletion(planClearing(session.role, m_window.store(), session.databaseFileName))) return;
    startClearing();
}

void BrowseController::startClearing()
{
    // A second start while clearing is running is ignored.
    if (m_clearTimer->isActive()) return;
    m_window.progressBar()->setMaximum(100);
    m_window.progressBar()->setValue(0);
    m_clearTimer->start();
    emit clearingChanged(true);
}

void BrowseController::clearingTick()
{
    QProgressBar *bar = m_window.progressBar();
    // One step every 50 ms: 100 ticks, about five seconds, pass before the scores are deleted.
    bar->setValue(bar->value() + 1);
    m_window.showProgress(true);
    if (bar->value() < 100) return;
    // The rows and the added columns go together in one transaction at the end, so a failure
    // leaves the table as it was.
    m_clearTimer->stop();
    // Reported as ended before clearScores runs, so the window stops showing clearing as running.
    emit clearingChanged(false);
    const DeletionOutcome out = clearScores(m_window.session().role, m_window.store());
    bar->setValue(0);
    m_window.showProgress(false);
    // Only a successful clearing reloads; the notice is shown in both cases.
    if (out.ok) fullLoad();
    m_window.notify(out.notice);
}

void BrowseController::startAnimation()
{
    m_window.progressBar()->setValue(0);
    m_animationTimer->start();
}

void BrowseController::stopAnimation()
{
    m_animationTimer->stop();
    m_window.showProgress(false);
}

void BrowseController::deleteCurrentExam()
{
    if (m_window.refuseGuest() || !settleUnsavedEdits()) return;
    const Selection s = m_window.currentSelection();
    const Session &session = m_window.session();
    if (!confirmDeletion(planDeletion(session.role, m_window.store(), s, false, session.databaseFileName)))
        return;
    runDeletion(s, false);
}

void BrowseController::deleteAllExams()
{
    if (m_window.refuseGuest() || !settleUnsavedEdits()) return;
    const Selection s = m_window.currentSelection();
    const Session &session = m_window.session();
    if (!confirmDeletion(planDeletion(session.role, m_window.store(), s, true, session.databaseFileName)))
        return;
    // For the whole grade, deleting every exam goes through the timed clearing instead.
    if (s.level == NodeLevel::Grade) {
        startClearing();
        return;
    }
    runDeletion(s, true);
}

void BrowseController::runDeletion(const Selection &selection, bool allExams)
{
    startAnimation();
    const DeletionOutcome out = deleteScores(m_window.session().role, m_window.store(), selection, allExams);
    // On success the grade is reloaded and no notice is shown; only a failure's notice appears.
    if (out.ok)
        fullLoad();
    else
        m_window.notify(out.notice);
    stopAnimation();
}

void BrowseController::emptyTable()
{
    if (m_window.refuseGuest()) return;
    if (!confirmDestructive(&m_window, QStringLiteral("确定要删除吗？"))) return;
    const int page = m_window.currentPage();
    // The band page is not emptied; the teacher is told it refreshes by itself.
    if (page == MainWindow::BandPage) {
        m_window.notify(
            Notice::timed(QStringLiteral("没有必要删除,系统会自动刷新."), QStringLiteral("计算完成!")));
        return;
    }
    // Only the grid is emptied, down to its heading row; the database is not touched here.
    if (ScoreGrid *grid = m_window.grid(page)) grid->setGridRowCount(1);
}

void BrowseController::newDatabase()
{
    bool accepted = false;
    const QString name = askText(
        &m_window, QStringLiteral("新建数据库命名"),
        QStringLiteral("请给新建数据库命名,例如一年级,二年级等;一旦命名,请勿擅自修改.若要修改数据库名,"
                       "则必须修改同目录.ini配置文件中与之相应的数据库名."),
        QStringLiteral("一年级"), &accepted);
    if (!accepted) return;
    const Session &session = m_window.session();
    // Logged in to a server grade, the new grade goes to that server.
    const QString password = loadSystemSettings(session.programDirectory).defaultAdminPassword;
    const NewDatabaseResult r =
        session.grade.onServer()
            ? createServerGrade(session.grade.server, name, password, session.grade.password)
            : createNamedDatabase(session.programDirectory, name, password);
    m_window.notify(r.notice);
}

void BrowseController::backup()
{
    const Session &session = m_window.session();
    const BackupResult r =
        backupDatabase(m_window.store(), session.programDirectory, session.databaseFileName);
    m_window.notify(r.notice);
}

void BrowseController::restoreBackup()
{
    if (m_window.refuseGuest()) return;
    // Refused while the timed clearing runs, so a restore never overlaps it.
    if (clearing()) {
        m_window.notify(Notice::timed(QStringLiteral("正在清空成绩,请稍候再恢复备份.")));
        return;
    }
    if (!settleUnsavedEdits()) return;
    const Session &session = m_window.session();
    const QString path = askOpenFile(&m_window, backuptexts::restoreTitle, backuptexts::fileFilter,
                                     backupDirectory(session.programDirectory));
    if (path.isEmpty()) return;
    if (!confirmDestructive(&m_window, restoreQuestion(path, session.databaseFileName),
                            backuptexts::restoreTitle))
        return;
    const RestoreResult r = marqivo::restoreBackup(session.role, m_window.store(), session.programDirectory,
                                                   session.databaseFileName, path);
    // Only a successful restore reloads the grade; the notice is shown in both cases.
    if (r.ok) fullLoad();
    m_window.notify(r.notice);
}

} // namespace marqivo::ui
