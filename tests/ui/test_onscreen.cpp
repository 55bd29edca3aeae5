// SPDX-License-Identifier: GPL-3.0-or-later
// What the teacher sees on the main window: whole exam names, column widths that stay, sort
// arrows, names that stay while the grid scrolls, pages that show their figures on entry, windows
// that open over the main window and close with Esc, a first page that says what to do, and the
// small status texts that follow what happened. Screens are saved as PNGs in the build folder.
#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "data/config.h"
#include "data/inifile.h"
#include "ui/browsecontroller.h"
#include "ui/chartwidgets.h"
#include "ui/helpcontroller.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "ui/outputcontroller.h"
#include "ui/printwindow.h"
#include "ui/scoregrid.h"
#include "ui/statscontroller.h"
#include "ui/windowplace.h"

using namespace marqivo;
using namespace marqivo::ui;

namespace {
const QString longExam = QStringLiteral("2024学年第一学期初一年级期中质量检测考试");
}

class OnScreenTest : public QObject
{
    Q_OBJECT

    QTemporaryDir *m_dir = nullptr;
    Session m_state;
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    ScoreGrid *grid(int page = MainWindow::ScoresPage) const { return m_main->grid(page); }
    QTreeWidgetItem *root() const { return m_main->tree()->topLevelItem(0); }
    void chooseExam(const QString &exam)
    {
        m_main->examSelector()->setCurrentIndex(m_main->examSelector()->findText(exam));
    }

    void clickHeader(ScoreGrid *g, int column)
    {
        QHeaderView *h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 5, 5));
    }

    void open(const QList<testing::Pupil> &pupils, UserRole role = UserRole::Administrator)
    {
        m_dir = new QTemporaryDir;
        QVERIFY(testing::buildGrade(m_dir->path() + QStringLiteral("/一年级.mdb"), pupils));
        m_notices = new testing::NoticeRecorder;
        m_state = testing::sessionState(m_dir->path(), role);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->resize(1000, 700);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
    }

    static void savePng(QWidget *w, const QString &name)
    {
        w->grab().save(QStringLiteral(MARQIVO_BUILD_DIR "/onscreen-%1.png").arg(name));
    }

    // The window lies whole in the free part of its screen.
    static bool onScreen(const QWidget *w)
    {
        const QRect free = w->screen()->availableGeometry();
        return free.contains(w->geometry());
    }

private slots:
    void init()
    {
        QList<testing::Pupil> pupils = testing::samplePupils();
        for (testing::Pupil &p : pupils)
            if (p.exam == QStringLiteral("期末")) p.exam = longExam;
        open(pupils);
    }

    void cleanup()
    {
        delete m_main;
        m_main = nullptr;
        delete m_notices;
        m_notices = nullptr;
        delete m_dir;
        m_dir = nullptr;
    }

    void theWholeExamNameIsShown()
    {
        QComboBox *selector = m_main->examSelector();
        QVERIFY(selector->width() < QFontMetrics(selector->font()).horizontalAdvance(longExam));
        const int index = selector->findText(longExam);
        QVERIFY(index >= 0);
        QVERIFY(selector->view()->minimumWidth() >
                QFontMetrics(selector->view()->font()).horizontalAdvance(longExam));
        QCOMPARE(selector->itemData(index, Qt::ToolTipRole).toString(), longExam);
        QCOMPARE(m_main->examStatusText(), QStringLiteral("当前考试：未选择"));
        selector->setCurrentIndex(index);
        QCOMPARE(selector->toolTip(), longExam);
        QCOMPARE(m_main->examStatusText(), QStringLiteral("当前考试：") + longExam);
        selector->showPopup();
        QTRY_VERIFY(selector->view()->isVisible());
        QVERIFY(selector->view()->width() >= selector->view()->minimumWidth());
        savePng(m_main, QStringLiteral("exam-list"));
        selector->hidePopup();
    }

    // A column dragged wider keeps its width through reloads of that page; the other pages and
    // the uniform width commands are not affected by it, and those commands set every column.
    void aDraggedColumnWidthStays()
    {
        ScoreGrid *g = grid();
        QHeaderView *h = g->horizontalHeader();
        const int uniform = g->uniformColumnWidth();
        // Drag the right edge of 姓名 (column 4) 70 pixels to the right.
        const int edge = h->sectionViewportPosition(4) + h->sectionSize(4) - 1;
        QTest::mousePress(h->viewport(), Qt::LeftButton, {}, QPoint(edge, 5));
        QTest::mouseMove(h->viewport(), QPoint(edge + 35, 5));
        QTest::mouseMove(h->viewport(), QPoint(edge + 70, 5));
        QTest::mouseRelease(h->viewport(), Qt::LeftButton, {}, QPoint(edge + 70, 5));
        QCOMPARE(g->columnWidth(4), uniform + 70);
        QCOMPARE(g->draggedColumnWidth(4), uniform + 70);

        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(root());
        QCOMPARE(g->gridRowCount(), 6); // reloaded
        QCOMPARE(g->columnWidth(4), uniform + 70);
        QCOMPARE(g->columnWidth(3), uniform);
        m_main->browse().fullLoad();
        QCOMPARE(g->columnWidth(4), uniform + 70);
        QCOMPARE(grid(MainWindow::ThreeRatePage)->columnWidth(4),
                 grid(MainWindow::ThreeRatePage)->uniformColumnWidth());

        m_main->actions().widerColumns->trigger();
        QCOMPARE(g->columnWidth(4), uniform + 2);
        QCOMPARE(g->draggedColumnWidth(4), -1);
    }

    void sortedHeadersShowTheArrow()
    {
        ScoreGrid *g = grid();
        QCOMPARE(g->sortIndicatorColumn(), -1);
        clickHeader(g, 6); // 语文
        QCOMPARE(g->sortIndicatorColumn(), 6);
        QCOMPARE(g->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(g->getCell(1, 6), QStringLiteral("96"));
        clickHeader(g, 6);
        QCOMPARE(g->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(g->getCell(1, 6), QStringLiteral("70"));
        savePng(g, QStringLiteral("sort-arrow"));
        // A reload shows the rows in their stored order again, without an arrow.
        m_main->tree()->setCurrentItem(root()->child(1));
        QCOMPARE(g->sortIndicatorColumn(), -1);
    }

    // Scrolled to the far right, the score grid still shows the names in its frozen columns.
    void theNamesStayWhileTheGridScrolls()
    {
        ScoreGrid *g = grid();
        QTRY_VERIFY(g->horizontalScrollBar()->maximum() > 0);
        QVERIFY(g->frozenColumnsShown());
        QTableView *frozen = g->frozenView();
        g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
        QVERIFY(g->visualRect(g->model()->index(0, 4)).right() <
                frozen->width()); // 姓名 under the frozen part
        const QRect name = frozen->visualRect(frozen->model()->index(0, 4));
        QVERIFY(name.isValid());
        QVERIFY(frozen->viewport()->rect().contains(name));
        QCOMPARE(frozen->indexAt(name.center()).data().toString(), g->getCell(1, 4));
        QVERIFY(!frozen->isColumnHidden(4) && frozen->isColumnHidden(5));
        QCOMPARE(frozen->geometry().left(), g->frameWidth());
        // A click on a frozen cell selects that row in the grid: one selection for both.
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, name.center());
        QCOMPARE(g->currentGridRow(), 1);
        // Sorting by a frozen column works from its header and shows the arrow there too.
        QTest::mouseClick(frozen->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(frozen->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(g->sortIndicatorColumn(), 2);
        QCOMPARE(frozen->horizontalHeader()->sortIndicatorSection(), 2);
        savePng(m_main, QStringLiteral("frozen-columns"));
    }

    void bandAndExtremePagesComputeOnEntry()
    {
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(root());
        m_notices->clear();
        m_main->selectPage(MainWindow::BandPage);
        QCOMPARE(grid(MainWindow::BandPage)->getCell(0, 0), QStringLiteral("年级显示5"));
        QCOMPARE(m_main->stats().pieBoard()->slotCount(), 4);
        m_main->selectPage(MainWindow::ExtremePage);
        QCOMPARE(grid(MainWindow::ExtremePage)->gridRowCount(), 7);
        QCOMPARE(grid(MainWindow::ExtremePage)->getCell(1, 1), QStringLiteral("期中"));
        QVERIFY2(m_notices->seen.isEmpty(), qPrintable(m_notices->texts().join(',')));
        // A class chosen elsewhere is what the page shows on the next entry.
        m_main->selectPage(MainWindow::ScoresPage);
        m_main->tree()->setCurrentItem(root()->child(1));
        m_main->actions().extremePage->trigger();
        QCOMPARE(grid(MainWindow::ExtremePage)->getCell(1, 2), QStringLiteral("2")); // 2班 sat 期中 twice
    }

    void windowsOpenOverTheMainWindowAndEscCloses()
    {
        QPointer<HelpWindow> help = m_main->help().pageHelp(MainWindow::ScoresPage);
        QVERIFY(help);
        QVERIFY(onScreen(help));
        QVERIFY(QRect(m_main->geometry()).intersects(help->geometry()));
        help->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), help.data());
        QTest::keyClick(help, Qt::Key_Escape);
        QTRY_VERIFY(help.isNull());

        m_main->output().print();
        QPointer<PrintWindow> print = m_main->output().printWindow();
        QVERIFY(print);
        QVERIFY(onScreen(print));
        print->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), print.data());
        QTest::keyClick(print, Qt::Key_Escape);
        QTRY_VERIFY(print.isNull());

        bool aboutSeen = false;
        QTimer::singleShot(0, this, [&] {
            auto *about = qobject_cast<AboutWindow *>(QApplication::activeModalWidget());
            QVERIFY(about);
            aboutSeen = onScreen(about);
            QTest::keyClick(about, Qt::Key_Escape);
        });
        m_main->help().about();
        QVERIFY(aboutSeen);
    }

    // A main window larger than the screen: a window opened over it is put whole on the screen,
    // made smaller where it would not fit.
    void aLargeWindowIsMadeToFit()
    {
        const QRect free = m_main->screen()->availableGeometry();
        m_main->setGeometry(free.adjusted(-200, -100, 300, 200));
        m_main->output().print();
        QPointer<PrintWindow> print = m_main->output().printWindow();
        QVERIFY(print);
        QVERIFY(onScreen(print));
        print->resize(free.size() + QSize(400, 400));
        placeOver(print, m_main);
        QVERIFY(onScreen(print));
        print->close();
    }

    // Sorting the three-rate grid by a rate: the small class with every score excellent comes
    // before the large class that has more excellent scores but a smaller share.
    void threeRatesSortByTheRate()
    {
        cleanup();
        QList<testing::Pupil> pupils;
        for (int i = 0; i < 10; ++i)
            pupils << testing::Pupil{QStringLiteral("期中"),
                                     QStringLiteral("1班"),
                                     QString::number(10 + i),
                                     QStringLiteral("甲%1").arg(i),
                                     {i < 3 ? 95.0 : 50.0, 60, 60}};
        for (int i = 0; i < 2; ++i)
            pupils << testing::Pupil{QStringLiteral("期中"),
                                     QStringLiteral("2班"),
                                     QString::number(30 + i),
                                     QStringLiteral("乙%1").arg(i),
                                     {90, 60, 60}};
        m_dir = new QTemporaryDir;
        QVERIFY(testing::buildGrade(m_dir->path() + QStringLiteral("/一年级.mdb"), pupils));
        QVERIFY(IniFile(configPath(m_dir->path() + QLatin1Char('/')))
                    .setValues(fullMarkSection(QStringLiteral("一年级.mdb")),
                               {{"1", "100"}, {"2", "100"}, {"3", "100"}, {"4", "300"}}));
        m_notices = new testing::NoticeRecorder;
        m_state = testing::sessionState(m_dir->path(), UserRole::Guest);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->show();
        chooseExam(QStringLiteral("期中"));
        m_main->selectPage(MainWindow::ThreeRatePage);
        m_main->toolbarAction(4)->trigger();
        ScoreGrid *g = grid(MainWindow::ThreeRatePage);
        QCOMPARE(g->getCell(1, 3), QStringLiteral("3/0.3"));
        QCOMPARE(g->getCell(2, 3), QStringLiteral("2/1"));
        clickHeader(g, 3); // 语优, largest rate first
        QCOMPARE(g->getCell(1, 0), QStringLiteral("2班"));
        QCOMPARE(g->getCell(1, 2), QStringLiteral("1"));
        QCOMPARE(g->sortIndicatorColumn(), 3);
        clickHeader(g, 3);
        QCOMPARE(g->getCell(1, 0), QStringLiteral("1班"));
        clickHeader(g, 1); // 人/次 is a plain number
        QCOMPARE(g->getCell(1, 0), QStringLiteral("1班"));
    }

    void anEmptyGradeSaysWhatToDo()
    {
        cleanup();
        open({});
        const QString text = grid()->emptyText();
        QVERIFY(text.contains(QStringLiteral("导入成绩")));
        QVERIFY(text.contains(QStringLiteral("拖到")));
        QVERIFY(text.contains(QStringLiteral("成绩导入模板.xlsx")));
        savePng(m_main, QStringLiteral("empty-grade"));
        // Text is drawn in the empty grid.
        const QImage image = grid()->viewport()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 100;
        QVERIFY(dark > 200);

        // Once the grade has scores the grid shows them instead.
        cleanup();
        open(testing::samplePupils());
        QVERIFY(grid()->emptyText().isEmpty());
    }

    void theStatusTextsFollowWhatHappened()
    {
        QCOMPARE(m_main->recordSummary(), QStringLiteral("当前列表共有2次考试&4个学科&8人(次)成绩."));
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(root()->child(0));
        m_main->actions().deleteExam->trigger(); // every question answered yes
        QCOMPARE(m_main->recordSummary(), QStringLiteral("当前列表共有2次考试&4个学科&5人(次)成绩."));
        // 赵六 of 2班 sat both exams.
        const QList<QTreeWidgetItem *> found =
            m_main->tree()->findItems(QStringLiteral("赵六"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        m_main->tree()->setCurrentItem(found.first());
        m_main->actions().deleteAllExams->trigger();
        QCOMPARE(m_main->recordSummary(), QStringLiteral("当前列表共有2次考试&4个学科&3人(次)成绩."));

        // After a save the information line no longer says a record is being changed.
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(root());
        ScoreGrid *g = grid();
        QVERIFY(g->startEdit(1, 6));
        auto *editor = g->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("66"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        m_main->actions().save->trigger();
        QCOMPARE(m_notices->lastText(), QStringLiteral("修改数据成功,共1条记录."));
        QCOMPARE(m_main->info(), QStringLiteral("当前列表共有1人(次)"));
    }

    void theTableButtonOpensItsMenuOnAClick()
    {
        QToolButton *button = nullptr;
        for (QToolButton *b : m_main->findChildren<QToolButton *>())
            if (b->text() == QStringLiteral("表格操作")) button = b;
        QVERIFY(button);
        bool shown = false;
        QTimer::singleShot(0, this, [&] {
            shown = m_main->gridMenu()->isVisible();
            m_main->gridMenu()->close();
        });
        // The middle of the button's body, away from its arrow.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 3, button->height() / 2));
        QTRY_VERIFY(shown);
    }

    void theImportDialogOffersCsvFiles()
    {
        m_notices->textAnswers = {QString()}; // cancelled
        m_main->actions().importScores->trigger();
        QCOMPARE(m_notices->openFilters.size(), 1);
        const QString first = m_notices->openFilters.first().split(QStringLiteral(";;")).first();
        for (const char *pattern : {"*.xlsx", "*.xls", "*.csv"})
            QVERIFY2(first.contains(QLatin1String(pattern)), qPrintable(first));
    }

    void theAveragesRowHeaderNamesItsRows()
    {
        chooseExam(QStringLiteral("期中"));
        m_main->selectPage(MainWindow::AveragePage);
        m_main->toolbarAction(4)->trigger();
        ScoreGrid *g = grid(MainWindow::AveragePage);
        QCOMPARE(g->gridRowCount(), 5);
        QVERIFY(g->verticalHeader()->isVisible());
        QCOMPARE(g->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("平均分"));
        QCOMPARE(g->model()->headerData(1, Qt::Vertical).toString(), QStringLiteral("名次"));
        QCOMPARE(g->getCell(2, 0), QString()); // the cells stay as they were
        savePng(g, QStringLiteral("averages"));
    }
};

QTEST_MAIN(OnScreenTest)
#include "test_onscreen.moc"
