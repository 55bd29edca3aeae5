// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis views on a large grade: 20 classes of 500 students, 10 exams, 12 subjects (10 plus
// 总分 and 主总) = 100,000 rows with the ranks an import stores. Prints, side by side, the median
// time of each view's core call, of the marqivo-cli command that prints it (process start
// included) and of the view's run in the main window (options, core call, grid and chart shown).
//   bench_analysis [runs [folder]]   (default 7 runs; with a folder, the grade and its Lssj.ini are
//   copied there, for timing commands by hand or looking at the page)
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "data/config.h"
#include "data/inifile.h"
#include "data/navigation.h"
#include "data/platform.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"
#include "ops/analysis.h"
#include "ui/analysiscontroller.h"
#include "ui/analysispanel.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"

using namespace marqivo;

namespace {

constexpr int classes = 20;
constexpr int studentsPerClass = 500;
constexpr int exams = 10;
const QStringList subjects = {"语文", "数学", "英语", "物理", "化学", "政治",
                              "历史", "地理", "生物", "体育", "总分", "主总"};

// Takes the vector by value, so sorting does not reorder the caller's figures. With an even count
// it returns the upper of the two middle values: four runs sorted as {1,2,3,4} give v[2] = 3, not
// 2.5. An empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Wall-clock and processor times of repeated runs. On a shared machine the wall clock includes
// waiting for a core; the processor time does not.
struct Figure
{
    // The two vectors stay paired by index because add pushes to both, but their medians are taken
    // separately, so the printed wall and cpu figures may come from different runs.
    std::vector<double> wall, cpu;
    void add(double wallMs, double cpuMs)
    {
        wall.push_back(wallMs);
        cpu.push_back(cpuMs);
    }
    // "wall / cpu" medians.
    std::string text() const
    {
        char buffer[64];
        // The fixed widths line the figures up under the column headers that main prints.
        std::snprintf(buffer, sizeof buffer, "%7.1f / %6.1f", median(wall), median(cpu));
        return buffer;
    }
};

// Times `work` in this process.
template <typename Work> auto timed(Figure &figure, Work &&work)
{
    // The wall timer starts before the processor clock is read, and both are read again right
    // after work returns, so both spans bracket only the call. The result is handed back so the
    // caller can check it after timing.
    QElapsedTimer t;
    t.start();
    const double c0 = platform::processorTimeMs();
    auto result = work();
    figure.add(double(t.nsecsElapsed()) / 1e6, platform::processorTimeMs() - c0);
    return result;
}

// Adds the class-rank text column, then a score column and a rank column for each subject. It then
// inserts every exam's rows through one prepared statement in one transaction. The five identity
// values bound per row, followed by a score and rank per subject, have to line up with `names` in
// count and order.
bool fill(ScoreStore &store)
{
    if (!store.addColumn(layout::classRankColumn, FieldType::Text)) return false;
    QStringList names = layout::identityColumns();
    for (const QString &s : subjects) {
        if (!store.addColumn(s, FieldType::Double) ||
            !store.addColumn(layout::rankColumnName(s), FieldType::Long))
            return false;
        names << s << layout::rankColumnName(s);
    }
    QStringList quoted, marks;
    for (const QString &n : names) {
        quoted << quoteIdentifier(n);
        marks << QStringLiteral("?");
    }
    // All inserts share this transaction. Any failed prepare or exec returns false before commit
    // is reached.
    Transaction tx(store);
    if (!tx.begun()) return false;
    QSqlQuery q(store.database());
    if (!q.prepare(
            QStringLiteral("insert into gy_cj (%1) values (%2)").arg(quoted.join(','), marks.join(','))))
        return false;
    // A fixed seed gives every run the same grade, so figures from separate runs compare the same
    // data.
    QRandomGenerator random(42);
    const int n = classes * studentsPerClass;
    const int m = int(subjects.size());
    for (int e = 0; e < exams; ++e) {
        // Scores of the exam first, then the ranks an import would store.
        std::vector<std::vector<double>> scores(static_cast<size_t>(m),
                                                std::vector<double>(static_cast<size_t>(n)));
        for (int i = 0; i < n; ++i) {
            double total = 0, main = 0;
            for (int k = 0; k < 10; ++k) {
                // bounded(0, 301) yields an integer from 0 to 300, and halving it gives a score
                // from 0 to 150 in steps of 0.5; for example, 237 becomes 118.5. This matches the
                // full mark of 150 written for the first ten subjects.
                const double v = random.bounded(0, 301) / 2.0;
                scores[size_t(k)][size_t(i)] = v;
                total += v;
                // 主总 sums only the first three subjects, so its maximum is 450, while 总分 sums all
                // ten for at most 1500. These are the full marks main writes for positions 10 and
                // 11.
                if (k < 3) main += v;
            }
            scores[10][size_t(i)] = total;
            scores[11][size_t(i)] = main;
        }
        std::vector<std::vector<int>> ranks;
        // Ranks are computed per subject over all 10,000 students of the exam, so they are
        // grade-wide ranks, not class ranks.
        for (const auto &column : scores)
            ranks.push_back(competitionRanks(column));
        for (int c = 0; c < classes; ++c) {
            for (int s = 0; s < studentsPerClass; ++s) {
                const int i = c * studentsPerClass + s;
                // The number is the two-digit class index counted from 0 followed by the
                // three-digit seat. For example, c = 7 and s = 123 give "07123", which main uses
                // as 学生07123 in 初一.8班.
                const QString number =
                    QStringLiteral("%1%2").arg(c, 2, 10, QLatin1Char('0')).arg(s, 3, 10, QLatin1Char('0'));
                q.addBindValue(QStringLiteral("第%1次考试").arg(e + 1));
                q.addBindValue(QStringLiteral("初一.%1班").arg(c + 1));
                q.addBindValue(number);
                q.addBindValue(QStringLiteral("K") + number);
                q.addBindValue(QStringLiteral("学生%1").arg(number));
                for (int k = 0; k < m; ++k) {
                    q.addBindValue(scores[size_t(k)][size_t(i)]);
                    q.addBindValue(ranks[size_t(k)][size_t(i)]);
                }
                if (!q.exec()) return false;
            }
        }
    }
    // The function reports success only when the commit succeeds.
    return tx.commit().ok();
}

// One marqivo-cli run, process start included, its table written to the null device: its wall
// time and the processor time of the child go to `figure`. False when it fails.
bool runCli(Figure &figure, const QString &program, const QStringList &arguments)
{
    // Both output streams go to the null device, so the figure covers the child formatting its
    // table but not this process reading it.
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // The children's processor total is read before start and again after the wait, and the
    // difference is charged to this run.
    const double c0 = platform::childrenProcessorTimeMs();
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    // A child that is still running after 60 s, crashes or exits nonzero adds no figure, and main
    // then stops with an error.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    figure.add(double(t.nsecsElapsed()) / 1e6, platform::childrenProcessorTimeMs() - c0);
    return true;
}

// The window's notices are counted, never shown; questions are answered no.
class QuietNotices final : public ui::NoticeSink
{
public:
    // Collects notice texts so main can print them once the window runs are done. Every ask method
    // declines, so any confirmation the window requests ends as no or cancel without a dialog
    // waiting for input.
    QStringList shown;
    void show(QWidget *, const Notice &notice) override { shown << notice.text; }
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    bool askOkCancel(QWidget *, const QString &, const QString &) override { return false; }
    bool confirmDestructive(QWidget *, const QString &, const QString &) override { return false; }
    ui::SaveChoice askSaveEdits(QWidget *, const QString &, const QString &) override
    {
        return ui::SaveChoice::Cancel;
    }
    QString askText(QWidget *, const QString &, const QString &, const QString &, bool *accepted) override
    {
        if (accepted) *accepted = false;
        return {};
    }
    QString askPassword(QWidget *, const QString &, const QString &) override { return {}; }
    QString askOpenFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString askSaveFile(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

// Selects the node of a selection in the window's tree.
bool selectNode(ui::MainWindow &window, const Selection &s)
{
    // Only the first top-level item is searched.
    QTreeWidgetItem *root = window.tree()->topLevelItem(0);
    if (!root) return false;
    if (s.level == NodeLevel::Grade) {
        window.tree()->setCurrentItem(root);
        return true;
    }
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *cls = root->child(i);
        if (cls->text(0) != s.className) continue;
        if (s.level == NodeLevel::Class) {
            window.tree()->setCurrentItem(cls);
            return true;
        }
        for (int j = 0; j < cls->childCount(); ++j)
            if (cls->child(j)->text(0) == s.student) {
                window.tree()->setCurrentItem(cls->child(j));
                return true;
            }
    }
    return false;
}

// One benchmarked view: the view, selection and options for the core call, plus marqivo-cli
// arguments meant to ask for the same table, so the two timings compare like with like.
struct Case
{
    const char *what;
    AnalysisView view;
    Selection selection;
    AnalysisOptions options;
    QStringList arguments; // of marqivo-cli after --dir and --db
};

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the main window be created, shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A count below 1, or text that atoi reads as 0, is raised to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString database = QStringLiteral("一年级.mdb");
    const QString path = dir.path() + QLatin1Char('/') + database;
    ScoreStore store;
    Status made = ScoreStore::createGradeDatabase(path, QStringLiteral("60917"));
    // The database is opened only if it was created, so `made` carries whichever step failed
    // first.
    if (made) made = store.open(path);
    // The timer starts after creation and opening, so the printed write time covers fill alone.
    QElapsedTimer t;
    t.start();
    if (!made || !fill(store)) {
        std::fprintf(stderr, "cannot build the grade\n");
        return 1;
    }
    // Full marks keyed "1" to "12" by subject position: 150 for the first ten, 1500 for 总分 at k =
    // 10 and 450 for 主总 at k = 11. They go into the grade's section of the config file in the
    // temporary folder, which the command and the window are pointed at.
    QList<std::pair<QString, QString>> marks;
    for (int k = 0; k < subjects.size(); ++k)
        marks.append({QString::number(k + 1), k < 10    ? QStringLiteral("150")
                                              : k == 10 ? QStringLiteral("1500")
                                                        : QStringLiteral("450")});
    IniFile(configPath(dir.path() + QLatin1Char('/'))).setValues(fullMarkSection(database), marks);
    std::printf("grade: %lld rows, %d classes, %d subjects, %d exams, written in %.0f ms\n",
                static_cast<long long>(store.rowCount().valueOr(0)), classes, int(subjects.size()), exams,
                double(t.elapsed()));
    // With a folder argument, the grade is backed up there and its config copied alongside. A
    // failure is only reported, and the benchmark goes on.
    if (argc > 2) {
        const QString keep = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
        const Status kept = store.backupTo(keep + database);
        if (!kept || !QFile::copy(configPath(dir.path() + QLatin1Char('/')), configPath(keep)))
            std::fprintf(stderr, "cannot keep a copy in %s\n", argv[2]);
    }

    // The fifth exam is analysed. The fourth serves as the starting exam for the grade's progress
    // view.
    const QString exam = QStringLiteral("第5次考试");
    const QString earlier = QStringLiteral("第4次考试");
    const Selection grade = Selection::grade(exam);
    const Selection student = Selection::ofStudent(QStringLiteral("初一.8班"), QStringLiteral("学生07123"));
    AnalysisOptions progress;
    progress.fromExam = earlier;
    AnalysisOptions borderline;
    // The window's line and margin edits are set to the same 1000 and 10 below, and the command
    // gets --top 1000 --margin 10, so all three figures for this view use the same inputs.
    borderline.top = 1000;
    borderline.margin = 10;
    const Case cases[] = {
        {"quality (学科质量)", AnalysisView::Quality, grade, {}, {"quality", "--exam", exam}},
        {"zscores (标准分)", AnalysisView::ZScores, grade, {}, {"zscores", "--exam", exam}},
        {"progress (进退步)",
         AnalysisView::Progress,
         grade,
         progress,
         {"progress", "--from", earlier, "--to", exam}},
        {"progress, one student",
         AnalysisView::Progress,
         student,
         {},
         {"progress", "--class", student.className, "--student", student.student}},
        {"borderline (临界生)",
         AnalysisView::Borderline,
         grade,
         borderline,
         {"borderline", "--exam", exam, "--top", "1000", "--margin", "10"}},
        {"rank-bands (名次段)", AnalysisView::RankBands, grade, {}, {"rank-bands", "--exam", exam}},
    };

    // The command's path comes from the MARQIVO_CLI string macro.
    const QString cli = QStringLiteral(MARQIVO_CLI);
    std::printf("medians of %d runs, each figure wall / processor ms\n", runs);
    std::printf("%-24s %16s %16s %20s %8s\n", "view", "lists", "core call", "marqivo-cli (start)", "rows");
    // Each run times three things in order: reading the grade's lists, the core analysisPage call
    // on that fresh load, and one whole marqivo-cli process for the same view.
    for (const Case &c : cases) {
        Figure lists, core, command;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            const GradeLoad load = timed(lists, [&] { return loadGrade(store); });
            if (!load.grade) {
                std::fprintf(stderr, "cannot read the grade's lists\n");
                return 1;
            }
            const PageOutcome out =
                timed(core, [&] { return analysisPage(store, *load.grade, c.view, c.selection, c.options); });
            if (!out.done) {
                // value(0) gives a default notice when the list is empty, so the message prints
                // with empty text instead of indexing past the end.
                std::fprintf(stderr, "%s did not run: %s\n", c.what, qPrintable(out.notices.value(0).text));
                return 1;
            }
            // Keeps the last run's data row count. The data and the case are the same in every
            // run, so each run should give the same count.
            rows = out.table->dataRowCount();
            if (!runCli(command, cli, QStringList{"--dir", dir.path(), "--db", database} + c.arguments)) {
                std::fprintf(stderr, "marqivo-cli %s failed\n", qPrintable(c.arguments.join(' ')));
                return 1;
            }
        }
        std::printf("%-24s %16s %16s %20s %8d\n", c.what, lists.text().c_str(), core.text().c_str(),
                    command.text().c_str(), rows);
    }

    // The window: the page's run for each view, the node and inputs set as a teacher would.
    {
        // The window opens on the same temporary folder and database as a guest. QuietNotices
        // stands in for dialogs so nothing waits for input.
        Session state;
        state.programDirectory = dir.path() + QLatin1Char('/');
        state.chooseDatabase(database);
        state.role = UserRole::Guest;
        QuietNotices notices;
        ui::MainWindow window(state, notices);
        window.resize(1400, 900);
        window.show();
        window.selectPage(ui::MainWindow::AnalysisPage);
        window.examSelector()->setCurrentIndex(window.examSelector()->findText(exam));
        ui::AnalysisPanel *panel = window.analysisPanel();
        // The exam and panel inputs are set once before the loop; each case then changes only the
        // tree node and the view.
        panel->lineKindBox()->setCurrentIndex(1);
        panel->lineEdit()->setText(QStringLiteral("1000"));
        panel->marginEdit()->setText(QStringLiteral("10"));
        std::printf("%-24s %16s %8s\n", "view in the window", "run", "rows");
        for (const Case &c : cases) {
            if (!selectNode(window, c.selection)) {
                std::fprintf(stderr, "no tree node for %s\n", c.what);
                return 1;
            }
            panel->setView(c.view);
            // Pending events are handled before timing, so the node and view changes are not
            // charged to the first run.
            QCoreApplication::processEvents();
            Figure run;
            for (int i = 0; i < runs; ++i)
                timed(run, [&] {
                    window.analysis().run();
                    QCoreApplication::processEvents();
                    return true;
                });
            // The grid's row count includes its header row, so one is subtracted to compare with
            // the core call's data rows.
            std::printf("%-24s %16s %8d\n", c.what, run.text().c_str(), panel->grid()->gridRowCount() - 1);
        }
        if (!notices.shown.isEmpty())
            std::printf("the window said: %s\n", qPrintable(notices.shown.join(QStringLiteral(" | "))));
    }

    // Baselines: process start alone through --version, and the two list queries on their own.
    Figure start, classStudents, columns;
    for (int i = 0; i < runs; ++i) {
        // The result is ignored here. A failed run adds no figure, and an empty figure prints as
        // 0.
        runCli(start, cli, {"--version"});
        timed(classStudents, [&] { return store.classStudents().ok(); });
        timed(columns, [&] { return gridColumns(store).ok(); });
    }
    std::printf("marqivo-cli --version (process start alone): %s\n", start.text().c_str());
    std::printf("of the lists: classes with their students %s, shown subject columns %s\n",
                classStudents.text().c_str(), columns.text().c_str());
    return 0;
}
