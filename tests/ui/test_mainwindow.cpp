// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its pages and what each enables, the tree's move on the chart pages, the
// status bar, the guest's refusals, the settings window and the start-up update timer.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "../common/testgrade.h"
#include "data/fullmarks.h"
#include "data/gradesettings.h"
#include "ops/login.h"

#include "../common/noticerecorder.h"
#include "data/scorecounting.h"
#include "ui/browsecontroller.h"
#include "ui/fullmarkgroup.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"
#include "ui/settingswindow.h"

using namespace marqivo;
using namespace marqivo::ui;

// One grade, built once in initTestCase, is shared by every test; each test opens its own main
// window through open() and gets a new notice recorder. Settings and accounts written by one test
// stay in that shared grade file, so the tests depend on the order in which they run.
class MainWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Held by value and overwritten on each open(); the window is constructed from it.
    Session m_state;
    testing::NoticeRecorder *m_notices = nullptr;
    // Owned by the test and deleted in cleanup. Tests that open their own window assign it here so
    // cleanup still removes it.
    MainWindow *m_main = nullptr;

    void open(UserRole role)
    {
        // sessionState points the session at 一年级.mdb in the shared directory, with the role given.
        m_state = testing::sessionState(m_dir.path(), role);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->show();
    }

private slots:
    void initTestCase() { QVERIFY(testing::buildGrade(m_dir.path() + QStringLiteral("/一年级.mdb"))); }

    // A new recorder per test means that seen starts empty, so assertions that expect no notice
    // are meaningful.
    void init() { m_notices = new testing::NoticeRecorder; }

    void cleanup()
    {
        delete m_main;
        // Reset after the delete so a later cleanup never deletes the same window twice.
        m_main = nullptr;
        delete m_notices;
    }

    // A grade that cannot be read opens with the reason, not as an empty grade.
    void aDamagedGradeOpensWithTheReason()
    {
        // Its own directory keeps the damage away from the shared grade.
        QTemporaryDir dir;
        QVERIFY(testing::buildGrade(dir.path() + QStringLiteral("/一年级.mdb")));
        {
            // The store lives only inside this block, so the file is closed before the main window
            // opens it.
            ScoreStore store;
            QVERIFY(store.open(dir.path() + QStringLiteral("/一年级.mdb")));
            // Drops the index gy_cj_class and then the 班级 column of gy_cj, leaving a score table
            // without a column it is expected to have.
            QVERIFY(store.exec(QStringLiteral("DROP INDEX gy_cj_class")));
            QVERIFY(store.exec(QStringLiteral("ALTER TABLE gy_cj DROP COLUMN 班级")));
        }
        // The notice is checked right after construction and without show(), so the failure is
        // reported while the grade loads.
        m_main = new MainWindow(testing::sessionState(dir.path(), UserRole::Guest), *m_notices);
        QVERIFY(m_notices->lastText().startsWith(QStringLiteral("数据库操作失败:")));
        delete m_main;
        m_main = nullptr;
    }

    // One row per page index, 0 to 6: which selectors are visible, whether toolbar actions 4 and 6
    // are enabled, the text of action 4, the info line, and the tree's top edge.
    void pagesEnableTheirCommands_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("examShown");
        QTest::addColumn<bool>("subjectShown");
        QTest::addColumn<bool>("button4");
        QTest::addColumn<QString>("button4Text");
        QTest::addColumn<bool>("button6");
        QTest::addColumn<QString>("info");
        QTest::addColumn<int>("treeTop");
        // Pages 0 to 2 reuse toolbar action 4 under a different label: 新数据库, 一键三率 and 一键均分.
        QTest::newRow("成绩") << 0 << true << false << true << "新数据库" << true << "当前处于成绩汇总窗口"
                              << 75;
        QTest::newRow("三率") << 1 << true << false << true << "一键三率" << true << "当前处于三率统计窗口"
                              << 75;
        QTest::newRow("均分") << 2 << true << false << true << "一键均分" << true << "当前处于平均分统计窗口"
                              << 75;
        // On the two chart pages the tree top is 97, which is 22 below the 75 of the other pages;
        // treeMovesDownOnTheChartPagesAndBack checks the same shift.
        QTest::newRow("柱形") << 3 << true << true << false << "" << false << "各班各科柱形图模式" << 97;
        QTest::newRow("折线") << 4 << false << true << false << "" << false << "学生成绩趋势图模式" << 97;
        QTest::newRow("饼图") << 5 << true << false << false << "" << true << "分数段饼形图表模式" << 75;
        QTest::newRow("极值") << 6 << true << false << false << "" << true << "当前处于极值查询窗口" << 75;
    }

    void pagesEnableTheirCommands()
    {
        QFETCH(int, page);
        QFETCH(bool, examShown);
        QFETCH(bool, subjectShown);
        QFETCH(bool, button4);
        QFETCH(QString, button4Text);
        QFETCH(bool, button6);
        QFETCH(QString, info);
        QFETCH(int, treeTop);
        open(UserRole::Administrator);
        m_main->pages()->setCurrentIndex(page);
        QCOMPARE(m_main->examSelector()->isVisible(), examShown);
        QCOMPARE(m_main->subjectSelector()->isVisible(), subjectShown);
        QCOMPARE(m_main->toolbarAction(4)->isEnabled(), button4);
        // The text of action 4 is checked only where the action is enabled, since the data rows
        // leave it empty elsewhere.
        if (button4) QCOMPARE(m_main->toolbarAction(4)->text(), button4Text);
        QCOMPARE(m_main->toolbarAction(6)->isEnabled(), button6);
        // Toolbar actions 0, 1 and 3 are enabled only on the scores page.
        for (int i : {0, 1, 3})
            QCOMPARE(m_main->toolbarAction(i)->isEnabled(), page == 0);
        QCOMPARE(m_main->info(), info);
        QCOMPARE(m_main->treeTop(), treeTop);
        // The save, class rank and insert row actions are not checked on the two chart pages. On
        // every other page they follow whether the page is the scores page.
        if (page != 3 && page != 4) {
            QCOMPARE(m_main->actions().save->isEnabled(), page == 0);
            QCOMPARE(m_main->actions().classRank->isEnabled(), page == 0);
            QCOMPARE(m_main->actions().insertRow->isEnabled(), page == 0);
        }
        // Insert column stays disabled on every page.
        QVERIFY(!m_main->actions().insertColumn->isEnabled());
    }

    void treeMovesDownOnTheChartPagesAndBack()
    {
        open(UserRole::Administrator);
        const int height = m_main->tree()->height();
        // Moving to a chart page lowers the tree by 22 pixels, at the cost of its height.
        m_main->selectPage(MainWindow::BarChartPage);
        QCOMPARE(m_main->tree()->height(), height - 22);
        const int y = m_main->tree()->y();
        // Going from one chart page to the other must not shift the tree a second time.
        m_main->selectPage(MainWindow::RankLinePage);
        QCOMPARE(m_main->tree()->height(), height - 22);
        QCOMPARE(m_main->tree()->y(), y);
        m_main->selectPage(MainWindow::ScoresPage);
        QCOMPARE(m_main->tree()->height(), height);
        // Back on the scores page, the height is restored and the tree moves 22 pixels up again.
        QCOMPARE(m_main->tree()->y(), y - 22);
    }

    void menuPageItemsSelectTheirPage()
    {
        open(UserRole::Administrator);
        // Each menu action selects its page and applies that page's rules: on page 6, action 4 is
        // disabled.
        m_main->actions().extremePage->trigger();
        QCOMPARE(m_main->currentPage(), 6);
        QVERIFY(!m_main->toolbarAction(4)->isEnabled());
        m_main->actions().rankLinePage->trigger();
        QCOMPARE(m_main->currentPage(), 4);
        m_main->actions().scoresPage->trigger();
        QCOMPARE(m_main->currentPage(), 0);
    }

    void fullLoadFillsGridTreeSelectorsAndStatus()
    {
        open(UserRole::Administrator);
        ScoreGrid *grid = m_main->scoreGrid();
        // Nine grid rows: header row 0 plus the eight score records that the summary below counts
        // as 8人(次).
        QCOMPARE(grid->gridRowCount(), 9);
        QCOMPARE(grid->getCell(0, 0), QStringLiteral("成绩名称"));
        QCOMPARE(grid->getCell(0, 5), QStringLiteral("班名"));
        QCOMPARE(grid->getCell(0, 6), QStringLiteral("语文"));
        QCOMPARE(grid->getCell(0, 13), QStringLiteral("总名"));
        QCOMPARE(m_main->browse().lists().subjectList,
                 (QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                              QStringLiteral("总分")}));
        QCOMPARE(m_main->browse().lists().examList,
                 (QStringList{QStringLiteral("期中"), QStringLiteral("期末")}));
        QCOMPARE(m_main->browse().lists().classList,
                 (QStringList{QStringLiteral("1班"), QStringLiteral("2班")}));
        // Student counts per class, in the same order as classList.
        QCOMPARE(m_main->browse().lists().classSizes, (QList<int>{3, 2}));
        QCOMPARE(m_main->recordSummary(), QStringLiteral("当前列表共有2次考试&4个学科&8人(次)成绩."));
        QCOMPARE(m_main->examSelector()->count(), 2);
        // Two exams are loaded, yet the selector shows a prompt rather than either exam.
        QCOMPARE(m_main->examSelectorText(), QStringLiteral("请选择考试内容"));
        // Six entries: the four subjects, then 班名 at index 4 and 综合 at index 5.
        QCOMPARE(m_main->subjectSelector()->count(), 6);
        QCOMPARE(m_main->subjectSelector()->itemText(4), QStringLiteral("班名"));
        QCOMPARE(m_main->subjectSelector()->itemText(5), QStringLiteral("综合"));
        QTreeWidgetItem *root = m_main->tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("年级显示"));
        QCOMPARE(root->childCount(), 2);
        // The first class under the root is selected on load.
        QCOMPARE(m_main->tree()->currentItem(), root->child(0));
    }

    void guestIsRefusedAndCannotEdit()
    {
        open(UserRole::Guest);
        ScoreGrid *grid = m_main->scoreGrid();
        // startEdit returns false for a guest and posts no notice.
        QVERIFY(!grid->startEdit(1, 6));
        QVERIFY(m_notices->seen.isEmpty()); // refused silently

        m_main->actions().clearScores->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
        QCOMPARE(m_notices->lastTitle(), QStringLiteral("非法操作!"));
        // Refusals for a guest are timed notices titled 非法操作!.
        QCOMPARE(m_notices->seen.last().notice.kind, Notice::Kind::Timed);

        m_notices->clear();
        // A right-click gives exactly one refusal and no delete menu.
        QTest::mouseClick(m_main->tree()->viewport(), Qt::RightButton);
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("游客没有此权限,请以管理员身份重新登录.")});
        QVERIFY(!m_main->deleteMenu()->isVisible());

        m_notices->clear();
        // The settings window still opens for a guest after the refusal, but with an empty account
        // list.
        m_main->openSettings();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("游客没有此权限,请以管理员身份重新登录.")});
        auto *settings = m_main->findChild<SettingsWindow *>();
        QVERIFY(settings);
        QCOMPARE(settings->accountList()->topLevelItemCount(), 0);
        QTest::keyClicks(settings->nameBox(), QStringLiteral("hacker"));
        QTest::keyClicks(settings->passwordBox(), QStringLiteral("x"));
        QTest::keyClicks(settings->repeatBox(), QStringLiteral("x"));
        QTest::mouseClick(settings->addButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("游客没有此权限,请以管理员身份重新登录."));
        QCOMPARE(m_main->statusUserName(), QStringLiteral("游客"));
        // A separate store reads the file directly, to show that the refused add wrote nothing.
        ScoreStore check;
        QVERIFY(check.open(m_state.databasePath));
        // userExists returns a wrapped result, which is dereferenced to get the bool.
        QVERIFY(!*check.userExists(QStringLiteral("hacker")));
    }

    void administratorGetsTheDeleteMenuOnPageZeroOnly()
    {
        open(UserRole::Administrator);
        // On the scores page, a right-click opens the delete menu.
        QTest::mouseClick(m_main->tree()->viewport(), Qt::RightButton);
        QVERIFY(m_main->deleteMenu()->isVisible());
        m_main->deleteMenu()->hide();
        m_main->selectPage(MainWindow::ThreeRatePage);
        // On other pages, the right-click does nothing for an administrator and posts no notice.
        QTest::mouseClick(m_main->tree()->viewport(), Qt::RightButton);
        QVERIFY(!m_main->deleteMenu()->isVisible());
        QVERIFY(m_notices->seen.isEmpty());
    }

    // The counting of absences: the tick shows the stored choice, 保存规则 keeps it for the next
    // opening; a guest sees it and cannot change it.
    void settingsKeepTheCountingOfAbsences()
    {
        open(UserRole::Administrator);
        m_main->openSettings();
        QPointer<SettingsWindow> w = m_main->findChild<SettingsWindow *>();
        QVERIFY(w);
        QVERIFY(!w->absentAsZeroBox()->isChecked());
        w->absentAsZeroBox()->setFocus();
        // Space toggles the focused check box, just as a user would change it.
        QTest::keyClick(w->absentAsZeroBox(), Qt::Key_Space);
        QVERIFY(w->absentAsZeroBox()->isChecked());
        QTest::mouseClick(w->countingSaveButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("统计规则已保存,下次统计时生效."));
        // The value is read back from the grade's settings, not from the window, to show that it
        // was stored.
        QVERIFY(*absentAsZero(GradeSettings(GradeLocation::file(m_state.databasePath))));
        w->close();
        // The old window is deleted so that findChild below can only find the newly opened one.
        delete w;
        m_main->openSettings();
        w = m_main->findChild<SettingsWindow *>();
        QVERIFY(w);
        QVERIFY(w->absentAsZeroBox()->isChecked());
        delete w;

        // A guest window on the same grade file shows the stored tick, but can neither change it
        // nor save it.
        open(UserRole::Guest);
        m_main->openSettings();
        w = m_main->findChild<SettingsWindow *>();
        QVERIFY(w);
        QVERIFY(w->absentAsZeroBox()->isChecked());
        QVERIFY(!w->absentAsZeroBox()->isEnabled());
        QVERIFY(!w->countingSaveButton()->isEnabled());
    }

    // The list shows names only, a chosen account's password boxes stay empty, a new password is
    // typed twice in masked boxes and what was typed (blanks around it too) logs in.
    void settingsManageAccounts()
    {
        open(UserRole::Administrator);
        m_main->openSettings();
        auto *w = m_main->findChild<SettingsWindow *>();
        QVERIFY(w);
        // A single column, so nothing besides the account name is shown.
        QCOMPARE(w->accountList()->columnCount(), 1);
        QCOMPARE(w->accountList()->topLevelItemCount(), 1);
        QCOMPARE(w->accountList()->topLevelItem(0)->text(0), QStringLiteral("admin"));
        QCOMPARE(w->passwordBox()->echoMode(), QLineEdit::Password);
        QCOMPARE(w->repeatBox()->echoMode(), QLineEdit::Password);
        w->accountList()->setCurrentItem(w->accountList()->topLevelItem(0));
        QCOMPARE(w->nameBox()->text(), QStringLiteral("admin"));
        QVERIFY(w->passwordBox()->text().isEmpty());
        QVERIFY(w->repeatBox()->text().isEmpty());

        // 改密码 with the boxes left empty, or typed differently, changes nothing.
        QTest::mouseClick(w->changeButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("密码不能为空."));
        QTest::keyClicks(w->passwordBox(), QStringLiteral("abc"));
        QTest::keyClicks(w->repeatBox(), QStringLiteral("abd"));
        QTest::mouseClick(w->changeButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("两次输入的密码不一致,请重新输入."));
        // One store is opened here and reused; each check reads the accounts as they are at that
        // moment.
        ScoreStore check;
        QVERIFY(check.open(m_state.databasePath));
        QVERIFY(*checkLogin(check, QStringLiteral("admin"), QStringLiteral("60917")));

        // With no account selected, Add uses the typed name.
        w->accountList()->setCurrentItem(nullptr);
        w->nameBox()->setText(QStringLiteral("班主任"));
        // The two boxes differ only by blanks, and the add is still accepted; the two checks below
        // show that the password works with or without them.
        w->passwordBox()->setText(QStringLiteral(" abc "));
        w->repeatBox()->setText(QStringLiteral("abc"));
        QTest::mouseClick(w->addButton(), Qt::LeftButton);
        QCOMPARE(w->accountList()->topLevelItemCount(), 2);
        QVERIFY(w->nameBox()->text().isEmpty());
        QVERIFY(w->passwordBox()->text().isEmpty());
        QVERIFY(*checkLogin(check, QStringLiteral("班主任"), QStringLiteral(" abc ")));
        QVERIFY(*checkLogin(check, QStringLiteral("班主任"), QStringLiteral("abc")));
        // The same name a second time is refused.
        w->nameBox()->setText(QStringLiteral("班主任"));
        w->passwordBox()->setText(QStringLiteral("x"));
        w->repeatBox()->setText(QStringLiteral("x"));
        QTest::mouseClick(w->addButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("用户名不能重复!"));

        // The account changed is the one chosen in the list, not the one typed.
        w->accountList()->setCurrentItem(w->accountList()->topLevelItem(1));
        // The name box says admin, but the selected row is 班主任, and only 班主任's password changes.
        w->nameBox()->setText(QStringLiteral("admin"));
        w->passwordBox()->setText(QStringLiteral("newpw"));
        w->repeatBox()->setText(QStringLiteral("newpw"));
        QTest::mouseClick(w->changeButton(), Qt::LeftButton);
        QVERIFY(hasPassword(check, QStringLiteral("班主任"), QStringLiteral("newpw")));
        QVERIFY(hasPassword(check, QStringLiteral("admin"), QStringLiteral("60917")));
        // No stored digest is ever shown in the window.
        for (QLineEdit *box : w->findChildren<QLineEdit *>())
            QVERIFY2(!box->text().startsWith(QStringLiteral("$argon2")), qPrintable(box->objectName()));
        // List entries must not start with $, so no digest appears among the names either.
        for (int i = 0; i < w->accountList()->topLevelItemCount(); ++i)
            QVERIFY(!w->accountList()->topLevelItem(i)->text(0).startsWith(QStringLiteral("$")));

        // The single queued false answers the first confirmation, so nothing is deleted; the
        // second click has no queued answer left, and it removes the row.
        m_notices->answers = {false};
        w->accountList()->setCurrentItem(w->accountList()->topLevelItem(1));
        QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("确认真的删除此条记录吗?"));
        QCOMPARE(w->accountList()->topLevelItemCount(), 2);
        QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
        QCOMPARE(w->accountList()->topLevelItemCount(), 1);
        // The account logged in is kept.
        w->accountList()->setCurrentItem(w->accountList()->topLevelItem(0));
        // Row 0 is admin, the session's own account, and it survives the delete attempt.
        QTest::mouseClick(w->deleteButton(), Qt::LeftButton);
        QCOMPARE(m_notices->lastText(), QStringLiteral("不能删除当前登录的用户."));
        QVERIFY(*check.userExists(QStringLiteral("admin")));
    }

    // The full-mark group's ticks open on the grade's main subjects, so a "修改" of another mark
    // leaves 主总's full mark and the choice as they were.
    void settingsTicksShowTheStoredMainSubjects()
    {
        // A grade of its own, so the full-mark settings written here do not touch the shared one.
        QTemporaryDir dir;
        const GradeLocation where = GradeLocation::file(dir.path() + QStringLiteral("/一年级.mdb"));
        const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
        {
            QVERIFY(ScoreStore::createGrade(where, QStringLiteral("60917")));
            ScoreStore store;
            QVERIFY(store.open(where));
            testing::GradeWriter grade(store);
            // The scores follow the columns: 130, 120 and 90 for the three subjects, 340 as their
            // total and 250 as 语文 plus 数学.
            QVERIFY(grade.addSubjects(subjects + QStringList{layout::totalColumn, layout::mainTotalColumn}));
            QVERIFY(grade.addScores(QStringLiteral("期中"), QStringLiteral("1班"), QStringLiteral("01"),
                                    QStringLiteral("张三"), {130, 120, 90, 340, 250}));
        }
        // Saved as the import's full-mark window saves them: 语文 and 数学 ticked.
        FullMarkForm form = *loadImportFullMarks(where, subjects, FullMarkKeys{subjects});
        // Full marks of 150, 150 and 100, with only 语文 and 数学 ticked as main subjects.
        form.boxes = {QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100")};
        form.mainTicks = {true, true, false};
        const FullMarkPlan plan = planImportFullMarks(form);
        QVERIFY(plan.accepted());
        QVERIFY(GradeSettings(where).write(plan.changes));
        // The stored main-subject choice is kept so it can be compared after the window saves.
        const auto mainsBefore = GradeSettings(where).read(settingsection::mainSubjects);
        QVERIFY(mainsBefore);

        m_main = new MainWindow(testing::sessionState(dir.path(), UserRole::Administrator), *m_notices);
        m_main->show();
        // Opens settings and returns its full-mark group, or nullptr when no settings window is
        // found.
        const auto openGroup = [&]() -> FullMarkGroup * {
            m_main->openSettings();
            auto *w = m_main->findChild<SettingsWindow *>();
            return w ? w->findChild<FullMarkGroup *>() : nullptr;
        };
        // Subject boxes are numbered from 1, so keys 1 to 3 are 语文, 数学 and 英语.
        const auto ticks = [](FullMarkGroup *group) {
            QList<bool> out;
            for (int k = 1; k <= 3; ++k)
                out << group->subjectBox(k)->isChecked();
            return out;
        };
        // Reads a full mark by its numeric key, with an empty value when the key is missing.
        const auto mark = [&](int key) {
            return GradeSettings(where).value(settingsection::fullMarks, QString::number(key)).valueOr({});
        };

        FullMarkGroup *group = openGroup();
        QVERIFY(group);
        QCOMPARE(group->subjects(), subjects);
        QCOMPARE(ticks(group), (QList<bool>{true, true, false}));
        // Changing 英语 to 120 gives 150 + 150 + 120 = 420 for 总分, while 主总 stays 150 + 150 = 300.
        group->markBox(3)->setText(QStringLiteral("120"));
        QPointer<SettingsWindow> window = m_main->findChild<SettingsWindow *>();
        QTest::mouseClick(group->changeButton(), Qt::LeftButton);
        QVERIFY2(m_notices->seen.isEmpty(), qPrintable(m_notices->texts().join(',')));
        // The window may close through deferred deletion, so QTRY_VERIFY keeps polling until the
        // QPointer goes null.
        QTRY_VERIFY(!window); // the save closed it
        QCOMPARE(mark(3), QStringLiteral("120"));
        QCOMPARE(mark(4), QStringLiteral("420")); // 总分
        QCOMPARE(mark(5), QStringLiteral("300")); // 主总: 语文 and 数学 as before
        QCOMPARE(GradeSettings(where).read(settingsection::mainSubjects).valueOr({}), *mainsBefore);

        group = openGroup();
        QVERIFY(group);
        QCOMPARE(ticks(group), (QList<bool>{true, true, false}));
        QCOMPARE(group->markBox(3)->text(), QStringLiteral("120"));
        delete m_main; // before its grade's folder goes
        m_main = nullptr;
    }

    void updateCheckIsDueTenSecondsAfterOpening()
    {
        open(UserRole::Administrator);
        // The timer is found by its object name, 时钟4.
        auto *timer = m_main->findChild<QTimer *>(QStringLiteral("时钟4"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        // 10000 ms, ten seconds after the window opens.
        QCOMPARE(timer->interval(), 10000);
    }
};

QTEST_MAIN(MainWindowTest)
#include "test_mainwindow.moc"
