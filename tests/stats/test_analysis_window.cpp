// SPDX-License-Identifier: GPL-3.0-or-later
// The page "学情分析" driven through the main window on the hand-computed grade: every view's
// grid is the core's table for the same selection, the charts hold what the reports say, the tree
// narrows 标准分 and 进退步, bad inputs become notices, and the grid sorts, exports and prints like
// every page's grid. Each chart is saved as a PNG in the build directory for a person to look at.
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTreeWidget>
#include <QValueAxis>
#include <QtTest>

#include "../common/noticerecorder.h"
#include "analysisgrade.h"
#include "ui/analysischarts.h"
#include "ui/analysispanel.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/outputcontroller.h"
#include "ui/printwindow.h"
#include "ui/scoregrid.h"

using namespace marqivo;
using namespace marqivo::ui;

class AnalysisWindowTest : public QObject
{
    Q_OBJECT

    testing::TestGrade *m_grade = nullptr;
    Session m_state;
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    AnalysisPanel *panel() const { return m_main->analysisPanel(); }
    ScoreGrid *grid() const { return m_main->grid(MainWindow::AnalysisPage); }
    QTreeWidgetItem *root() const { return m_main->tree()->topLevelItem(0); }
    void chooseExam(const QString &exam)
    {
        m_main->examSelector()->setCurrentIndex(m_main->examSelector()->findText(exam));
    }
    void chooseView(AnalysisView view) { panel()->viewSelector()->setCurrentIndex(int(view)); }
    QString gridCsv() const { return QString::fromUtf8(toCsv(grid()->table())); }
    // What the core gives for the same selection and options: the window shows nothing of its own.
    QString coreCsv(AnalysisView view, const Selection &s, const AnalysisOptions &o = {}) const
    {
        const PageOutcome out =
            analysisPage(m_grade->store, {m_grade->where(), m_grade->lists()}, view, s, o);
        return out.table ? QString::fromUtf8(toCsv(*out.table)) : QString();
    }
    static Selection midterm() { return Selection::grade(QStringLiteral("期中")); }
    static void savePng(QWidget *w, const QString &name)
    {
        w->grab().save(QStringLiteral(MARQIVO_BUILD_DIR "/%1.png").arg(name));
    }
    // The title the print window proposes for the grid now shown.
    QString printTitle()
    {
        m_main->output().print();
        PrintWindow *w = m_main->output().printWindow();
        if (!w) return {};
        const QString title = w->options().title;
        w->close();
        return title;
    }
    QChart *shownChart() const
    {
        auto *view = qobject_cast<QChartView *>(panel()->chartWidget());
        return view ? view->chart() : nullptr;
    }

private slots:
    void init()
    {
        m_grade = new testing::TestGrade;
        QVERIFY(testing::buildAnalysisGrade(*m_grade));
        m_notices = new testing::NoticeRecorder;
        m_state = m_grade->session(UserRole::Guest);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->resize(1400, 900);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
        m_main->tree()->setCurrentItem(root());
        m_main->actions().analysisPage->trigger();
        m_notices->clear();
    }
    void cleanup()
    {
        delete m_main;
        delete m_notices;
        delete m_grade;
        m_main = nullptr;
        m_notices = nullptr;
        m_grade = nullptr;
    }

    void thePageFollowsTheOtherSeven()
    {
        QCOMPARE(m_main->pages()->count(), 8);
        QCOMPARE(m_main->pages()->tabText(MainWindow::AnalysisPage), QStringLiteral("学情分析"));
        QCOMPARE(m_main->currentPage(), int(MainWindow::AnalysisPage));
        QCOMPARE(m_main->info(), QStringLiteral("当前处于学情分析"));
        QVERIFY(m_main->examSelector()->isVisible());
        QVERIFY(!m_main->subjectSelector()->isVisible());
        QVERIFY(!m_main->toolbarAction(4)->isEnabled());
        QVERIFY(m_main->toolbarAction(6)->isEnabled());
        // Before an exam is chosen, coming to the page or choosing a view shows the header and says
        // nothing; the button says what is missing.
        m_main->selectPage(MainWindow::ScoresPage);
        m_notices->clear();
        m_main->selectPage(MainWindow::AnalysisPage);
        chooseView(AnalysisView::ZScores);
        QVERIFY(m_notices->seen.isEmpty());
        QCOMPARE(grid()->table().header().value(3), QStringLiteral("语文Z"));
        QCOMPARE(grid()->table().dataRowCount(), 0);
        panel()->runButton()->click();
        QCOMPARE(m_notices->texts(), QStringList{QStringLiteral("请先选择考试名称.")});
    }

    void qualityWithItsBoxPlots()
    {
        chooseExam(QStringLiteral("期中"));
        QVERIFY(m_notices->texts().isEmpty());
        QCOMPARE(gridCsv(), coreCsv(AnalysisView::Quality, midterm()));
        QCOMPARE(grid()->getCell(4, 1), QStringLiteral("年级"));
        QCOMPARE(grid()->getCell(4, 3), QStringLiteral("79.38"));
        BoxPlotBoard *boxes = panel()->boxPlots();
        QCOMPARE(panel()->chartWidget(), static_cast<QWidget *>(boxes));
        QCOMPARE(boxes->views().size(), 3); // 语文, 数学, 总分
        QChart *chinese = boxes->views()[0]->chart();
        QCOMPARE(chinese->title(), QStringLiteral("语文"));
        auto *series = qobject_cast<QBoxPlotSeries *>(chinese->series().value(0));
        QVERIFY(series);
        QCOMPARE(series->count(), 4); // three classes and the grade
        const QBoxSet *second = series->boxSets()[1];
        QCOMPARE(second->label(), QStringLiteral("2班"));
        QCOMPARE(second->at(QBoxSet::LowerExtreme), 60.0);
        QCOMPARE(second->at(QBoxSet::LowerQuartile), 75.0);
        QCOMPARE(second->at(QBoxSet::Median), 82.5);
        QCOMPARE(second->at(QBoxSet::UpperQuartile), 88.75);
        QCOMPARE(second->at(QBoxSet::UpperExtreme), 100.0);
        savePng(panel(), QStringLiteral("analysis_quality"));

        // One subject: one plot; 补考 has scores in 1班 only, so one class box and the grade.
        chooseExam(QStringLiteral("补考"));
        QComboBox *subject = panel()->subjectBox(AnalysisView::Quality);
        subject->setCurrentIndex(subject->findText(QStringLiteral("数学")));
        emit subject->activated(subject->currentIndex());
        QCOMPARE(boxes->views().size(), 1);
        QCOMPARE(qobject_cast<QBoxPlotSeries *>(boxes->views()[0]->chart()->series().value(0))->count(), 2);
    }

    void standardScoresFollowTheTree()
    {
        chooseExam(QStringLiteral("期中"));
        chooseView(AnalysisView::ZScores);
        QCOMPARE(gridCsv(), coreCsv(AnalysisView::ZScores, midterm()));
        QCOMPARE(grid()->gridRowCount(), 9);
        QVERIFY(!panel()->chartWidget());
        m_main->tree()->setCurrentItem(root()->child(0)); // 1班
        QCOMPARE(gridCsv(), coreCsv(AnalysisView::ZScores,
                                    Selection::ofClass(QStringLiteral("1班"), QStringLiteral("期中"))));
        QCOMPARE(grid()->gridRowCount(), 4);
        QCOMPARE(grid()->getCell(1, 6), QStringLiteral("2")); // the grade's rank
        savePng(panel(), QStringLiteral("analysis_zscores"));
    }

    void progressWithItsScatter()
    {
        chooseExam(QStringLiteral("期末"));
        chooseView(AnalysisView::Progress);
        // The earlier exam is the one before the chosen one.
        QCOMPARE(panel()->earlierExamBox()->currentText(), QStringLiteral("期中"));
        QCOMPARE(m_notices->texts(),
                 QStringList{QStringLiteral("有1名学生只参加了期中,1名学生只参加了期末,未列入进退步.")});
        AnalysisOptions o;
        o.fromExam = QStringLiteral("期中");
        QCOMPARE(gridCsv(), coreCsv(AnalysisView::Progress, Selection::grade(QStringLiteral("期末")), o));
        QChart *chart = shownChart();
        QVERIFY(chart);
        QXYSeries *points = nullptr;
        QLineSeries *diagonal = nullptr;
        for (QAbstractSeries *s : chart->series()) {
            if (s->name() == studentsSeriesName)
                points = qobject_cast<QXYSeries *>(s);
            else
                diagonal = qobject_cast<QLineSeries *>(s);
        }
        QVERIFY(points && diagonal);
        QCOMPARE(points->pen().style(), Qt::NoPen); // dots, no line between them
        QVERIFY(!points->lightMarker().isNull());
        QCOMPARE(points->count(), 7);
        QVERIFY(points->points().contains(QPointF(7, 3)));              // 李四 moved up from 7 to 3
        QCOMPARE(diagonal->points(), (QList<QPointF>{{1, 1}, {7, 7}})); // up to the lowest rank drawn
        const auto yAxes = chart->axes(Qt::Vertical);
        QVERIFY(!yAxes.isEmpty() && static_cast<QValueAxis *>(yAxes[0])->isReverse());
        savePng(panel(), QStringLiteral("analysis_progress"));
        // The print names both exams.
        QCOMPARE(printTitle(), QStringLiteral("期中至期末进退步"));

        // On a student node: that student's pairs of consecutive exams.
        m_notices->clear();
        QTreeWidgetItem *firstClass = root()->child(0);
        for (int i = 0; i < firstClass->childCount(); ++i)
            if (firstClass->child(i)->text(0) == QStringLiteral("张三"))
                m_main->tree()->setCurrentItem(firstClass->child(i));
        QCOMPARE(m_main->currentSelection().student, QStringLiteral("张三"));
        QCOMPARE(grid()->gridRowCount(), 3);
        QCOMPARE(grid()->getCell(2, 0), QStringLiteral("期末"));
        QCOMPARE(grid()->getCell(2, 1), QStringLiteral("补考"));
        QVERIFY(m_notices->texts().isEmpty());
        QCOMPARE(printTitle(), QStringLiteral("1班张三进退步")); // every exam of the student, not 期末

        // The same exam twice is refused.
        m_main->tree()->setCurrentItem(root());
        m_notices->clear();
        panel()->earlierExamBox()->setCurrentIndex(
            panel()->earlierExamBox()->findText(QStringLiteral("期末")));
        panel()->runButton()->click();
        QCOMPARE(m_notices->lastText(), QStringLiteral("进退步要比较两次不同的考试,请选择另一次考试."));
        QCOMPARE(grid()->gridRowCount(), 1);
    }

    void borderlineFromTheInputs()
    {
        chooseExam(QStringLiteral("期中"));
        chooseView(AnalysisView::Borderline);
        // The default is the 50th student, more than this grade has.
        QCOMPARE(m_notices->lastText(), QStringLiteral("这次考试只有8名学生有成绩,名次不能超过8."));
        m_notices->clear();
        panel()->lineKindBox()->setCurrentIndex(0);
        panel()->lineEdit()->setText(QStringLiteral("160"));
        panel()->marginEdit()->setText(QStringLiteral("15"));
        QTest::keyClick(panel()->marginEdit(), Qt::Key_Return);
        QVERIFY(m_notices->texts().isEmpty());
        AnalysisOptions o;
        o.line = 160;
        o.margin = 15;
        QCOMPARE(gridCsv(), coreCsv(AnalysisView::Borderline, midterm(), o));
        QCOMPARE(grid()->gridRowCount(), 5);
        QVERIFY(!panel()->chartWidget());

        // The pass line of 总分 (full mark 200) is 120.
        panel()->presetButton(false)->click();
        QCOMPARE(panel()->lineEdit()->text(), QStringLiteral("120"));
        QCOMPARE(grid()->gridRowCount(), 2); // within [105, 135): 孙八's 130
        QCOMPARE(grid()->getCell(1, 5), QStringLiteral("10"));
        savePng(panel(), QStringLiteral("analysis_borderline"));

        const struct
        {
            QString margin, message;
        } bad[] = {{QStringLiteral("-5"), QStringLiteral("临界幅度不能为负数.")},
                   {QStringLiteral("五"), QStringLiteral("临界幅度必须是数字:五")}};
        for (const auto &b : bad) {
            panel()->marginEdit()->setText(b.margin);
            panel()->runButton()->click();
            QCOMPARE(m_notices->lastText(), b.message);
        }
    }

    void rankBandsWithTheirStackedBars()
    {
        chooseExam(QStringLiteral("期中"));
        chooseView(AnalysisView::RankBands);
        panel()->bandsEdit()->setText(QStringLiteral("1,3,8"));
        panel()->runButton()->click();
        AnalysisOptions o;
        o.bands = {1, 3, 8};
        QCOMPARE(gridCsv(), coreCsv(AnalysisView::RankBands, midterm(), o));
        auto *bars = qobject_cast<QStackedBarSeries *>(shownChart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 3);
        QCOMPARE(bars->barSets()[0]->label(), QStringLiteral("前1名"));
        QCOMPARE(bars->barSets()[2]->label(), QStringLiteral("4-8名"));
        // 2班: ranks 1, 3, 5, 6 give 1 + 1 + 2.
        QCOMPARE(bars->barSets()[0]->at(1), 1.0);
        QCOMPARE(bars->barSets()[1]->at(1), 1.0);
        QCOMPARE(bars->barSets()[2]->at(1), 2.0);
        auto *classes = qobject_cast<QBarCategoryAxis *>(shownChart()->axes(Qt::Horizontal).value(0));
        QCOMPARE(classes->categories(), (QStringList{"1班", "2班", "3班"}));
        savePng(panel(), QStringLiteral("analysis_rankbands"));

        panel()->bandsEdit()->setText(QStringLiteral("10,前50"));
        panel()->runButton()->click();
        QCOMPARE(m_notices->lastText(),
                 QStringLiteral("名次段必须是用逗号分开的正整数(例如 10,50,100,200):10,前50"));
    }

    // The views read the database as saved: with unsaved edits in the score grid the page asks
    // first, as navigation does. No drops the edits, Yes saves them, and the view follows.
    void unsavedEditsAreSettledFirst()
    {
        cleanup();
        m_grade = new testing::TestGrade;
        QVERIFY(testing::buildAnalysisGrade(*m_grade));
        m_notices = new testing::NoticeRecorder;
        m_state = m_grade->session(UserRole::Administrator);
        m_main = new MainWindow(m_state, *m_notices);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
        chooseExam(QStringLiteral("期中"));
        m_main->tree()->setCurrentItem(root()->child(0)); // 1班: 张三 90, 李四 80, 王五 70 in 语文
        const QString question = QStringLiteral("刚才的修改尚未保存,是否需要保存?");
        auto typeChinese = [&](const QString &text) {
            ScoreGrid *g = m_main->scoreGrid();
            QCOMPARE(g->getCell(1, 4), QStringLiteral("张三"));
            QVERIFY(g->startEdit(1, 6));
            auto *editor = g->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(m_main->browse().hasUnsavedEdits());
        };

        typeChinese(QStringLiteral("10"));
        m_notices->clear();
        m_notices->answers = {false};
        m_main->selectPage(MainWindow::AnalysisPage);
        QCOMPARE(m_notices->texts().value(0), question);
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        QCOMPARE(grid()->getCell(1, 3), QStringLiteral("80")); // 语文, 1班: the saved scores

        m_main->selectPage(MainWindow::ScoresPage);
        typeChinese(QStringLiteral("10"));
        m_notices->clear();
        m_notices->answers = {true};
        m_main->selectPage(MainWindow::AnalysisPage);
        QCOMPARE(m_notices->texts().value(0), question);
        QVERIFY(!m_main->browse().hasUnsavedEdits());
        QCOMPARE(grid()->getCell(1, 3), QStringLiteral("53.33")); // (10 + 80 + 70) / 3
        QCOMPARE(grid()->getCell(1, 7), QStringLiteral("10"));    // 最低分
    }

    void theGridSortsExportsAndPrints()
    {
        chooseExam(QStringLiteral("期中"));
        chooseView(AnalysisView::ZScores);
        // A click on Z合计's header sorts descending, the next one ascending.
        emit grid()->headerClicked(0, 5);
        QCOMPARE(grid()->getCell(1, 2), QStringLiteral("周九"));
        emit grid()->headerClicked(0, 5);
        QCOMPARE(grid()->getCell(1, 2), QStringLiteral("王五"));

        const QString path = m_grade->programDir + QStringLiteral("标准分.csv");
        m_notices->textAnswers = {path};
        m_notices->answers = {false}; // do not open the file
        m_main->output().exportTable();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), gridCsv());
        // The file name offered names the exam and the view.
        QVERIFY(m_notices->seen.value(0).kind == testing::RecordedNotice::Kind::FileDialog);

        m_main->output().print();
        PrintWindow *w = m_main->output().printWindow();
        QVERIFY(w);
        QCOMPARE(w->options().title, QStringLiteral("期中标准分"));
        QCOMPARE(w->chosenColumns().size(), grid()->gridColumnCount());
        w->close();
    }
};

QTEST_MAIN(AnalysisWindowTest)
#include "test_analysis_window.moc"
