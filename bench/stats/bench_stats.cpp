// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics on a large grade: 20 classes of 500 students, 12 subjects (10 plus 总分 and 主总),
// 10 exams = 100,000 rows written straight into gy_cj. Prints the median of several runs of each
// statistic and the peak memory. An argument keeps a copy of the grade database under that name.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "charts/barchartdata.h"
#include "charts/rankchart.h"
#include "data/navigation.h"
#include "data/platform.h"
#include "data/scoreload.h"
#include "stats/averages.h"
#include "stats/extremes.h"
#include "stats/scorebands.h"
#include "stats/threerate.h"
#include "data/scorelayout.h"

using namespace marqivo;

namespace {

constexpr int classes = 20;
constexpr int studentsPerClass = 500;
constexpr int exams = 10;
const QStringList subjects = {"语文", "数学", "英语", "物理", "化学", "政治",
                              "历史", "地理", "生物", "体育", "总分", "主总"};

// Median wall-clock time of the runs; the median processor time goes to *cpu (on a shared
// machine the wall clock includes waiting for a core).
double medianMs(int runs, const std::function<bool()> &work, double *cpu = nullptr)
{
    std::vector<double> times, cpus;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = platform::processorTimeMs();
        if (!work()) {
            std::fprintf(stderr, "run failed\n");
            return -1;
        }
        cpus.push_back(platform::processorTimeMs() - c0);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpus.begin(), cpus.end());
    if (cpu) *cpu = cpus[cpus.size() / 2];
    return times[times.size() / 2];
}

void report(const char *what, int runs, const std::function<bool()> &work)
{
    double cpu = 0;
    const double wall = medianMs(runs, work, &cpu);
    std::printf("%-28s %8.1f ms wall, %8.1f ms cpu\n", what, wall, cpu);
}

bool fill(ScoreStore &store)
{
    if (!store.addColumn(QStringLiteral("班名"), FieldType::Text)) return false;
    for (const QString &s : subjects)
        if (!store.addColumn(s, FieldType::Double) || !store.addColumn(layout::rankColumnName(s), FieldType::Long))
            return false;
    QStringList names = {"成绩名称", "班级", "学号", "考号", "姓名", "班名"};
    for (const QString &s : subjects)
        names << quoteIdentifier(s) << quoteIdentifier(layout::rankColumnName(s));
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    Transaction tx(store);
    if (!tx.begun()) return false;
    QSqlQuery q(store.database());
    if (!q.prepare(
            QStringLiteral("insert into gy_cj (%1) values (%2)").arg(names.join(','), marks.join(','))))
        return false;
    QRandomGenerator random(42);
    for (int e = 0; e < exams; ++e) {
        for (int c = 0; c < classes; ++c) {
            for (int s = 0; s < studentsPerClass; ++s) {
                const QString number =
                    QStringLiteral("%1%2").arg(c, 2, 10, QLatin1Char('0')).arg(s, 3, 10, QLatin1Char('0'));
                q.addBindValue(QStringLiteral("第%1次考试").arg(e + 1));
                q.addBindValue(QStringLiteral("初一.%1班").arg(c + 1));
                q.addBindValue(number);
                q.addBindValue(QStringLiteral("K") + number);
                q.addBindValue(QStringLiteral("学生%1").arg(number));
                q.addBindValue(QString::number(s + 1));
                double total = 0;
                for (int k = 0; k < 10; ++k) {
                    const double score = random.bounded(0, 1500) / 10.0;
                    total += score;
                    q.addBindValue(score);
                    q.addBindValue(random.bounded(1, 1001));
                }
                q.addBindValue(total);
                q.addBindValue(random.bounded(1, 1001));
                q.addBindValue(total * 0.3);
                q.addBindValue(random.bounded(1, 1001));
                if (!q.exec()) return false;
            }
        }
    }
    return tx.commit().ok();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/一年级.mdb");
    ScoreStore store;
    Status made = ScoreStore::createGradeDatabase(path, QStringLiteral("60917"));
    if (made)
        made = store.open(path);
    if (!made) {
        std::fprintf(stderr, "cannot create the grade: %s\n", qPrintable(made.error()));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!fill(store)) {
        std::fprintf(stderr, "cannot fill the grade\n");
        return 1;
    }
    std::printf("grade: %lld rows, %d classes, %d subjects, %d exams, written in %.0f ms\n",
                static_cast<long long>(store.rowCount().valueOr(0)), classes, int(subjects.size()), exams,
                double(t.elapsed()));

    if (argc > 1) {
        if (const Status kept = store.backupTo(QString::fromLocal8Bit(argv[1])); !kept)
            std::fprintf(stderr, "cannot keep a copy: %s\n", qPrintable(kept.error()));
    }

    const GradeLists lists = loadGradeLists(store).value();
    const QStringList subjectList = lists.subjectList;
    const QString exam = lists.examList.value(4);
    const QString cls = lists.classList.value(7);
    const QString student = lists.tree.value(7).students.value(3);
    QList<int> fullMarks;
    QList<double> fullMarksReal;
    for (const QString &s : subjectList) {
        const int f = s == QStringLiteral("总分") ? 1500 : s == QStringLiteral("主总") ? 450 : 150;
        fullMarks << f;
        fullMarksReal << f;
    }
    const int runs = 7;

    ThreeRateInput rates{lists.classList, lists.classSizes,           subjectList,
                         fullMarks,       int(lists.examList.size()), exam};
    report("three rates, one exam:", runs, [&] { return runThreeRates(store, rates).done; });
    rates.exam.clear();
    report("three rates, all exams:", runs, [&] { return runThreeRates(store, rates).done; });

    AverageInput averages{subjectList, exam, lists.classList, lists.classSizes};
    report("averages, one exam:", runs, [&] { return runAverages(store, averages).done; });
    averages.exam.clear();
    report("averages, all exams:", runs, [&] { return runAverages(store, averages).done; });

    ExtremeInput extremes;
    extremes.examCount = int(lists.examList.size());
    extremes.subjectList = subjectList;
    report("extremes, grade all exams:", runs, [&] { return runExtremes(store, true, extremes).done; });
    extremes.level = NodeLevel::Class;
    extremes.className = cls;
    extremes.exam = exam;
    report("extremes, class one exam:", runs, [&] { return runExtremes(store, true, extremes).done; });
    extremes.level = NodeLevel::Student;
    extremes.student = student;
    report("extremes, student:", runs, [&] { return runExtremes(store, true, extremes).done; });

    // The score bands count the rows the score grid holds after the refresh: load and count.
    Selection grade;
    grade.exam = exam;
    const auto gradeView = loadSelectionView(store, grade);
    report("bands, grade one exam:", runs, [&] {
        return gradeView && runScoreBands(true, {QStringLiteral("年级显示"), QString(), exam},
                                          gradeView->scores.table, subjectList, fullMarksReal)
                                .done;
    });
    report("  with the selection's load:", runs, [&] {
        const auto view = loadSelectionView(store, grade);
        return view && runScoreBands(true, {QStringLiteral("年级显示"), QString(), exam}, view->scores.table,
                                     subjectList, fullMarksReal)
                           .done;
    });
    report("bar chart, combined:", runs,
           [&] { return runBarChart(store, true, QStringLiteral("综合"), exam, subjectList).done; });
    RankChartInput rank{
        student, cls, QStringLiteral("综合"), subjectList, store.rowCount().valueOr(0), int(lists.examList.size())};
    report("rank chart, combined:", runs, [&] { return runRankChart(store, true, rank).done; });
    std::printf("peak memory: %ld kB\n", platform::peakMemoryKiB());
    return 0;
}
