// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/gradeloader.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QTimer>
#include <QTreeWidget>

#include "data/celltable.h"
#include "data/changes.h"
#include "data/installation.h"
#include "data/lazyrows.h"
#include "data/scoreload.h"
#include "ops/pages.h"
#include "ui/gradewindow.h"
#include "ui/grideditor.h"
#include "ui/noticelayer.h"
#include "ui/pageevents.h"
#include "ui/scoregrid.h"

namespace marqivo::ui {

namespace {
const QString resultTitle = QStringLiteral("操作提示!");

// Blocks the window's reactions to the tree and selectors while they are refilled.
class RebuildGuard
{
public:
    // Keeps the flag's earlier value and restores it, so a guard made inside another leaves the
    // flag set until the outer guard ends.
    explicit RebuildGuard(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~RebuildGuard() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};
} // namespace

GradeLoader::GradeLoader(GradeWindow &window, const BrowseWidgets &widgets, ScorePageState &state,
                         GridEditor &editor, QObject *parent)
    : QObject(parent), m_window(window), m_widgets(widgets), m_state(state), m_editor(editor)
{
    // What others changed in the grade's lists (an import, a deletion, a restore) is loaded again.
    connect(&m_window.changes(), &Changes::gradeListsChanged, this, &GradeLoader::fullLoad);
    // Dropped edits are replaced by the current selection as it is saved.
    connect(&m_editor, &GridEditor::editsDropped, this, &GradeLoader::reloadSelection);
}

// Empties the lists first, so a failed load leaves nothing of the old grade. The root node is
// created even then, so the tree always has it.
void GradeLoader::rebuild()
{
    RebuildGuard guard(m_rebuilding);
    m_state.lists = {};
    m_window.setInfo(QStringLiteral("正在读取学生信息,请稍候......."));
    QComboBox *selector = m_widgets.exams;
    selector->setPlaceholderText(QStringLiteral("正在读取数据....."));
    selector->setCurrentIndex(-1);

    auto lists = loadGradeLists(m_window.store());
    selector->clear();
    QTreeWidget *tree = m_widgets.tree;
    // Forgotten before clear(), which deletes the item this pointer refers to.
    m_shownItem = nullptr;
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {pagetexts::root});
    if (!lists) {
        selector->setPlaceholderText(pagetexts::noExamChosen);
        m_window.notify(Notice::info(lists.error(), resultTitle));
        return;
    }
    m_state.lists = std::move(*lists);
    selector->addItems(m_state.lists.examList);
    selector->setCurrentIndex(-1);
    selector->setPlaceholderText(pagetexts::noExamChosen);

    // Each class gets its students in one addChildren call, and the classes go under the root in a
    // single call as well.
    QList<QTreeWidgetItem *> classItems;
    for (const ClassStudents &c : m_state.lists.tree) {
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
    // A stopped read still shows the classes read so far, together with a notice.
    if (m_state.lists.stopped) m_window.notify(addFailedNotice());
    // The first class becomes current, or the root when there are no classes. It is remembered as
    // what the grid shows, and the guard keeps this from starting a reload.
    tree->setCurrentItem(root->childCount() > 0 ? root->child(0) : root);
    rememberShownSelection();
}

void GradeLoader::fullLoad()
{
    rebuild();
    m_window.setInfo(QStringLiteral("正在读取成绩数据,请稍候......."));
    // Lets the info text paint before the read while still keeping clicks and keys out.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    ScoreGrid *grid = m_window.scoreGrid();
    // The whole grade may be hundreds of thousands of rows: the grid fetches what comes into view.
    ScoresOutcome loaded = scoresPage(m_window.store(), std::nullopt);
    // On failure the grid is emptied and the fields are cleared, so later work finds no columns of
    // the grade.
    if (!loaded.done) {
        grid->setTable(CellTable(QStringList{}));
        m_state.fields.clear();
        m_window.notify(loaded.notices);
        return;
    }
    const int records = int(loaded.view.ids.size());
    m_state.lists.subjectList = loaded.view.subjectList;
    showLazy(std::nullopt, std::move(loaded.view));
    // The import help text is shown only when the grade has no classes.
    grid->setEmptyText(m_state.lists.haveClasses() ? QString() : emptyGradeText());
    m_editor.setUnsavedEdits(false);
    m_showingWholeGrade = true;
    m_state.shown = Selection::grade();
    m_editor.showClassRankNote();

    // Emitted after the grid shows the grade and before the subject selector is refilled.
    emit m_window.pageEvents().gradeLoaded(m_state.lists);

    {
        // The subject selector gets the grade's subjects plus 班名 and 综合, with nothing chosen. The
        // guard keeps these changes from counting as the user's.
        RebuildGuard guard(m_rebuilding);
        QComboBox *subjects = m_widgets.subjects;
        subjects->clear();
        subjects->addItems(m_state.lists.subjectList);
        subjects->addItem(QStringLiteral("班名"));
        subjects->addItem(QStringLiteral("综合"));
        subjects->setCurrentIndex(-1);
        subjects->setPlaceholderText(pagetexts::chooseSubject);
    }
    m_window.setRecordSummary(
        recordSummary(int(m_state.lists.examList.size()), int(m_state.lists.subjectList.size()), records));
    m_window.setInfo(QStringLiteral("当前列表共有%1人(次)").arg(records));
}

// Gives the template's full path when the file is in the program directory, and otherwise only its
// file name.
QString GradeLoader::emptyGradeText() const
{
    const QString dir = m_window.session().programDirectory;
    const QString templatePath = QDir(dir).filePath(installtexts::templateFile);
    const QString where =
        QFileInfo::exists(templatePath)
            ? QStringLiteral("成绩表格的模板是 %1.").arg(QDir::toNativeSeparators(templatePath))
            : QStringLiteral("成绩表格的模板《%1》随软件提供.").arg(installtexts::templateFile);
    return QStringLiteral(
               "这个年级还没有成绩.\n\n"
               "导入成绩: 点击工具栏上的\"导入成绩\"(或菜单\"系统设置\"中的\"导入成绩\"), 选择成绩表格"
               "(.xlsx、.xls、.ods 或 .csv); 也可以直接把成绩表格拖到这个窗口里.\n\n"
               "成绩表格的第一行依次是 成绩名称、班级、学号、考号、姓名, 然后每个学科一列. ") +
           where;
}

void GradeLoader::rememberShownSelection()
{
    m_shownItem = m_widgets.tree->currentItem();
    m_shownExam = m_widgets.exams->currentIndex();
}

void GradeLoader::returnToShownSelection()
{
    // Restores the node and exam saved by rememberShownSelection, under the guard so neither
    // change starts a refresh. When no node was remembered, only the exam is restored.
    auto restore = [this] {
        RebuildGuard guard(m_rebuilding);
        QTreeWidget *tree = m_widgets.tree;
        // The click selects the clicked node as well: current node and selection both go back.
        if (m_shownItem) tree->setCurrentItem(m_shownItem, 0, QItemSelectionModel::ClearAndSelect);
        if (m_widgets.exams->currentIndex() != m_shownExam) m_widgets.exams->setCurrentIndex(m_shownExam);
    };
    restore();
    // A click on the tree goes on selecting the clicked node after this handler: put it back
    // once the click is over.
    QTimer::singleShot(0, this, restore);
}

void GradeLoader::reloadFromDatabase()
{
    if (!m_editor.settleUnsavedEdits()) return;
    // 刷新 keeps the teacher where they were: the same class or student and exam, as long as
    // they are still in the grade after what others changed; else the grade with that exam.
    const Selection before = m_window.currentSelection();
    // Both values are read before fullLoad, which resets the selection and sets the whole-grade
    // flag.
    const bool wholeGrade = m_showingWholeGrade;
    fullLoad();
    // The exam is looked up by name in the refilled selector, giving -1 when none was chosen or it
    // is gone.
    const int exam = before.exam.isEmpty() ? -1 : m_widgets.exams->findText(before.exam);
    // fullLoad already shows the whole grade. That view stays when it was on screen before, or
    // when the grade was selected and its exam no longer exists.
    if (wholeGrade || (before.level == NodeLevel::Grade && exam < 0))
        return; // the whole grade, as the load shows it
    QTreeWidgetItem *node = m_widgets.tree->topLevelItem(0);
    // Starts at the root and moves to the class with the same name, then to its student. With the
    // grade selected, or the class gone, the root stays; a student removed from a remaining class
    // leaves that class selected.
    for (int c = 0; node && c < node->childCount(); ++c) {
        QTreeWidgetItem *classItem = node->child(c);
        if (before.level == NodeLevel::Grade || classItem->text(0) != before.className) continue;
        node = classItem; // also when the student is gone
        for (int k = 0; before.level == NodeLevel::Student && k < classItem->childCount(); ++k)
            if (classItem->child(k)->text(0) == before.student) node = classItem->child(k);
        break;
    }
    {
        // Set under the guard so neither change triggers a refresh; refresh() then loads once for
        // both.
        RebuildGuard guard(m_rebuilding);
        if (node) m_widgets.tree->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
        if (exam >= 0) m_widgets.exams->setCurrentIndex(exam);
    }
    refresh();
}

void GradeLoader::reloadSelection()
{
    ScoreGrid *grid = m_window.scoreGrid();
    m_showingWholeGrade = false;
    const Selection selection = m_window.currentSelection();
    m_state.shown = selection;
    m_editor.showClassRankNote();
    ScoresOutcome loaded = scoresPage(m_window.store(), selection);
    if (!loaded.done) {
        // On failure only row 0 remains, which classRank counts as no data rows.
        grid->setGridRowCount(1);
        m_window.notify(loaded.notices);
        return;
    }
    showLazy(selection, std::move(loaded.view));
}

void GradeLoader::showLazy(const std::optional<Selection> &selection, ScoreIds view)
{
    // The fields are saved before the view is moved into the row source, and the header is read
    // before that source is handed to the grid.
    m_state.fields = view.fields;
    auto rows = std::make_unique<LazyRows>(scoreRows(m_window.store(), selection, std::move(view)));
    const QStringList header = rows->header();
    m_window.scoreGrid()->setLazyRows(header, std::move(rows));
}

bool GradeLoader::refresh()
{
    // When the user keeps the edits, the tree and selector return to what the grid shows and
    // nothing is reloaded.
    if (!m_editor.askToLeaveEdits()) {
        returnToShownSelection();
        return false;
    }
    reloadSelection();
    rememberShownSelection();
    const Selection selection = m_window.currentSelection();
    // On the score page, a class or student with no exam chosen gets a prompt instead of the row
    // count.
    if (m_window.currentPage() == GradeWindow::ScoresPage && selection.level != NodeLevel::Grade &&
        m_window.examSelectorText() == pagetexts::noExamChosen)
        m_window.setInfo(QStringLiteral("没有选择考试内容"));
    else
        GridEditor::showRowCount(m_window);
    emit m_window.pageEvents().selectionRefreshed();
    return true;
}

void GradeLoader::nodeSelected()
{
    // nodeChanged is emitted only when the reload actually happened.
    if (refresh()) emit m_window.pageEvents().nodeChanged();
}

void GradeLoader::examChosen()
{
    // The result is not needed here, because kept edits already restored the selector.
    refresh();
}

} // namespace marqivo::ui
