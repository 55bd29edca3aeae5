// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics and chart pages driven through the main window: toolbar button 4 on the
// three-rate and averages pages, the refresh-driven score bands and extreme values, the subject
// selector of the bar chart and the tree on the trend page. Each chart view is also saved as a
// PNG in the build directory for a person to look at.
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QTabWidget>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtTest>

#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "ui/browsecontroller.h"
#include "ui/chartwidgets.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"
#include "ui/statscontroller.h"

using namespace marqivo;
using namespace marqivo::ui;

// Each test starts from init(), which builds a three-class grade with two exams and opens a Guest
// window. The test then works only through the window's selectors, tree and toolbar, and reads the
// grids, charts and recorded notices. Tests that need their own data call cleanup() first and
// rebuild. Because cleanup() nulls every pointer, the framework's own cleanup() afterwards deletes
// only null pointers.
class StatsWindowTest : public QObject
{
    Q_OBJECT

    testing::TestGrade *m_grade = nullptr;
    // The session for the chosen role is copied from the grade on each openWindow() and handed to
    // the MainWindow constructor together with the recorder.
    Session m_state;
    // Collects every notice the window raises, as texts() and seen with their timeouts. It answers
    // yes/no questions from its answers list, as in the unsaved-edits test.
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    // The grade root is the first top-level item of the tree. Its children are the classes in the
    // order the tree added them, and a class's children are its students: classNode(2)->child(0)
    // is 张'三 of 初一.3'班.
    QTreeWidgetItem *root() const { return m_main->tree()->topLevelItem(0); }
    QTreeWidgetItem *classNode(int i) const { return root()->child(i); }
    void chooseExam(const QString &exam)
    {
        // findText gives -1 for an unknown exam, which leaves the selector with no current item.
        m_main->examSelector()->setCurrentIndex(m_main->examSelector()->findText(exam));
    }
    void chooseSubject(const QString &item)
    {
        QComboBox *s = m_main->subjectSelector();
        // Clearing the index first makes the following setCurrentIndex a real change even when the
        // subject is already current, so the window reacts every time, as when 语文 is chosen again
        // after 数学.
        s->setCurrentIndex(-1);
        s->setCurrentIndex(s->findText(item));
    }
    ScoreGrid *grid(int page) const { return m_main->grid(page); }
    // Reads row r of a page's grid cell by cell as text, so whole rows or slices of them can be
    // compared with QStringList literals.
    QStringList row(int page, int r) const
    {
        QStringList out;
        for (int c = 0; c < grid(page)->gridColumnCount(); ++c)
            out << grid(page)->getCell(r, c);
        return out;
    }
    // Renders the widget with grab() into a PNG named after the argument in the build directory.
    // The save result is not checked, so a failed write does not fail the test.
    static QString savePng(QWidget *w, const QString &name)
    {
        const QString path = QStringLiteral(MARQIVO_BUILD_DIR "/%1.png").arg(name);
        w->grab().save(path);
        return path;
    }

    // Three classes, two exams, four subjects (语文, 数学, 总分, 主总), full marks 150, 150, 300, 300.
    void buildGrade(bool withRows)
    {
        // QVERIFY inside this helper returns only from buildGrade, not from the calling test. A
        // failed check still marks the test failed.
        m_grade = new testing::TestGrade;
        QVERIFY(m_grade->ok);
        QVERIFY(m_grade->addSubjects({QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("总分"),
                                      QStringLiteral("主总")}));
        QVERIFY(m_grade->setFullMarks(
            {QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("300"), QStringLiteral("300")}));
        // Without rows the grade has its four subjects and full marks but no scores, for tests
        // that add rows of their own.
        if (!withRows) return;
        // The apostrophe in 初一.3'班, and in the student name 张'三, makes every query and label run
        // through text that contains a quote.
        const QStringList classes = {QStringLiteral("初一.1班"), QStringLiteral("初一.2班"),
                                     QStringLiteral("初一.3'班")};
        const QStringList exams = {QStringLiteral("期中"), QStringLiteral("期末")};
        int number = 0;
        for (int e = 0; e < exams.size(); ++e) {
            for (int c = 0; c < classes.size(); ++c) {
                for (int s = 0; s < 4; ++s) {
                    ++number;
                    // Student 0 of every class is 张'三 in both exams, so each class has a namesake
                    // elsewhere and each student appears once per exam.
                    const QString name =
                        s == 0 ? QStringLiteral("张'三") : QStringLiteral("生%1%2").arg(c).arg(s);
                    // For example, 初一.1班 (c = 0) gets 150, 140, 130, 120 in 期中 and 147, 137, 127,
                    // 117 in 期末. Its 数学 is 60, 80, 100, 120 in 期中, an average of 90.
                    const double chinese = 150 - 10 * s - 7 * c - 3 * e;
                    const double maths = 60 + 20 * s + 5 * c + e;
                    // Numbers are zero-padded to "01".."04". The grade ranks run over 12 students
                    // per exam: 语名 = 1 + s + 4c and 数名 = 12 − s − 4c. 班名 = s + 1 + e, so it shifts
                    // by one in 期末.
                    QVERIFY(m_grade->addRow(exams[e], classes[c],
                                            QStringLiteral("%1").arg(s + 1, 2, 10, QLatin1Char('0')), name,
                                            {{QStringLiteral("语文"), chinese},
                                             {QStringLiteral("语名"), 1 + s + 4 * c},
                                             {QStringLiteral("数学"), maths},
                                             {QStringLiteral("数名"), 12 - s - 4 * c},
                                             {QStringLiteral("总分"), chinese + maths},
                                             {QStringLiteral("总名"), 1 + s + 4 * c},
                                             {QStringLiteral("主总"), chinese + maths},
                                             {QStringLiteral("主名"), 1 + s + 4 * c},
                                             {QStringLiteral("班名"), QString::number(s + 1 + e)}}));
                }
            }
        }
    }

    void openWindow(UserRole role = UserRole::Guest)
    {
        m_notices = new testing::NoticeRecorder;
        m_state = m_grade->session(role);
        m_main = new MainWindow(m_state, *m_notices);
        // The fixed size gives the chart views and the rank canvas known geometry before they are
        // measured and grabbed.
        m_main->resize(1400, 900);
        m_main->show();
        // Waiting until the window is exposed lets layouts and grab() work on real sizes.
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
    }

private slots:
    void init()
    {
        buildGrade(true);
        openWindow();
    }

    // The window is deleted before the recorder and the grade, because it was built from the
    // recorder and the grade's session.
    void cleanup()
    {
        delete m_main;
        m_main = nullptr;
        delete m_notices;
        m_notices = nullptr;
        delete m_grade;
        m_grade = nullptr;
    }

    void headersAfterTheFullLoad()
    {
        QCOMPARE(grid(MainWindow::ThreeRatePage)->table().header().mid(0, 6),
                 (QStringList{"班/名", "人/次", "名次", "语优", "语及", "语差"}));
        // Three rates per subject, then those who sat and those absent per subject.
        QCOMPARE(grid(MainWindow::ThreeRatePage)->gridColumnCount(), 4 * 4 + 3);
        QCOMPARE(grid(MainWindow::AveragePage)->table().header(),
                 (QStringList{"班/名", "人/次", "语文", "数学", "总分", "主总", "语实/缺", "数实/缺",
                              "总实/缺", "主实/缺"}));
        QCOMPARE(
            grid(MainWindow::BandPage)->table().header(),
            (QStringList{"学科", "100%段", "80-99%段", "60-79%段", "40-59%段", "40%下段", "实考", "缺考"}));
        // The band grid has one header row and one row per subject, so the fourth subject 主总 ends
        // up in row 4.
        QCOMPARE(grid(MainWindow::BandPage)->gridRowCount(), 5);
        QCOMPARE(grid(MainWindow::BandPage)->getCell(4, 0), QStringLiteral("主总"));
        QCOMPARE(grid(MainWindow::ExtremePage)->table().header(),
                 (QStringList{"项目", "备注", "语文", "数学", "总分", "主总"}));
    }

    void threeRatesFromTheToolbar()
    {
        m_main->selectPage(MainWindow::ThreeRatePage);
        // Toolbar slot 4 is the one-click action on both the three-rate and the averages pages.
        QCOMPARE(m_main->toolbarAction(4)->text(), QStringLiteral("一键三率"));
        m_main->toolbarAction(4)->trigger();
        QCOMPARE(m_notices->texts(),
                 QStringList{QStringLiteral("没有选择考试名称,当前统计历次考试次数的成绩.")});
        QCOMPARE(m_notices->seen.first().notice.timeoutMs, 1000);
        ScoreGrid *g = grid(MainWindow::ThreeRatePage);
        // The rates grid has a header row plus one row per class.
        QCOMPARE(g->gridRowCount(), 4);
        // 初一.1班 语文 over both exams: 150, 140, 130, 120 then 147, 137, 127, 117 against 120 / 90 / 60:
        // seven excellent rows are three per exam.
        QCOMPARE(row(MainWindow::ThreeRatePage, 1).mid(0, 6),
                 (QStringList{"初一.1班", "4", "", "3/0.75", "4/1", "0/0"}));
        QCOMPARE(g->getCell(3, 0), QStringLiteral("初一.3'班"));

        m_notices->clear();
        // Once an exam is chosen, the counts come from that exam alone and no notice is given. In
        // 期中, 初一.1班 scores 150, 140, 130, 120 against thresholds of 120 and 90, so every cell is
        // 4/1.
        chooseExam(QStringLiteral("期中"));
        m_main->toolbarAction(4)->trigger();
        QVERIFY(m_notices->seen.isEmpty());
        QCOMPARE(row(MainWindow::ThreeRatePage, 1).mid(0, 6),
                 (QStringList{"初一.1班", "4", "", "4/1", "4/1", "0/0"}));
    }

    void averagesFromTheToolbar()
    {
        m_main->selectPage(MainWindow::AveragePage);
        chooseExam(QStringLiteral("期中"));
        m_notices->clear();
        m_main->toolbarAction(4)->trigger();
        QVERIFY(m_notices->seen.isEmpty());
        // Each class fills two rows, its averages and then its ranks among the classes, after a
        // header row: 1 + 3 × 2 = 7.
        QCOMPARE(grid(MainWindow::AveragePage)->gridRowCount(), 7);
        // In 期中, 初一.1班 averages (150+140+130+120)/4 = 135 in 语文 and (60+80+100+120)/4 = 90 in 数学,
        // so 总分 and 主总 are 225. "4/0" means four sat and none were absent.
        QCOMPARE(row(MainWindow::AveragePage, 1).mid(0, 7),
                 (QStringList{"初一.1班", "4", "135", "90", "225", "225", "4/0"}));
        // This is the rank row under the averages. 135 in 语文 is the best of the classes. 数学 rises
        // with the class number, so 90 ranks 3.
        QCOMPARE(row(MainWindow::AveragePage, 2).mid(0, 7), (QStringList{"", "", "1", "3", "1", "1", ""}));
        QCOMPARE(row(MainWindow::AveragePage, 5).mid(0, 3), (QStringList{"初一.3'班", "4", "121"}));
        // 初一.3'班 averages 121 in 语文, the lowest (rank 3). It averages 100 in 数学, the highest (rank
        // 1).
        QCOMPARE(row(MainWindow::AveragePage, 6).mid(0, 4), (QStringList{"", "", "3", "1"}));
    }

    void scoreBandsFollowTheRefresh()
    {
        m_main->selectPage(MainWindow::BandPage);
        // With the grade root selected and no exam chosen, the refresh gives a notice, and the
        // grid keeps only its header, whose first cell is 学科.
        m_main->tree()->setCurrentItem(root());
        QCOMPARE(m_notices->lastText(), QStringLiteral("左侧的考试内容尚未选择,没有需要计算的数据."));
        QCOMPARE(grid(MainWindow::BandPage)->getCell(0, 0), QStringLiteral("学科"));
        m_notices->clear();
        chooseExam(QStringLiteral("期中"));
        QVERIFY(m_notices->seen.isEmpty());
        ScoreGrid *g = grid(MainWindow::BandPage);
        // The first cell carries the scope label followed by the row count: the 12 students of the
        // grade in 期中.
        QCOMPARE(g->getCell(0, 0), QStringLiteral("年级显示12"));
        // 语文 of 期中, full mark 150: 150 | 143 140 136 133 130 126 123 120 | 116 113 106
        QCOMPARE(row(MainWindow::BandPage, 1), (QStringList{"语文", "1", "8", "3", "0", "0", "12", "0"}));
        PieBoard *pies = m_main->stats().pieBoard();
        QVERIFY(pies);
        // There is one pie per subject. Each pie has five slices, one per band, and slice 1 holds
        // the eight 语文 scores of the 80–99% band.
        QCOMPARE(pies->slotCount(), 4);
        QChart *chart = pies->slotView(1)->chart();
        QCOMPARE(chart->title(), QStringLiteral("年级 期中 语文\n12人/次"));
        auto *series = qobject_cast<QPieSeries *>(chart->series().first());
        QCOMPARE(series->count(), 5);
        QCOMPARE(series->slices()[4]->label(), QStringLiteral("40%以下段"));
        QCOMPARE(series->slices()[1]->value(), 8.0);
        QCOMPARE(series->slices()[0]->color(), QColor(255, 80, 128));
        const QRect t = PieBoard::templateRect();
        // Slots are laid out one template width or height plus a 2-pixel gap apart: slot 1 sits
        // one step to the right of the template's corner, and slot 3 one step right and one step
        // down.
        QCOMPARE(pies->slotView(1)->geometry().topLeft(), QPoint(t.left() + (t.width() + 2), t.top()));
        QCOMPARE(pies->slotView(3)->geometry().topLeft(),
                 QPoint(t.left() + (t.width() + 2), t.top() + (t.height() + 2)));
        savePng(pies, QStringLiteral("stats-pies"));
        savePng(m_main->grid(MainWindow::BandPage)->parentWidget(), QStringLiteral("stats-band-page"));

        // A student over every exam; the pies of the grade are replaced.
        QPointer<QChartView> old = pies->slotView(1);
        m_main->tree()->setCurrentItem(classNode(2)->child(0));
        QVERIFY(old.isNull());
        QCOMPARE(g->getCell(0, 0), QStringLiteral("张'三2"));
        // A single student spans both exams, so the count is 2 rows even though 期中 is still
        // chosen.
        QCOMPARE(pies->slotView(1)->chart()->title(),
                 QStringLiteral("初一.3'班 张'三 历次考试 语文\n2人/次"));
    }

    void extremeValuesFollowTheRefresh()
    {
        m_main->selectPage(MainWindow::ExtremePage);
        // Only this student's own two rows may count. With the namesakes included, 参考数 would be 6
        // instead of 2.
        m_main->tree()->setCurrentItem(classNode(0)->child(0)); // 张'三 of 初一.1班, namesakes elsewhere
        ScoreGrid *g = grid(MainWindow::ExtremePage);
        QCOMPARE(g->gridRowCount(), 7);
        QCOMPARE(row(MainWindow::ExtremePage, 1), (QStringList{"参考数", "历次考试", "2", "2", "2", "2"}));
        QCOMPARE(row(MainWindow::ExtremePage, 6), (QStringList{"缺考数", "历次考试", "0", "0", "0", "0"}));
        // The 总分 row is the sum over the rows: 语文 150 + 147 = 297 and 数学 60 + 61 = 121.
        QCOMPARE(row(MainWindow::ExtremePage, 2).mid(0, 4), (QStringList{"总分", "历次考试", "297", "121"}));
        m_main->tree()->setCurrentItem(classNode(1));
        // A class over both exams: 4 students × 2 exams = 8 rows.
        QCOMPARE(row(MainWindow::ExtremePage, 1).mid(0, 3), (QStringList{"参考数", "2次考试", "8"}));
        chooseExam(QStringLiteral("期中"));
        // 初一.2班 in 期中 scores 143, 133, 123, 113 in 语文, so the highest is 143 and the lowest is
        // 113.
        QCOMPARE(row(MainWindow::ExtremePage, 4).mid(0, 3), (QStringList{"最高分", "期中", "143"}));
        QCOMPARE(row(MainWindow::ExtremePage, 5).mid(0, 3), (QStringList{"最低分", "期中", "113"}));
        QVERIFY(m_notices->seen.isEmpty());
    }

    void barChartsFromTheSubjectSelector()
    {
        m_main->selectPage(MainWindow::BarChartPage);
        chooseExam(QStringLiteral("期中"));
        chooseSubject(QStringLiteral("语文"));
        BarChartBoard *board = m_main->stats().barBoard();
        QVERIFY2(m_notices->seen.isEmpty(), qPrintable(m_notices->texts().join(',')));
        QVERIFY(board && board->singleView() && board->singleView()->isVisible());
        QChart *chart = board->singleView()->chart();
        QCOMPARE(chart->title(), QStringLiteral("期中语文"));
        QCOMPARE(chart->backgroundBrush().color(), QColor(192, 192, 192));
        auto *series = qobject_cast<QBarSeries *>(chart->series().first());
        QCOMPARE(series->barSets().first()->color(), QColor(0, 0, 255));
        // The first bar is the 期中 语文 average of 初一.1班, (150+140+130+120)/4 = 135. The value axis
        // ends at the 150 full mark.
        QCOMPARE(series->barSets().first()->at(0), 135.0);
        auto *categories = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first());
        QCOMPARE(categories->categories(), (QStringList{"初一.1班", "初一.2班", "初一.3'班"}));
        QCOMPARE(categories->titleText(), QStringLiteral("班级"));
        auto *values = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).first());
        QCOMPARE(values->max(), 150.0);
        QCOMPARE(values->tickInterval(), 10.0);
        QCOMPARE(values->titleText(), QStringLiteral("分"));
        savePng(m_main->barChartArea(), QStringLiteral("stats-bar-single"));

        chooseSubject(QStringLiteral("综合"));
        // 综合 hides the single view and shows one small chart per subject.
        QVERIFY(!board->singleView()->isVisible());
        QCOMPARE(board->slotCount(), 4);
        QChart *total = board->slotView(3)->chart();
        QCOMPARE(total->title(), QStringLiteral("期中总分"));
        QCOMPARE(total->titleFont().pointSize(), 9);
        QVERIFY(!total->titleFont().bold());
        auto *totalAxis = qobject_cast<QValueAxis *>(total->axes(Qt::Vertical).first());
        QCOMPARE(totalAxis->max(), 800.0);
        // A line every 10: labelled ones and the minor ones between them.
        QCOMPARE(totalAxis->tickInterval() / (totalAxis->minorTickCount() + 1), 10.0);
        QCOMPARE(qobject_cast<QBarCategoryAxis *>(total->axes(Qt::Horizontal).first())->categories(),
                 (QStringList{"1", "2", "3'"}));
        QCOMPARE(qobject_cast<QBarSeries *>(total->series().first())->barSets().first()->color(),
                 QColor(96, 96, 96));
        const QSize page = board->size();
        // The fifth slot takes exactly the rectangle combinedBarRect computes for index 4 on the
        // board's current size.
        QCOMPARE(board->slotView(4)->geometry(), combinedBarRect(4, page).value());
        savePng(m_main->barChartArea(), QStringLiteral("stats-bar-combined"));

        // 班名 cannot be compared: a two-second notice and the small charts stay.
        m_notices->clear();
        chooseSubject(QStringLiteral("班名"));
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("该项目无法按班名比较,请重新选择科目.")});
        QCOMPARE(m_notices->seen.first().notice.timeoutMs, 2000);
        // The refused selection leaves the four small charts of the previous 综合 view in place.
        QCOMPARE(board->slotCount(), 4);

        // A single subject removes the small charts of the combined view.
        chooseSubject(QStringLiteral("数学"));
        // The small charts are removed from the board, not just hidden.
        QCOMPARE(board->slotCount(), 0);
        QVERIFY(board->singleView()->isVisible());
        QCOMPARE(board->singleView()->chart()->title(), QStringLiteral("期中数学"));
    }

    // Classes named without "." have no short label; the small charts still draw every class.
    void combinedViewKeepsEveryClassWithoutShortLabels()
    {
        // The rebuilt grade has four classes "1班".."4班", one student each, and only 语文 scores from
        // 101 to 104.
        cleanup();
        buildGrade(false);
        for (int c = 1; c <= 4; ++c)
            QVERIFY(m_grade->addRow(QStringLiteral("期中"), QStringLiteral("%1班").arg(c), QString::number(c),
                                    QStringLiteral("生%1").arg(c), {{QStringLiteral("语文"), 100 + c}}));
        openWindow();
        m_main->selectPage(MainWindow::BarChartPage);
        chooseExam(QStringLiteral("期中"));
        chooseSubject(QStringLiteral("综合"));
        QChart *chart = m_main->stats().barBoard()->slotView(1)->chart();
        auto *categories = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first());
        // All four classes must be categories with one bar each, although their names yield no
        // short label.
        QCOMPARE(categories->count(), 4);
        QCOMPARE(qobject_cast<QBarSeries *>(chart->series().first())->barSets().first()->count(), 4);
    }

    // One bar per class with its whole label, in the single chart and in the small charts, for
    // the ways schools name classes and for 1 to 20 classes.
    void classBarsKeepEveryClassAndItsLabel_data()
    {
        QTest::addColumn<QString>("pattern"); // N: the class number, X: its letter
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shortPattern");
        // Each naming pattern runs for 1, 4, 12 and 20 classes, so the labels have to fit as the
        // count grows.
        for (int count : {1, 4, 12, 20}) {
            QTest::addRow("%d个 N班", count) << "N班" << count << "N";
            QTest::addRow("%d个 初一.N班", count) << "初一.N班" << count << "N";
            QTest::addRow("%d个 高三(N)班", count) << "高三(N)班" << count << "N";
            // One class keeps its name; several drop the part they share.
            QTest::addRow("%d个 国际部X班", count) << "国际部X班" << count << (count == 1 ? "国际部X" : "X");
        }
    }

    void classBarsKeepEveryClassAndItsLabel()
    {
        QFETCH(QString, pattern);
        QFETCH(int, count);
        QFETCH(QString, shortPattern);
        cleanup();
        buildGrade(false);
        QStringList names, shortLabels;
        for (int c = 1; c <= count; ++c) {
            // Letters run from A up to T for 20 classes.
            const QString letter(QChar(u'A' + c - 1));
            // N is replaced before X, so the letter N of class 14 is inserted after the number has
            // already been filled in and is not itself turned into "14".
            names << QString(pattern)
                         .replace(QLatin1Char('N'), QString::number(c))
                         .replace(QLatin1Char('X'), letter);
            shortLabels << QString(shortPattern)
                               .replace(QLatin1Char('N'), QString::number(c))
                               .replace(QLatin1Char('X'), letter);
            // Averages fall with the class number, so the bars keep this order.
            QVERIFY(m_grade->addRow(QStringLiteral("期中"), names.last(), QString::number(c),
                                    QStringLiteral("生%1").arg(c),
                                    {{QStringLiteral("语文"), 140 - c}, {QStringLiteral("数学"), 100 - c}}));
        }
        openWindow();
        // The smaller window leaves less room per label, so fitting is tested under pressure.
        m_main->resize(1280, 800);
        m_main->selectPage(MainWindow::BarChartPage);
        chooseExam(QStringLiteral("期中"));
        BarChartBoard *board = m_main->stats().barBoard();
        auto categoriesOf = [](QChart *chart) {
            // Any U+200B in a category is removed before comparing, so only the visible text has
            // to match the class name.
            QStringList shown =
                qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first())->categories();
            for (QString &c : shown)
                c.remove(QChar(0x200B));
            return shown;
        };
        // The class labels the chart shows, as text items of its scene that can be seen: none cut
        // short, none beside the chart, none over another.
        auto drawnLabels = [](QChartView *view) {
            // Pending events are processed so that the scene's text items reflect the current
            // layout.
            QCoreApplication::processEvents();
            QStringList texts;
            QList<QRectF> boxes;
            for (QGraphicsItem *item : view->scene()->items()) {
                auto *t = dynamic_cast<QGraphicsSimpleTextItem *>(item);
                // Hidden items and items with a fully transparent brush do not count as drawn.
                if (!t || !t->isVisible() || t->brush().color().alpha() == 0) continue;
                const QRectF box = t->sceneBoundingRect();
                // A label whose box reaches outside the view's scene rectangle counts as cut short
                // or drawn beside the chart.
                if (!view->sceneRect().contains(box)) continue;
                bool overlaps = false;
                for (const QRectF &other : boxes)
                    overlaps = overlaps || other.intersects(box);
                // A box that meets one already kept is dropped, so of two overlapping labels only
                // the first listed by the scene counts.
                if (overlaps) continue;
                boxes << box;
                texts << t->text();
            }
            return texts;
        };
        for (const QString &subject : {QStringLiteral("语文"), QStringLiteral("综合")}) {
            chooseSubject(subject);
            const bool combined = subject == QStringLiteral("综合");
            // The single chart is the single view. The combined check reads slot 1, the first
            // subject's small chart, whose labels are the short ones.
            QChartView *view = combined ? board->slotView(1) : board->singleView();
            QVERIFY(view);
            QCOMPARE(categoriesOf(view->chart()), combined ? shortLabels : names);
            QCOMPARE(qobject_cast<QBarSeries *>(view->chart()->series().first())->barSets().first()->count(),
                     count);
            // The short wait lets the chart lay out before it is saved.
            QTest::qWait(50);
            savePng(m_main->barChartArea(),
                    QStringLiteral("bars-%1-%2").arg(QString(QTest::currentDataTag()).remove(' '), subject));
            for (const QString &label : combined ? shortLabels : names)
                QTRY_VERIFY2(
                    drawnLabels(view).contains(label),
                    qPrintable(label + QStringLiteral(" not drawn whole: ") + drawnLabels(view).join(',')));
        }
    }

    void rankChartOfTheSelectedStudent()
    {
        m_main->selectPage(MainWindow::RankLinePage);
        // Entering the rank page leaves 语文 as the current subject.
        QCOMPARE(m_main->subjectSelector()->currentText(), QStringLiteral("语文"));
        m_main->tree()->setCurrentItem(classNode(1)->child(0));
        RankCanvas *canvas = m_main->stats().rankCanvas();
        QVERIFY(canvas && canvas->hasChart());
        QCOMPARE(canvas->chart().title, QStringLiteral("初一.2班张'三语文排名曲线图"));
        QCOMPARE(canvas->chart().labels, (QStringList{"期中", "期末"}));
        // 张'三 of 初一.2班 has 语名 = 1 + 0 + 4 = 5 in both exams. In 数学, 数名 = 12 − 0 − 4 = 8.
        QCOMPARE(canvas->chart().lines.first().ranks, (QList<int>{5, 5}));
        QCOMPARE(canvas->chart().depth, 12); // 24 rows over 2 exams
        savePng(canvas, QStringLiteral("stats-rank-single"));

        // Another subject is drawn at once, without another click in the tree.
        chooseSubject(QStringLiteral("数学"));
        QCOMPARE(canvas->chart().title, QStringLiteral("初一.2班张'三数学排名曲线图"));
        QCOMPARE(canvas->chart().lines.first().ranks, (QList<int>{8, 8}));
        chooseSubject(QStringLiteral("语文"));

        // The drawing follows the canvas when the window changes size.
        m_main->resize(1000, 700);
        // The resize is applied asynchronously, so the test waits until the canvas has shrunk.
        QTRY_VERIFY(canvas->width() < 1200);
        const QImage small = canvas->grab().toImage();
        // grab() returns an image in device pixels: the canvas size times the device pixel ratio.
        QCOMPARE(small.size(), canvas->size() * small.devicePixelRatio());
        const QPointF p = rankPoint(canvas->chart(), canvas->size(), 1, 5);
        // The pixel at the position rankPoint computes for the new canvas size, given 1 and 5,
        // must be red, so the curve was redrawn for that size.
        QCOMPARE(small.pixelColor(int(p.x()), int(p.y())), QColor(255, 0, 0));

        chooseSubject(QStringLiteral("综合"));
        // Moving to another student and back gives a fresh tree selection while 综合 is the subject.
        m_main->tree()->setCurrentItem(classNode(1)->child(1));
        m_main->tree()->setCurrentItem(classNode(1)->child(0));
        QVERIFY(canvas->chart().legend);
        QCOMPARE(canvas->chart().lines.size(), 5); // 语文, 数学, 总分, 主总, 班名: the grade's only
        QCOMPARE(canvas->chart().lines.last().name, QStringLiteral("班名"));
        savePng(canvas, QStringLiteral("stats-rank-combined"));

        // A class node draws only the title.
        m_main->tree()->setCurrentItem(classNode(0));
        // A class node has no exam labels, only a title.
        QVERIFY(canvas->chart().labels.isEmpty());
        QVERIFY(m_notices->seen.isEmpty());
    }

    void typeIntoScoreGrid(int row, int column, const QString &text)
    {
        ScoreGrid *g = m_main->scoreGrid();
        // startEdit must accept the cell. The editor it opens is then looked up as a QLineEdit
        // child of the grid.
        QVERIFY(g->startEdit(row, column));
        auto *editor = g->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(text);
        // Return commits the text into the grid as an unsaved edit.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Deferred deletions are flushed so that an editor scheduled for deletion does not remain
        // a child when the next findChild runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The statistics read the database as saved: with unsaved edits in the score grid the window
    // asks first. No drops the edits, Yes saves them, and the rates follow.
    void statisticsAskAboutUnsavedEditsFirst()
    {
        cleanup();
        buildGrade(true);
        // Unlike the default Guest window, this one is opened as Administrator, and the test then
        // types into the score grid.
        openWindow(UserRole::Administrator);
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(classNode(0));
        // Row 1, column 6 of the 期中 scores of 初一.1班 holds 张'三's 150.
        QCOMPARE(m_main->scoreGrid()->getCell(1, 6), QStringLiteral("150"));
        const QString question = QStringLiteral("刚才的修改尚未保存,是否需要保存?");

        typeIntoScoreGrid(1, 6, QStringLiteral("10"));
        QVERIFY(m_main->browse().hasUnsavedEdits());
        m_main->selectPage(MainWindow::ThreeRatePage);
        m_notices->clear();
        // The recorder answers No to the save question.
        m_notices->answers = {false};
        m_main->toolbarAction(4)->trigger();
        QCOMPARE(m_notices->texts(), QStringList{question});
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        QCOMPARE(m_main->scoreGrid()->getCell(1, 6),
                 QStringLiteral("150")); // the grid shows the database again
        // With the edit dropped, 150, 140, 130, 120 give 4/1, 4/1, 0/0 again.
        QCOMPARE(row(MainWindow::ThreeRatePage, 1).mid(3, 3), (QStringList{"4/1", "4/1", "0/0"}));

        m_main->selectPage(MainWindow::ScoresPage);
        typeIntoScoreGrid(1, 6, QStringLiteral("10"));
        m_main->selectPage(MainWindow::AveragePage);
        m_notices->clear();
        // This time the recorder answers Yes, so the 10 is saved before the averages are computed.
        m_notices->answers = {true};
        m_main->toolbarAction(4)->trigger();
        // The class's 班名 were stored before the edit.
        QCOMPARE(m_notices->texts(), (QStringList{question, QStringLiteral("修改数据成功,共4条记录."),
                                                  QStringLiteral("班名未重新计算,请重新进行班级排名.")}));
        // After the save, 初一.1班's 语文 average is (10 + 140 + 130 + 120)/4 = 100.
        QCOMPARE(row(MainWindow::AveragePage, 1).mid(0, 3), (QStringList{"初一.1班", "4", "100"}));
        m_main->selectPage(MainWindow::ThreeRatePage);
        m_notices->clear();
        m_main->toolbarAction(4)->trigger();
        QVERIFY(m_notices->seen.isEmpty());
        // Against thresholds of 120, 90 and 60, the scores 10, 140, 130, 120 give 3 excellent, 3
        // passing and 1 low (the 10) out of 4.
        QCOMPARE(row(MainWindow::ThreeRatePage, 1).mid(3, 3), (QStringList{"3/0.75", "3/0.75", "1/0.25"}));
    }

    // A class without a name stops the tree with "加入失败."; every class keeps the size of its real
    // students in the rates.
    void emptyClassNameStopsTheTreeNotTheRates()
    {
        cleanup();
        buildGrade(false);
        const struct
        {
            const char *cls, *number, *name;
            double score;
        } rows[] = {{"初一.1班", "01", "甲", 140},
                    {"", "02", "乙", 80},
                    {"初一.2班", "03", "丙", 130},
                    {"初一.2班", "04", "丁", 50}};
        for (const auto &r : rows)
            QVERIFY(m_grade->addRow(QStringLiteral("期中"), QString::fromUtf8(r.cls),
                                    QString::fromUtf8(r.number), QString::fromUtf8(r.name),
                                    {{QStringLiteral("语文"), r.score}}));
        openWindow();
        // The tree stops at the unnamed class: only 初一.1班 is added, so the root has one child.
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("加入失败.")});
        QCOMPARE(root()->childCount(), 1);
        m_notices->clear();
        m_main->selectPage(MainWindow::ThreeRatePage);
        chooseExam(QStringLiteral("期中"));
        m_main->toolbarAction(4)->trigger();
        QVERIFY(m_notices->seen.isEmpty());
        // The rates still show three classes, the unnamed one included, after the header.
        QCOMPARE(grid(MainWindow::ThreeRatePage)->gridRowCount(), 4);
        QCOMPARE(row(MainWindow::ThreeRatePage, 1).mid(0, 6),
                 (QStringList{"初一.1班", "1", "", "1/1", "1/1", "0/0"}));
        // 乙's 80 is below 90 but not below 60, so the unnamed class of one student has zero in
        // every rate.
        QCOMPARE(row(MainWindow::ThreeRatePage, 2).mid(0, 6),
                 (QStringList{"", "1", "", "0/0", "0/0", "0/0"}));
        // 丙's 130 is excellent and passing, and 丁's 50 is low: each count is 1 of 2, a share of
        // 0.5.
        QCOMPARE(row(MainWindow::ThreeRatePage, 3).mid(0, 6),
                 (QStringList{"初一.2班", "2", "", "1/0.5", "1/0.5", "1/0.5"}));
    }

    void emptyGradeGivesTheNoDataNotice()
    {
        cleanup();
        buildGrade(false);
        openWindow();
        m_main->selectPage(MainWindow::ThreeRatePage);
        m_main->toolbarAction(4)->trigger();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("尚无成绩数据,无法计算;请先导入成绩.")});
        // Only the header row remains.
        QCOMPARE(grid(MainWindow::ThreeRatePage)->gridRowCount(), 1);
        // The grade's subjects are shown even before any score is stored, as after a full load.
        const QStringList header = grid(MainWindow::ThreeRatePage)->table().header();
        QCOMPARE(header.size(), 4 * 4 + 3);
        QCOMPARE(header.mid(0, 6), (QStringList{"班/名", "人/次", "名次", "语优", "语及", "语差"}));
        m_notices->clear();
        m_main->selectPage(MainWindow::AveragePage);
        m_main->toolbarAction(4)->trigger();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("尚无成绩数据,无法计算;请先导入成绩.")});
        m_notices->clear();
        m_main->selectPage(MainWindow::ExtremePage); // the page says so as soon as it is entered
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("尚无成绩数据,无法计算;请先导入成绩.")});
        m_notices->clear();
        // Clearing the selection first makes reselecting the root a real change, so the refresh
        // runs again and gives the notice.
        m_main->tree()->setCurrentItem(nullptr);
        m_main->tree()->setCurrentItem(root());
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("尚无成绩数据,无法计算;请先导入成绩.")});
    }
};

// QTEST_MAIN creates the application object and runs each private slot, with init() before and
// cleanup() after every test.
QTEST_MAIN(StatsWindowTest)
#include "test_stats_window.moc"
