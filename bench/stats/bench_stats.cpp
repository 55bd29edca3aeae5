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

#include "data/config.h"
#include "data/inifile.h"
#include "data/platform.h"
#include "data/scorelayout.h"
#include "data/statsqueries.h"
#include "stats/pages.h"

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

    // The full marks the pages read from Lssj.ini.
    const GradeLists lists = loadGradeLists(store).value();
    const QStringList subjectList = lists.subjectList;
    QList<std::pair<QString, QString>> marks;
    QList<double> fullMarks;
    for (qsizetype k = 0; k < subjectList.size(); ++k) {
        const int f = subjectList[k] == QStringLiteral("总分")   ? 1500
                      : subjectList[k] == QStringLiteral("主总") ? 450
                                                                 : 150;
        marks.append({QString::number(k + 1), QString::number(f)});
        fullMarks << f;
    }
    const QString programDirectory = dir.path() + QLatin1Char('/');
    const QString databaseFileName = QStringLiteral("一年级.mdb");
    if (!IniFile(configPath(programDirectory)).setValues(fullMarkSection(databaseFileName), marks)) {
        std::fprintf(stderr, "cannot write the full marks\n");
        return 1;
    }
    const Grade grade{GradeLocation::file(programDirectory + databaseFileName), lists};
    const QString exam = lists.examList.value(4);
    const QString cls = lists.classList.value(7);
    const QString student = lists.tree.value(7).students.value(3);
    const int runs = 7;

    report("three rates, one exam:", runs,
           [&] { return threeRatePage(store, grade, Selection::grade(exam)).done; });
    report("three rates, all exams:", runs,
           [&] { return threeRatePage(store, grade, Selection::grade()).done; });
    report("averages, one exam:", runs,
           [&] { return averagesPage(store, grade, Selection::grade(exam)).done; });
    report("averages, all exams:", runs, [&] { return averagesPage(store, grade, Selection::grade()).done; });
    report("extremes, grade all exams:", runs,
           [&] { return extremesPage(store, grade, Selection::grade()).done; });
    report("extremes, class one exam:", runs,
           [&] { return extremesPage(store, grade, Selection::ofClass(cls, exam)).done; });
    report("extremes, student:", runs,
           [&] { return extremesPage(store, grade, Selection::ofStudent(cls, student, exam)).done; });

    // The score bands: the counting alone over the selection's rows, then the whole page, which
    // reads the rows from the database.
    const auto records = selectionScores(store, subjectList, Selection::grade(exam));
    report("bands, grade one exam:", runs, [&] {
        return records &&
               countBands(*records, int(subjectList.size()), fullMarks).size() == subjectList.size();
    });
    report("  with the selection's load:", runs,
           [&] { return bandsPage(store, grade, Selection::grade(exam)).done; });
    report("bar chart, combined:", runs,
           [&] { return barChartPage(store, grade, Selection::grade(exam), QStringLiteral("综合")).done; });
    report("rank chart, combined:", runs, [&] {
        return rankChartPage(store, grade, Selection::ofStudent(cls, student), QStringLiteral("综合")).done;
    });
    std::printf("peak memory: %ld kB\n", platform::peakMemoryKiB());
    return 0;
}
