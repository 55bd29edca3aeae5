// SPDX-License-Identifier: GPL-3.0-or-later
// The two front ends agree: on one generated grade, every page's table that the main window shows
// after selecting a tree node and an exam and running the page's command is, cell for cell, what
// marqivo-cli prints for the same selection, and both say the same notices. Where the window's
// page stops, marqivo-cli exits 1 with nothing on standard output and the grid keeps its table.
#include <QComboBox>
#include <QTreeWidget>
#include <QtTest>

#include "../common/clirun.h"
#include "../common/noticerecorder.h"
#include "../common/testgrade.h"
#include "stats/pages.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/scoregrid.h"

using namespace marqivo;
using namespace marqivo::ui;

Q_DECLARE_METATYPE(marqivo::Selection)

namespace {

const QStringList classes = {QStringLiteral("初一.1班"), QStringLiteral("初一.2班"), QStringLiteral("3班"),
                             QStringLiteral("初一.4'班")};
const QStringList exams = {QStringLiteral("期中"), QStringLiteral("期末"), QStringLiteral("月考'三")};
const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                              QStringLiteral("总分"), QStringLiteral("主总")};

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
    const int full = k == 2 ? 100 : 150;
    return double((37 * (e + 1) + 53 * (c + 1) * (s + 2) + 29 * k) % (full + 1)) + (s % 2 ? 0.5 : 0.0);
}

bool buildGrade(testing::TestGrade &g)
{
    if (!g.ok || !g.addSubjects(subjects) ||
        !g.setFullMarks({QStringLiteral("150"), QStringLiteral("150"), QStringLiteral("100"),
                         QStringLiteral("400"), QStringLiteral("300")}))
        return false;
    int rank = 0;
    for (int e = 0; e < exams.size(); ++e) {
        for (int c = 0; c < classes.size(); ++c) {
            for (int s = 0; s < 5; ++s) {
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
                columns.insert(layout::classRankColumn, QString::number(s + 1));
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

class EquivalenceTest : public QObject
{
    Q_OBJECT

    testing::TestGrade *m_grade = nullptr;
    testing::NoticeRecorder *m_notices = nullptr;
    MainWindow *m_main = nullptr;

    void chooseExam(const QString &exam)
    {
        QComboBox *selector = m_main->examSelector();
        selector->setCurrentIndex(exam.isEmpty() ? -1 : selector->findText(exam));
    }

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
        m_main->tree()->setCurrentItem(nullptr);
        m_notices->clear();
        if (page == Page::ThreeRate || page == Page::Averages) {
            m_main->tree()->setCurrentItem(item);
            m_notices->clear();
            m_main->toolbarAction(4)->trigger();
        } else if (page == Page::Scores && s.level == NodeLevel::Grade && s.allExams()) {
            m_main->browse().fullLoad(); // what the window shows before any selection
        } else {
            m_main->tree()->setCurrentItem(item);
        }
        return true;
    }

    testing::CliRun runCli(Page page, const Selection &s)
    {
        static const QString commands[pageCount] = {QStringLiteral("show"),
                                                    QStringLiteral("three-rate"),
                                                    QStringLiteral("averages"),
                                                    QString(),
                                                    QString(),
                                                    QStringLiteral("bands"),
                                                    QStringLiteral("extremes")};
        QStringList args = {QStringLiteral("--dir"), m_grade->programDir, commands[int(page)],
                            QStringLiteral("--db"), m_grade->databaseName};
        if (!s.exam.isEmpty()) args << QStringLiteral("--exam") << s.exam;
        if (s.level != NodeLevel::Grade) args << QStringLiteral("--class") << s.className;
        if (s.level == NodeLevel::Student) args << QStringLiteral("--student") << s.student;
        return testing::runCli(args);
    }

private slots:
    void initTestCase()
    {
        m_grade = new testing::TestGrade;
        QVERIFY(buildGrade(*m_grade));
        m_notices = new testing::NoticeRecorder;
        m_main = new MainWindow(m_grade->session(UserRole::Guest), *m_notices);
        m_main->resize(1400, 900);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main));
        QVERIFY2(m_notices->seen.isEmpty(), qPrintable(m_notices->texts().join(',')));
    }

    void cleanupTestCase()
    {
        delete m_main;
        delete m_notices;
        delete m_grade;
    }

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
        const QString before = shownCsv(grid);
        QVERIFY(runInWindow(Page(page), selection));
        const QStringList windowNotices = m_notices->texts();
        const QString shown = shownCsv(grid);

        const testing::CliRun cli = runCli(Page(page), selection);
        QCOMPARE(cli.errLines(), windowNotices);
        if (cli.exit == 1) {
            // The page stopped: the window's grid keeps what it showed.
            QVERIFY(cli.out.isEmpty());
            QVERIFY(!windowNotices.isEmpty());
            QCOMPARE(shown, before);
            return;
        }
        QCOMPARE(cli.exit, 0);
        QVERIFY(grid->table().rowCount() > 1 || page == int(Page::Scores));
        if (shown != cli.out) {
            qWarning("window:\n%s\nmarqivo-cli:\n%s", qPrintable(shown), qPrintable(cli.out));
            QFAIL("the tables differ");
        }
    }
};

QTEST_MAIN(EquivalenceTest)
#include "test_equivalence.moc"
