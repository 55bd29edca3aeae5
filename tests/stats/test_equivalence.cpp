// SPDX-License-Identifier: GPL-3.0-or-later
// The two front ends agree: on one generated grade, every page's table that the main window shows
// after selecting a tree node and an exam and running the page's command is, cell for cell, what
// marqivo-cli prints for the same selection, and both say the same notices. Where the window's
// page stops, marqivo-cli exits 1 with nothing on standard output and the grid keeps its table
// (the views of 学情分析 clear theirs to the header).
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "../common/clirun.h"
#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "ops/analysis.h"
#include "ops/pages.h"
#include "ui/analysispanel.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/scoregrid.h"

using namespace marqivo;
using namespace marqivo::ui;

// Registers Selection with Qt's meta-type system so QTest data columns can hold it and QFETCH can
// read it back.
Q_DECLARE_METATYPE(marqivo::Selection)

namespace {
// A view of 学情分析 with its inputs as the teacher types them (empty: left as the page offers).
struct ViewInputs
{
    // Quality is the default, so a ViewInputs made only by setting its view runs that view with
    // every other input left as the page offers it.
    AnalysisView view = AnalysisView::Quality;
    // When empty, runViewInWindow picks every subject for Quality and 总分 for the other views, and
    // runViewCli passes no --subject at all.
    QString subject;
    // Read only by Progress, and only when the node is not a student; the window picks it in the
    // earlier-exam box and the CLI passes it as --from.
    QString fromExam;
    QString line;
    // A non-empty top switches the line-kind box to its second entry and its text goes into the
    // line edit in place of line; the CLI gets it as --top.
    QString top;
    QString margin;
    // Left empty, the bands edit keeps whatever the page put there.
    QString bands;
};
} // namespace
// Registered outside the anonymous namespace, after the struct is complete, so
// addColumn<ViewInputs> and QFETCH can use it.
Q_DECLARE_METATYPE(ViewInputs)

namespace {

// One class lacks the 初一. prefix and one contains an apostrophe, so both front ends must match
// such names the same way.
const QStringList classes = {QStringLiteral("初一.1班"), QStringLiteral("初一.2班"), QStringLiteral("3班"),
                             QStringLiteral("初一.4'班")};
// exams[2] is the exam used by most rows below; its apostrophe goes through the exam combo box in
// the window and through --exam in the CLI.
const QStringList exams = {QStringLiteral("期中"), QStringLiteral("期末"), QStringLiteral("月考'三")};
// Only the first three subjects get raw scores; 总分 and 主总 are filled from sums in buildGrade, and
// setFullMarks takes the five full marks in this same order.
const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                              QStringLiteral("总分"), QStringLiteral("主总")};

// Apart from the two named cases, the name is built from 1-based indices: class 2, student 4 gives
// 生35.
QString studentName(int c, int s)
{
    if (s == 0 && c < 2) return QStringLiteral("张三"); // namesakes in two classes
    if (s == 1 && c == 3) return QStringLiteral("O'Neil");
    return QStringLiteral("生%1%2").arg(c + 1).arg(s + 1);
}

// Scores with the edges the statistics care about: exactly 80 % and 40 % of the full mark, just
// under 40 %, the full mark, above it, an empty score and averages that round at the third place.
QVariant score(int e, int c, int s, int k)
{
    if (e == 0 && c == 0 && s == 1 && k == 0) return 120.0;      // exactly 80 % of 150
    if (e == 0 && c == 0 && s == 2 && k == 0) return 60.0;       // exactly 40 %: not low
    if (e == 0 && c == 0 && s == 3 && k == 0) return 59.99;      // low
    if (e == 0 && c == 1 && s == 0 && k == 1) return 150.0;      // the full mark
    if (e == 1 && c == 2 && s == 0 && k == 2) return 100.5;      // above the full mark: no band
    if (e == 1 && c == 3 && s == 2 && k == 1) return QVariant(); // no score
    if (e == 2 && c == 1 && s == 3 && k == 2) return 85.125;
    // Subject 2 has a full mark of 100 and the others 150. Worked: e=1, c=1, s=1, k=2 gives (74 +
    // 318 + 58) % 101 = 46, plus 0.5 for odd s, so 46.5.
    const int full = k == 2 ? 100 : 150;
    return double((37 * (e + 1) + 53 * (c + 1) * (s + 2) + 29 * k) % (full + 1)) + (s % 2 ? 0.5 : 0.0);
}

bool buildGrade(testing::TestGrade &g)
{
    // Fails early if the grade could not be created or its subject list and full marks were
    // refused, so the test stops before any row is added.
    if (!g.ok || !g.addSubjects(subjects) ||
        !g.setFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100"),
                         QStringLiteral("400"), QStringLiteral("300")}))
        return false;
    // A single counter across every exam, class, student and subject, so the rank columns just
    // cycle: the first subject written gets 1 % 20 + 1 = 2.
    int rank = 0;
    for (int e = 0; e < exams.size(); ++e) {
        for (int c = 0; c < classes.size(); ++c) {
            for (int s = 0; s < 5; ++s) {
                // With this row skipped, exam 2 has 19 rows instead of 20 for this grade.
                if (e == 2 && c == 2 && s == 4) continue; // missed the last exam
                QVariantMap columns;
                double total = 0, main = 0;
                for (int k = 0; k < 3; ++k) {
                    const QVariant v = score(e, c, s, k);
                    columns.insert(subjects[k], v);
                    columns.insert(layout::rankColumnName(subjects[k]), ++rank % 20 + 1);
                    total += v.toDouble();
                    if (k < 2) main += v.toDouble();
                }
                columns.insert(layout::totalColumn, total);
                columns.insert(QStringLiteral("总名"), rank % 17 + 1);
                columns.insert(layout::mainTotalColumn, main);
                columns.insert(QStringLiteral("主名"), rank % 13 + 1);
                // The class rank is simply the student's position in the loop, stored as text.
                columns.insert(layout::classRankColumn, QString::number(s + 1));
                // The student number is the class index followed by the two-digit student index:
                // class 1, student 3 gives 103.
                if (!g.addRow(exams[e], classes[c],
                              QStringLiteral("%1%2").arg(c).arg(s, 2, 10, QLatin1Char('0')),
                              studentName(c, s), columns))
                    return false;
            }
        }
    }
    return true;
}

// The cells as the grid shows them, as CSV.
QString shownCsv(const ScoreGrid *grid)
{
    // Reads each cell through getCell rather than from the table, so the comparison covers what
    // the grid displays, then serialises it with the same toCsv so it can be compared with the
    // CLI's standard output as a string.
    CellTable shown;
    shown.columnCount = grid->gridColumnCount();
    for (int r = 0; r < grid->table().rowCount(); ++r) {
        QList<Cell> row;
        for (int c = 0; c < shown.columnCount; ++c)
            row << grid->getCell(r, c);
        shown.rows << row;
    }
    return QString::fromUtf8(toCsv(shown));
}

} // namespace

// One grade, one recorder and one window serve every data row, so each row starts from the page,
// exam and node the previous row left behind.
class EquivalenceTest : public QObject
{
    Q_OBJECT

    testing::TestGrade *m_grade = nullptr;
    // Collects the window's notices; it is cleared just before each command so that only that
    // command's notices are compared with the CLI's standard error.
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    // An empty exam sets index -1, leaving no exam chosen; a name the box does not offer also
    // yields -1 from findText.
    void chooseExam(const QString &exam)
    {
        QComboBox *selector = m_main->examSelector();
        selector->setCurrentIndex(exam.isEmpty() ? -1 : selector->findText(exam));
    }

    // Walks the tree: top-level item 0 is the grade, its children are classes matched by text, and
    // their children are students matched by text, so namesakes are told apart by class. Returns
    // nullptr when nothing matches.
    QTreeWidgetItem *node(const Selection &s) const
    {
        QTreeWidgetItem *item = m_main->tree()->topLevelItem(0);
        if (s.level == NodeLevel::Grade) return item;
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem *cls = item->child(i);
            if (cls->text(0) != s.className) continue;
            if (s.level == NodeLevel::Class) return cls;
            for (int j = 0; j < cls->childCount(); ++j)
                if (cls->child(j)->text(0) == s.student) return cls->child(j);
        }
        return nullptr;
    }

    // What the window does for the page: choose the exam, select the node, press the page's command.
    bool runInWindow(Page page, const Selection &s)
    {
        m_main->selectPage(int(page));
        chooseExam(s.exam);
        QTreeWidgetItem *item = node(s);
        if (!item) return false;
        // Clearing the current item first makes the later setCurrentItem a real change, so Qt's
        // currentItemChanged is emitted even when that node was already current.
        m_main->tree()->setCurrentItem(nullptr);
        // Cleared after the deselection, so any notice it raised is not counted.
        m_notices->clear();
        // These two pages need an explicit command: the node is selected, the notices from the
        // selection are dropped, and then the toolbar action at index 4 runs the command.
        if (page == Page::ThreeRate || page == Page::Averages) {
            m_main->tree()->setCurrentItem(item);
            m_notices->clear();
            m_main->toolbarAction(4)->trigger();
        } else if (page == Page::Scores && s.level == NodeLevel::Grade && s.allExams()) {
            m_main->browse().fullLoad(); // what the window shows before any selection
        } else {
            // On the other pages, selecting the node alone is the command.
            m_main->tree()->setCurrentItem(item);
        }
        return true;
    }

    testing::CliRun runCli(Page page, const Selection &s)
    {
        // Indexed by int(page); the arguments mirror runInWindow, with --exam only when an exam is
        // chosen, --class for class and student nodes, and --student for student nodes.
        static const QString commands[pageCount] = {QStringLiteral("show"),
                                                    QStringLiteral("three-rate"),
                                                    QStringLiteral("averages"),
                                                    QString(),
                                                    QString(),
                                                    QStringLiteral("bands"),
                                                    QStringLiteral("extremes"),
                                                    QString()};
        QStringList args = {QStringLiteral("--dir"), m_grade->programDir, commands[int(page)],
                            QStringLiteral("--db"), m_grade->databaseName};
        if (!s.exam.isEmpty()) args << QStringLiteral("--exam") << s.exam;
        if (s.level != NodeLevel::Grade) args << QStringLiteral("--class") << s.className;
        if (s.level == NodeLevel::Student) args << QStringLiteral("--student") << s.student;
        return testing::runCli(args);
    }

    // The view's inputs on the page, then its button, as a teacher would.
    bool runViewInWindow(const ViewInputs &v, const Selection &s)
    {
        // Order matters: view, then exam, then node, and only then the view's own inputs, so that
        // selecting the node cannot change inputs that were set before it.
        m_main->selectPage(MainWindow::AnalysisPage);
        AnalysisPanel *panel = m_main->analysisPanel();
        panel->setView(v.view);
        chooseExam(s.exam);
        QTreeWidgetItem *item = node(s);
        if (!item) return false;
        m_main->tree()->setCurrentItem(item);
        if (QComboBox *subjects = panel->subjectBox(v.view)) {
            // No subject named: every subject for 学科质量, 总分 for the others.
            const QString wanted = !v.subject.isEmpty()              ? v.subject
                                   : v.view == AnalysisView::Quality ? analysisui::allSubjects
                                                                     : layout::totalColumn;
            const int at = subjects->findText(wanted);
            // A subject the box does not offer makes the row fail instead of running with some
            // other subject.
            if (at < 0) return false;
            subjects->setCurrentIndex(at);
        }
        // For a student node, neither the window nor runViewCli sets an earlier exam.
        if (v.view == AnalysisView::Progress && s.level != NodeLevel::Student)
            panel->earlierExamBox()->setCurrentIndex(panel->earlierExamBox()->findText(v.fromExam));
        if (v.view == AnalysisView::Borderline) {
            panel->lineKindBox()->setCurrentIndex(v.top.isEmpty() ? 0 : 1);
            panel->lineEdit()->setText(v.top.isEmpty() ? v.line : v.top);
            panel->marginEdit()->setText(v.margin);
        }
        if (v.view == AnalysisView::RankBands && !v.bands.isEmpty()) panel->bandsEdit()->setText(v.bands);
        // Cleared just before the click, so the notices raised while setting the inputs are not
        // compared.
        m_notices->clear();
        panel->runButton()->click();
        return true;
    }

    testing::CliRun runViewCli(const ViewInputs &v, const Selection &s)
    {
        QStringList args = {QStringLiteral("--dir"), m_grade->programDir, analysisTableName(v.view),
                            QStringLiteral("--db"), m_grade->databaseName};
        // Progress passes the chosen exam as --to beside --from, and passes neither for a student;
        // every other view passes it as --exam when one is chosen.
        if (v.view == AnalysisView::Progress) {
            if (s.level != NodeLevel::Student)
                args << QStringLiteral("--from") << v.fromExam << QStringLiteral("--to") << s.exam;
        } else if (!s.exam.isEmpty()) {
            args << QStringLiteral("--exam") << s.exam;
        }
        if (s.level != NodeLevel::Grade) args << QStringLiteral("--class") << s.className;
        if (s.level == NodeLevel::Student) args << QStringLiteral("--student") << s.student;
        if (!v.subject.isEmpty()) args << QStringLiteral("--subject") << v.subject;
        if (!v.line.isEmpty()) args << QStringLiteral("--line") << v.line;
        if (!v.top.isEmpty()) args << QStringLiteral("--top") << v.top;
        if (!v.margin.isEmpty()) args << QStringLiteral("--margin") << v.margin;
        if (!v.bands.isEmpty()) args << QStringLiteral("--bands") << v.bands;
        return testing::runCli(args);
    }

private slots:
    void initTestCase()
    {
        m_grade = new testing::TestGrade;
        QVERIFY(buildGrade(*m_grade));
        m_notices = new testing::NoticeRecorder;
        // The window runs as a guest and reports its notices to the recorder.
        m_main = new MainWindow(m_grade->session(UserRole::Guest), *m_notices);
        m_main->resize(1400, 900);
        m_main->show();
        // Waits for the window to be exposed before any row drives its widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
        // Opening the generated grade must raise no notice; otherwise the notices are listed in
        // the failure message.
        QVERIFY2(m_notices->seen.isEmpty(), qPrintable(m_notices->texts().join(',')));
    }

    void cleanupTestCase()
    {
        // The window goes first, since it was given the recorder and a session of the grade.
        delete m_main;
        delete m_notices;
        delete m_grade;
    }

    // Pages whose table depends on the node get all six selections; ThreeRate and Averages get
    // only the two grade nodes, since the loop breaks after i = 1. That makes 3 × 6 + 2 × 2 = 22
    // rows, named like "show, grade".
    void pageTablesAgree_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<Selection>("selection");
        const QString exam = exams[2];
        const Selection selections[] = {
            Selection::grade(),
            Selection::grade(exam),
            Selection::ofClass(classes[3]),
            Selection::ofClass(classes[3], exam),
            Selection::ofStudent(classes[1], QStringLiteral("张三")),
            Selection::ofStudent(classes[3], QStringLiteral("O'Neil"), exams[0]),
        };
        const char *names[] = {"grade", "grade, exam", "class", "class, exam", "student", "student, exam"};
        const struct
        {
            Page page;
            const char *name;
            bool everyNode; // three rates and averages do not depend on the node
        } pages[] = {{Page::Scores, "show", true},
                     {Page::ThreeRate, "three-rate", false},
                     {Page::Averages, "averages", false},
                     {Page::Bands, "bands", true},
                     {Page::Extremes, "extremes", true}};
        for (const auto &p : pages) {
            for (int i = 0; i < 6; ++i) {
                if (!p.everyNode && i > 1) break;
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(p.name), QLatin1String(names[i]))))
                    << int(p.page) << selections[i];
            }
        }
    }

    void pageTablesAgree()
    {
        QFETCH(int, page);
        QFETCH(Selection, selection);
        ScoreGrid *grid = m_main->grid(page);
        QVERIFY(grid);
        // Entering a page already shows it for the selection the window has.
        m_main->selectPage(page);
        // Taken after entering the page, so a stopped run must leave exactly this table on the
        // grid.
        const QString before = shownCsv(grid);
        QVERIFY(runInWindow(Page(page), selection));
        const QStringList windowNotices = m_notices->texts();
        const QString shown = shownCsv(grid);

        const testing::CliRun cli = runCli(Page(page), selection);
        // Each line the CLI wrote to standard error must equal one window notice, in the same
        // order.
        QCOMPARE(cli.errLines(), windowNotices);
        if (cli.exit == 1) {
            // The page stopped: the window's grid keeps what it showed.
            QVERIFY(cli.out.isEmpty());
            QVERIFY(!windowNotices.isEmpty());
            QCOMPARE(shown, before);
            return;
        }
        QCOMPARE(cli.exit, 0);
        // On success, every page but Scores must hold more than one table row.
        QVERIFY(grid->table().rowCount() > 1 || page == int(Page::Scores));
        if (shown != cli.out) {
            qWarning("window:\n%s\nmarqivo-cli:\n%s", qPrintable(shown), qPrintable(cli.out));
            QFAIL("the tables differ");
        }
    }

    void analysisTablesAgree_data()
    {
        QTest::addColumn<ViewInputs>("inputs");
        QTest::addColumn<Selection>("selection");
        const QString exam = exams[2], earlier = exams[0];
        // Every row below uses exams[2] or no exam, and class index 3, whose name contains an
        // apostrophe.
        const Selection grade = Selection::grade(exam);
        const Selection cls = Selection::ofClass(classes[3], exam);
        auto view = [](AnalysisView v) {
            ViewInputs in;
            in.view = v;
            return in;
        };
        ViewInputs quality = view(AnalysisView::Quality);
        ViewInputs qualityMaths = quality;
        qualityMaths.subject = QStringLiteral("数学");
        ViewInputs zscores = view(AnalysisView::ZScores);
        ViewInputs progress = view(AnalysisView::Progress);
        progress.fromExam = earlier;
        ViewInputs progressChinese = progress;
        progressChinese.subject = QStringLiteral("语文");
        ViewInputs sameExams = progress;
        // The earlier exam equals the chosen one.
        sameExams.fromExam = exam;
        ViewInputs byLine = view(AnalysisView::Borderline);
        byLine.line = QStringLiteral("200");
        byLine.margin = QStringLiteral("40");
        ViewInputs byTop = byLine;
        byTop.line.clear();
        byTop.top = QStringLiteral("5");
        byTop.margin = QStringLiteral("12.5");
        byTop.subject = QStringLiteral("数学");
        ViewInputs negative = byLine;
        // Same line and subject as byLine, with a margin below zero.
        negative.margin = QStringLiteral("-1");
        ViewInputs bands = view(AnalysisView::RankBands);
        ViewInputs someBands = bands;
        someBands.bands = QStringLiteral("3,5,100");
        someBands.subject = QStringLiteral("英语");
        const struct
        {
            const char *name;
            ViewInputs inputs;
            Selection selection;
        } rows[] = {
            {"quality", quality, grade},
            {"quality, 数学, class node", qualityMaths, cls},
            {"zscores", zscores, grade},
            {"zscores, class", zscores, cls},
            {"zscores, no exam", zscores, Selection::grade()},
            {"progress", progress, grade},
            {"progress, class, 语文", progressChinese, cls},
            {"progress, student", progress, Selection::ofStudent(classes[1], QStringLiteral("张三"), exam)},
            {"progress, same exams", sameExams, grade},
            {"borderline, line", byLine, grade},
            {"borderline, top, 数学", byTop, grade},
            {"borderline, negative margin", negative, grade},
            {"rank-bands", bands, grade},
            {"rank-bands, 英语", someBands, grade},
        };
        // Fourteen rows, each named by its view and inputs.
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.inputs << r.selection;
    }

    void analysisTablesAgree()
    {
        QFETCH(ViewInputs, inputs);
        QFETCH(Selection, selection);
        QVERIFY(runViewInWindow(inputs, selection));
        const QStringList windowNotices = m_notices->texts();
        ScoreGrid *grid = m_main->grid(MainWindow::AnalysisPage);
        const QString shown = shownCsv(grid);

        const testing::CliRun cli = runViewCli(inputs, selection);
        QCOMPARE(cli.errLines(), windowNotices);
        if (cli.exit == 1) {
            // The view stopped: the window's grid shows the view's header alone.
            QVERIFY(cli.out.isEmpty());
            QVERIFY(!windowNotices.isEmpty());
            // Unlike the pages, a stopped view empties its data rows but keeps its column header.
            QCOMPARE(grid->table().dataRowCount(), 0);
            QVERIFY(grid->gridColumnCount() > 0);
            return;
        }
        QCOMPARE(cli.exit, 0);
        QVERIFY(grid->table().dataRowCount() > 0);
        if (shown != cli.out) {
            qWarning("window:\n%s\nmarqivo-cli:\n%s", qPrintable(shown), qPrintable(cli.out));
            QFAIL("the tables differ");
        }
    }
};

QTEST_MAIN(EquivalenceTest)
#include "test_equivalence.moc"
