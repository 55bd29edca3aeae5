// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing and keeping the data through the main window: selections, the unsaved-edits question,
// editing and saving, sorting by a header, class ranking, grid commands and maintenance.
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "../common/gridtyping.h"
#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "data/scoreload.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"

using namespace marqivo;
using namespace marqivo::ui;

// Each test gets a fresh temporary folder holding the sample grade as 一年级.mdb and a newly shown
// administrator MainWindow, so no test sees another's edits. Messages go to a NoticeRecorder: its
// queued answers reply to the window's questions, and its recorded texts and titles are what the
// tests compare.
class BrowseTest : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    // The session given to the window; rows() reads its databasePath to check what was written
    // rather than what the grid shows.
    Session m_state;
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    ScoreGrid *grid() const { return m_main->scoreGrid(); }
    // Child i of the first top-level tree node; with the sample grade, 0 is 1班 and 1 is 2班, and
    // their children are the class's pupils.
    QTreeWidgetItem *classNode(int i) const { return m_main->tree()->topLevelItem(0)->child(i); }

    void chooseExam(const QString &exam)
    {
        // An exam the selector does not hold gives findText -1, which leaves the selector with no
        // current item.
        m_main->examSelector()->setCurrentIndex(m_main->examSelector()->findText(exam));
    }

    void clickHeader(ScoreGrid *g, int column)
    {
        QHeaderView *h = g->horizontalHeader();
        // Scrolls the column into view first, since sectionViewportPosition of a section scrolled
        // out of sight would put the click elsewhere. It only scrolls when there is a row, because
        // index(0, column) of an empty model is invalid.
        if (g->model()->rowCount() > 0) g->scrollTo(g->model()->index(0, column));
        // The click lands 5 pixels inside the section's left edge and 5 down, which is on that
        // section of the header.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 5, 5));
    }

    // Types into a cell as a user would: start the editor, type, Enter.
    void typeInto(int row, int column, const QString &text) { testing::typeInto(grid(), row, column, text); }

    // Opens its own ScoreStore on the database file and counts the data rows the Selection loads.
    // The answer is the stored count whatever the grid holds, or -1 when the file does not open.
    int rows(const Selection &s)
    {
        ScoreStore store;
        if (!store.open(m_state.databasePath)) return -1;
        return store.loadSelection(s)->table.dataRowCount();
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(testing::buildGrade(m_dir->path() + QStringLiteral("/一年级.mdb")));
        m_notices = new testing::NoticeRecorder;
        m_state = testing::sessionState(m_dir->path(), UserRole::Administrator);
        m_main = new MainWindow(m_state, *m_notices);
        // Shown so that visibility checks, header clicks and typing act on real widgets.
        m_main->show();
    }

    void cleanup()
    {
        // The window goes before the recorder it was given, and the folder holding the database
        // goes last.
        delete m_main;
        delete m_notices;
        delete m_dir;
    }

    void selectionsLoadTheirRows()
    {
        m_main->tree()->setCurrentItem(m_main->tree()->topLevelItem(0));
        // Grid row 0 is the header, so a count of 1 means no data rows.
        QCOMPARE(grid()->gridRowCount(), 1); // no exam chosen
        QCOMPARE(m_main->info(), QStringLiteral("当前列表共有0人(次)"));
        m_main->tree()->setCurrentItem(classNode(0));
        QCOMPARE(m_main->info(), QStringLiteral("没有选择考试内容"));
        chooseExam(QStringLiteral("期中"));
        // The header plus 张三, 李四 and 王五, 1班's three 期中 rows; the info line counts only the three.
        QCOMPARE(grid()->gridRowCount(), 4);
        QCOMPARE(m_main->info(), QStringLiteral("当前列表共有3人(次)"));
        m_main->tree()->setCurrentItem(classNode(1)->child(1)); // O'Neil, over all exams
        // A pupil node spans every exam. O'Neil sat only 期中, so the grid holds the header and one
        // row; column 4 is 姓名.
        QCOMPARE(grid()->gridRowCount(), 2);
        QCOMPARE(grid()->getCell(1, 4), QStringLiteral("O'Neil"));
        m_main->tree()->setCurrentItem(classNode(0)->child(0)); // 张三 sat both exams
        // 张三 sat both exams, so there are two rows: 期中 in row 1 and 期末 in row 2.
        QCOMPARE(grid()->gridRowCount(), 3);
        QCOMPARE(grid()->getCell(1, 0), QStringLiteral("期中"));
        QCOMPARE(grid()->getCell(2, 0), QStringLiteral("期末"));
        QVERIFY(m_notices->seen.isEmpty());
    }

    void unsavedEditsAreAskedAboutAndSavedOnYes()
    {
        chooseExam(QStringLiteral("期中"));
        typeInto(1, 6, QStringLiteral("66"));
        QVERIFY(m_main->browse().hasUnsavedEdits());
        // One queued false answers the save question with 不保存: the move goes ahead and the edit is
        // dropped.
        m_notices->answers = {false};
        m_main->tree()->setCurrentItem(classNode(1));
        QCOMPARE(m_notices->texts().first(), QStringLiteral("刚才的修改尚未保存,是否需要保存?"));
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        m_main->tree()->setCurrentItem(classNode(0));
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("90")); // discarded

        typeInto(1, 6, QStringLiteral("66"));
        m_notices->clear();
        // A true answers it with 保存. The save then reports 3 records, the 期中 rows of 1班 that were
        // on the grid.
        m_notices->answers = {true};
        m_main->tree()->setCurrentItem(classNode(1));
        QCOMPARE(m_notices->texts(), (QStringList{QStringLiteral("刚才的修改尚未保存,是否需要保存?"),
                                                  QStringLiteral("修改数据成功,共3条记录.")}));
        m_main->tree()->setCurrentItem(classNode(0));
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("66"));
    }

    void saveRefusalsAndTextInAScoreCell()
    {
        m_main->actions().save->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("尚未无修改记录,不需要保存."));
        // No exam is chosen yet, so the grid still lists every record and a save is refused.
        typeInto(1, 6, QStringLiteral("70"));
        m_main->actions().save->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("考试内容尚未选择,没有修改记录需要保存."));
        // 保存 on the question when an exam is chosen writes the edited rows by their records.
        chooseExam(QStringLiteral("期中"));
        // Choosing 期中 raises the unsaved question first; the save that follows writes the 8 rows
        // the grid held then.
        QCOMPARE(m_notices->lastText(), QStringLiteral("修改数据成功,共8条记录."));
        QCOMPARE(m_main->currentExam(), QStringLiteral("期中"));
        // A save reads the rows as it writes them, not all into memory; what shows is what was saved.
        typeInto(1, 6, QStringLiteral("71"));
        m_main->actions().save->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("修改数据成功,共3条记录."));
        QVERIFY(grid()->gridModel()->isLazy());
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("71"));
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        m_notices->clear();
        // Column 8 is 数学, so a word there fails the save's number check and the edits stay
        // unsaved.
        typeInto(2, 8, QStringLiteral("良好"));
        m_main->actions().save->trigger();
        QVERIFY(m_notices->lastText().contains(QStringLiteral("不是数字")));
        QVERIFY(m_main->browse().hasUnsavedEdits());
        // A 保存 that does not go through keeps the selection and the edits.
        m_notices->clear();
        m_main->tree()->setCurrentItem(classNode(1));
        // Two notices: the save question, then the same number refusal. The tree stays on 1班 and
        // the typed word stays in its cell.
        QCOMPARE(m_notices->texts().size(), 2);
        QVERIFY(m_notices->lastText().contains(QStringLiteral("不是数字")));
        QCOMPARE(m_main->tree()->currentItem(), classNode(0));
        QCOMPARE(grid()->getCell(2, 8), QStringLiteral("良好"));
        QVERIFY(m_main->browse().hasUnsavedEdits());
        // The failed save wrote nothing: 1班 still has its three stored 期中 rows.
        QCOMPARE(rows({NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}}), 3);
    }

    void headerClicksSortBothWaysAndRememberTheColumn()
    {
        chooseExam(QStringLiteral("期中"));
        // The first click sorts by 总分 from high to low.
        clickHeader(grid(), 12); // 总分
        QCOMPARE(m_main->browse().sortedColumn(), 12);
        QCOMPARE(grid()->getCell(1, 4), QStringLiteral("李四")); // 243
        QCOMPARE(grid()->getCell(3, 4), QStringLiteral("王五")); // 239 < 240
        // A second click on the same section reverses the order, so the lowest, 王五, comes first.
        clickHeader(grid(), 12);
        QCOMPARE(grid()->getCell(1, 4), QStringLiteral("王五"));
        clickHeader(grid(), 4); // names have no number: order unchanged
        QCOMPARE(grid()->getCell(1, 4), QStringLiteral("王五"));
        QVERIFY(!m_main->browse().hasUnsavedEdits());
    }

    void classRankingWritesAndSaves()
    {
        // Class ranking needs an exam and then a sorted column; each missing step gets its own
        // notice and writes nothing.
        m_main->actions().classRank->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("左边的考试内容尚未选择,没有需要计算的数据."));
        chooseExam(QStringLiteral("期中"));
        m_main->actions().classRank->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("请先点击表头上需要按此排序的学科,再点击本按钮排序."));
        clickHeader(grid(), 6); // 语文: 95, 90, 90
        m_notices->clear();
        m_main->actions().classRank->trigger();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("修改数据成功,共3条记录.")});
        // Ranks follow the sorted 语文 column of the class as a competition ranking: 95 gets 1, and
        // the two 90s both get 2.
        QCOMPARE(grid()->getCell(1, 5), QStringLiteral("1"));
        QCOMPARE(grid()->getCell(2, 5), QStringLiteral("2"));
        QCOMPARE(grid()->getCell(3, 5), QStringLiteral("2"));
        // Moving away and back reloads from the database, so the ranks read below are stored ones,
        // in stored order.
        m_main->tree()->setCurrentItem(classNode(1));
        m_main->tree()->setCurrentItem(classNode(0));
        QStringList ranks;
        for (int r = 1; r < grid()->gridRowCount(); ++r)
            ranks << grid()->getCell(r, 4) + grid()->getCell(r, 5);
        QCOMPARE(ranks,
                 (QStringList{QStringLiteral("张三2"), QStringLiteral("李四1"), QStringLiteral("王五2")}));
    }

    // A save (of typed cells, of a paste) shows the rows as stored after it: the edited row's
    // total and the exam's ranks computed again, in the grid's order. An edit of a ranked class
    // says that its 班名 are stale, and the status bar keeps saying it while that class is shown,
    // until it is ranked again.
    void editsShowTheirTotalsAndRanksAndTellStaleClassRanks()
    {
        // The status-bar label is found by its object name; its visibility tracks the
        // stale-class-rank note.
        auto *note = m_main->findChild<QLabel *>(QStringLiteral("班名提示"));
        QVERIFY(note);
        chooseExam(QStringLiteral("期中"));
        clickHeader(grid(), 12); // 总分: 李四 243, 张三 240, 王五 239
        m_notices->clear();
        m_main->actions().classRank->trigger();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("修改数据成功,共3条记录.")});
        QCOMPARE(m_main->classRankNote(), QString());
        QVERIFY(!note->isVisible());

        // Grid row 3 is 王五 in this sort. 语文 goes from 90 to 100, so 总分 goes from 239 to 249 and
        // his 语文 rank becomes 1 of 期中.
        typeInto(3, 6, QStringLiteral("100")); // 王五's 语文, 90
        m_notices->clear();
        m_main->actions().save->trigger();
        QCOMPARE(m_notices->texts(), (QStringList{QStringLiteral("修改数据成功,共3条记录."),
                                                  QStringLiteral("班名未重新计算,请重新进行班级排名.")}));
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        const auto row = [this](int r) {
            QStringList cells;
            for (int c : {4, 5, 6, 7, 8, 9, 12, 13})
                cells << grid()->getCell(r, c);
            return cells.join(QLatin1Char(' '));
        };
        // 期中's 总分: O'Neil 255, 王五 249, 李四 243, 张三 240, 赵六 225; the class's 班名 as stored.
        QCOMPARE(row(1), QStringLiteral("李四 1 95 2 60 5 243 3"));
        QCOMPARE(row(2), QStringLiteral("张三 2 90 3 80 3 240 4"));
        QCOMPARE(row(3), QStringLiteral("王五 3 100 1 99 1 249 2"));
        const QString stale = QStringLiteral("班名未重新计算,请重新进行班级排名.(期中 1班)");
        QCOMPARE(m_main->classRankNote(), stale);
        QVERIFY(note->isVisible());

        // A pasted marker is an absence: no score, no rank, no share of the total.
        grid()->setCurrentIndex(grid()->model()->index(1, 8)); // 张三's 数学
        QGuiApplication::clipboard()->setText(QStringLiteral("缺考"));
        m_main->actions().pasteCells->trigger();
        m_notices->clear();
        m_main->actions().save->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("班名未重新计算,请重新进行班级排名."));
        // 缺考 leaves 数学 without a rank and out of the sum: 90 + 70 = 160, which is fifth of the 期中
        // totals. 李四's 60 moves up to fourth of the four 数学 scores left.
        QCOMPARE(row(2), QStringLiteral("张三 2 90 3 缺考  160 5"));
        QCOMPARE(row(1), QStringLiteral("李四 1 95 2 60 4 243 3"));

        // Another class holds no stale 班名; coming back, the note is there again.
        m_main->tree()->setCurrentItem(classNode(1));
        // The note belongs to the class shown: 2班 has none, and it comes back for 1班.
        QCOMPARE(m_main->classRankNote(), QString());
        m_main->tree()->setCurrentItem(classNode(0));
        QCOMPARE(m_main->classRankNote(), stale);

        clickHeader(grid(), 12);
        m_notices->clear();
        // Ranking the class again clears the note and hides the label.
        m_main->actions().classRank->trigger();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("修改数据成功,共3条记录.")});
        QCOMPARE(m_main->classRankNote(), QString());
        QVERIFY(!note->isVisible());
        QCOMPARE(grid()->getCell(1, 5), QStringLiteral("1"));
    }

    void gridCommandsWorkOnTheCurrentPage()
    {
        // Width commands act on the page's uniform width, 2 pixels a step.
        const int width = grid()->uniformColumnWidth();
        m_main->actions().widerColumns->trigger();
        QCOMPARE(grid()->columnWidth(0), width + 2);
        grid()->setCurrentIndex(grid()->model()->index(1, 0));
        m_main->actions().hideRow->trigger();
        // The current model row 1 is grid row 2.
        QVERIFY(grid()->isGridRowHidden(2));
        m_main->actions().tallerRows->trigger();
        // Setting a uniform height shows every row again, the hidden one included.
        QVERIFY(!grid()->isGridRowHidden(2)); // the uniform height shows every row again
        m_main->actions().hideColumn->trigger();
        QVERIFY(grid()->isGridColumnHidden(0));

        const int rowsBefore = grid()->gridRowCount();
        m_main->actions().insertRow->trigger();
        QCOMPARE(grid()->gridRowCount(), rowsBefore + 1);
        QCOMPARE(m_notices->lastText(), QStringLiteral("添加成功.注意欲添加数据输入完毕后须点击 保存修改."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("保存提示!"));
        // An inserted row counts as an unsaved edit until 保存修改.
        QVERIFY(m_main->browse().hasUnsavedEdits());

        m_main->selectPage(MainWindow::ThreeRatePage);
        const int other = m_main->grid(MainWindow::ThreeRatePage)->uniformColumnWidth();
        m_main->actions().narrowerColumns->trigger();
        // With another page chosen, the command changes only that page's grid; the scores grid
        // keeps its earlier width.
        QCOMPARE(m_main->grid(MainWindow::ThreeRatePage)->uniformColumnWidth(), other - 2);
        QCOMPARE(grid()->uniformColumnWidth(), width + 2);
    }

    void emptyingATableLeavesTheDatabaseAlone()
    {
        m_notices->answers = {false};
        m_main->actions().emptyTable->trigger();
        // Answering no keeps all 8 records plus the header.
        QCOMPARE(grid()->gridRowCount(), 9);
        m_main->actions().emptyTable->trigger();
        // The second run goes through: the grid keeps only its header row.
        QCOMPARE(grid()->gridRowCount(), 1);
        QCOMPARE(grid()->getCell(0, 0), QStringLiteral("成绩名称"));
        // Emptying clears the grid alone: the file still holds its 5 期中 records.
        QCOMPARE(rows({NodeLevel::Grade, QStringLiteral("期中"), {}, {}}), 5);
        m_main->selectPage(MainWindow::BandPage);
        m_main->actions().emptyTable->trigger();
        // On the band page emptying is refused with a notice, since that page is computed.
        QCOMPARE(m_notices->lastText(), QStringLiteral("没有必要删除,系统会自动刷新."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("计算完成!"));
    }

    void deletingTheCurrentExamOfAClass()
    {
        m_main->actions().deleteExam->trigger();
        // Without a chosen exam the deletion is refused before any question.
        QCOMPARE(m_notices->lastText(), QStringLiteral("没有选择考试名称."));
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        m_notices->answers = {false};
        m_main->actions().deleteExam->trigger();
        // Answering no deletes nothing.
        QCOMPARE(rows({NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}}), 3);
        m_main->tree()->setCurrentItem(classNode(0));
        m_main->actions().deleteExam->trigger();
        QCOMPARE(rows({NodeLevel::Class, QStringLiteral("期中"), QStringLiteral("1班"), {}}), 0);
        QCOMPARE(rows({NodeLevel::Class, QStringLiteral("期末"), QStringLiteral("1班"), {}}), 2);
        // The header plus the five records left: 2班's two 期中 rows and 期末's three.
        QCOMPARE(m_main->scoreGrid()->gridRowCount(), 6); // reloaded
    }

    void deletingAStudentOverAllExams()
    {
        m_main->tree()->setCurrentItem(classNode(0)->child(0));
        m_main->actions().deleteAllExams->trigger();
        QCOMPARE(rows({NodeLevel::Student, {}, QStringLiteral("1班"), QStringLiteral("张三")}), 0);
        // After 张三 is deleted, 1班 holds 李四 and 王五 and 2班 holds 赵六 and O'Neil.
        QCOMPARE(m_main->browse().lists().classSizes, (QList<int>{2, 2}));
    }

    void clearingAllScoresRunsOnATimerAndEndsWithSixColumns()
    {
        // Yes to the deletion, then no to the backup offered after it.
        m_notices->answers = {true, false}; // delete, without a backup
        m_main->actions().clearScores->trigger();
        QCOMPARE(m_notices->texts(),
                 (QStringList{
                     QStringLiteral(
                         "将删除 一年级 历次考试 全年级 的全部 8 条成绩记录和各学科的列, 删除后无法恢复."),
                     QStringLiteral(
                         "删除之前是否先备份当前数据库?备份文件保存在本软件同目录下的“备份”文件夹中.")}));
        QCOMPARE(m_notices->seen.first().kind, testing::RecordedNotice::Kind::Confirmation);
        // The clearing is still running when trigger returns; QTRY polls the event loop for up to
        // 15 seconds until it ends.
        QVERIFY(m_main->browse().clearing());
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->browse().clearing(), 15000);
        QCOMPARE(m_notices->lastText(), QStringLiteral("成绩信息清空成功."));
        ScoreStore store;
        QVERIFY(store.open(m_state.databasePath));
        // Afterwards the table has six fields and no rows, and the progress bar is hidden again.
        QCOMPARE(store.fields()->size(), 6);
        QCOMPARE(*store.rowCount(), 0);
        QCOMPARE(grid()->gridRowCount(), 1);
        QVERIFY(m_main->progressBar()->isHidden());
    }

    void newDatabaseAndBackup()
    {
        // An empty text answers the name dialog as a cancel.
        m_notices->textAnswers = {QString()};
        m_main->actions().newDatabase->trigger();
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("新建数据库命名")); // cancelled: nothing written
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.mdb")}).size(), 1);
        m_notices->textAnswers = {QStringLiteral("一年级")};
        m_main->toolbarAction(4)->trigger();
        // A name already in the folder is refused.
        QCOMPARE(m_notices->lastText(), QStringLiteral("数据库一年级.mdb已经存在,请换一个名称."));
        m_notices->textAnswers = {QStringLiteral("二年级")};
        m_main->toolbarAction(4)->trigger();
        QCOMPARE(m_notices->lastText(),
                 QStringLiteral("新建数据库成功,请重新登录软件.登录的时候选择刚刚建立的数据库登录. "));
        m_main->toolbarAction(3)->trigger();
        QVERIFY(m_notices->lastText().startsWith(
            QStringLiteral("备份成功,备份文件保存在本软件同目录下的“备份”文件夹中,以")));
        // The backup is beside the grades, in its own folder: the login list stays the grades.
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.mdb")}).size(), 2);
        // The backup goes into the 备份 subfolder, so the folder's own .mdb files are only 一年级 and
        // the new 二年级.
        QCOMPARE(QDir(m_dir->path() + QStringLiteral("/备份")).entryList({QStringLiteral("*.mdb")}).size(),
                 1);
    }
};

// QTEST_MAIN makes the application object and runs each private slot between init and cleanup.
QTEST_MAIN(BrowseTest)
#include "test_browse.moc"
