// SPDX-License-Identifier: GPL-3.0-or-later
// Statistics on growing grades (20 classes of 500 students, 12 subjects: 10 plus 总分 and 主总;
// as many exams as the rows need). For each size, every statistic as marqivo-cli prints it,
// process start included, with its peak memory; then, side by side in this process at 100,000
// rows, the three rates over all exams against the original method of one counting query per
// class, subject and rate. Medians of the runs.
//   bench_stats [RUNS=5 [ROWS,ROWS,…=10000,100000,400000]]
//   bench_stats --keep DIR ROWS   (only writes a grade of ROWS records and its Lssj.ini into DIR)
#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

#include "common/benchgrade.h"
#include "data/config.h"
#include "data/scorestore.h"
#include "ops/pages.h"

using namespace marqivo;
using namespace marqivo::bench;

namespace {

const QString database = QStringLiteral("一年级.mdb");

struct Case
{
    const char *what;
    QStringList arguments; // of marqivo-cli after --dir and --db
};

QList<Case> cases(const GradeShape &shape)
{
    const QString exam = examName(shape.exams - 1), earlier = examName(shape.exams - 2);
    const QString cls = className(7), student = studentName(7, 3);
    return {
        {"three-rate, all exams", {"three-rate"}},
        {"three-rate, one exam", {"three-rate", "--exam", exam}},
        {"averages, all exams", {"averages"}},
        {"averages, one exam", {"averages", "--exam", exam}},
        {"bands, grade one exam", {"bands", "--exam", exam}},
        {"bands, class one exam", {"bands", "--exam", exam, "--class", cls}},
        {"bands, student", {"bands", "--class", cls, "--student", student}},
        {"extremes, grade all exams", {"extremes"}},
        {"extremes, class one exam", {"extremes", "--exam", exam, "--class", cls}},
        {"extremes, student", {"extremes", "--class", cls, "--student", student}},
        {"quality (学科质量)", {"quality", "--exam", exam}},
        {"zscores (标准分)", {"zscores", "--exam", exam}},
        {"progress (进退步)", {"progress", "--from", earlier, "--to", exam}},
        {"progress, one student", {"progress", "--class", cls, "--student", student}},
        {"borderline (临界生)", {"borderline", "--exam", exam, "--top", "1000", "--margin", "10"}},
        {"rank-bands (名次段)", {"rank-bands", "--exam", exam}},
    };
}

// The three rates over all exams as they were first computed: one counting query per class,
// subject and rate, each prepared anew; the counts averaged over the exams afterwards. The
// number of queries goes to *queries.
bool countingQueries(ScoreStore &store, const GradeLists &lists, const QList<double> &fullMarks, int *queries)
{
    static const double factors[3] = {0.8, 0.6, 0.4};
    static const char *const comparisons[3] = {">=", ">=", "<"};
    qint64 sum = 0;
    int n = 0;
    for (const QString &cls : lists.classList) {
        for (qsizetype k = 0; k < lists.subjectList.size(); ++k) {
            for (int rate = 0; rate < 3; ++rate) {
                QSqlQuery q(store.database());
                q.setForwardOnly(true);
                if (!q.prepare(
                        QStringLiteral("select count(*) from gy_cj where %1%2? and 班级 = ?")
                            .arg(quoteIdentifier(lists.subjectList[k]), QLatin1String(comparisons[rate]))))
                    return false;
                q.addBindValue(fullMarks[k] * factors[rate]);
                q.addBindValue(cls);
                if (!q.exec() || !q.next()) return false;
                sum += q.value(0).toLongLong() / std::max<qsizetype>(1, lists.examList.size());
                ++n;
            }
        }
    }
    *queries = n;
    return sum >= 0;
}

void sideBySide(const QString &dir, int runs)
{
    ScoreStore store;
    if (!store.open(dir + database)) return;
    const GradeLoad load = loadGrade(store);
    if (!load.grade) return;
    const GradeLists &lists = load.grade->lists;
    QList<double> fullMarks;
    for (const QString &s : lists.subjectList)
        fullMarks << fullMarkOf(s);
    Figure now, original;
    int queries = 0;
    for (int i = 0; i < runs; ++i) {
        timeInProcess(now, [&] { return threeRatePage(store, *load.grade, Selection::grade()).done; });
        timeInProcess(original, [&] { return countingQueries(store, lists, fullMarks, &queries); });
    }
    std::printf("\nthree rates over all exams at %lld rows, in this process (wall / processor ms):\n",
                static_cast<long long>(lists.rowCount));
    std::printf("  one grouped query (the page):  %8.1f / %8.1f\n", now.wallMs(), now.cpuMs());
    std::printf("  %d counting queries:          %8.1f / %8.1f\n", queries, original.wallMs(),
                original.cpuMs());
    std::printf("  ratio: %.1fx faster (wall), %.1fx (processor)\n", original.wallMs() / now.wallMs(),
                original.cpuMs() / now.cpuMs());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 3 && args[1] == QLatin1String("--keep")) {
        const Status built = buildGrade(args[2], database, shapeOfRows(args[3].toLongLong()));
        if (!built) std::fprintf(stderr, "cannot build the grade: %s\n", qPrintable(built.error()));
        return built ? 0 : 1;
    }
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    QList<qint64> sizes = {10000, 100000, 400000};
    if (args.size() > 2) {
        sizes.clear();
        for (const QString &s : args[2].split(QLatin1Char(',')))
            sizes << s.toLongLong();
    }
    const QString cli = QStringLiteral(MARQIVO_CLI);
    std::printf("marqivo-cli, process start included: median wall ms / peak MB of %d runs\n", runs);
    QList<QList<Figure>> table;
    QList<Case> names;
    for (qint64 rows : sizes) {
        QTemporaryDir dir;
        const QString path = dir.path() + QLatin1Char('/');
        const GradeShape shape = shapeOfRows(rows);
        if (const Status built = buildGrade(path, database, shape); !built) {
            std::fprintf(stderr, "cannot build the grade: %s\n", qPrintable(built.error()));
            return 1;
        }
        names = cases(shape);
        QList<Figure> figures(names.size() + 1);
        for (int i = 0; i < runs; ++i) {
            timeProgram(figures[0], cli, {"--version"});
            for (qsizetype c = 0; c < names.size(); ++c)
                if (!timeProgram(figures[c + 1], cli,
                                 QStringList{"--dir", path, "--db", database} + names[c].arguments))
                    std::fprintf(stderr, "marqivo-cli %s failed\n", qPrintable(names[c].arguments.join(' ')));
        }
        table << figures;
        if (rows == 100000) sideBySide(path, runs);
    }
    // Processor time beside the wall clock: on a machine shared with other work the wall clock
    // includes waiting for a core.
    std::printf("\n%-28s", "records:");
    for (qint64 rows : sizes)
        std::printf(" %24lld", static_cast<long long>(rows));
    std::printf("\n%-28s", "  (wall ms / cpu ms / peak MB)");
    auto cell = [](const Figure &f) {
        std::printf(" %8.1f / %6.1f / %5.1f", f.wallMs(), f.cpuMs(), f.peak());
    };
    std::printf("\n%-28s", "start alone (--version)");
    for (const QList<Figure> &f : table)
        cell(f[0]);
    for (qsizetype c = 0; c < names.size(); ++c) {
        std::printf("\n%-28s", names[c].what);
        for (const QList<Figure> &f : table)
            cell(f[c + 1]);
    }
    std::printf("\n");
    return 0;
}
