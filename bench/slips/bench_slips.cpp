// SPDX-License-Identifier: GPL-3.0-or-later
// Slips and report cards of a whole grade: STUDENTS students in classes of 50, 9 subjects with 总分
// and 主总, EXAMS exams. Prints the median wall-clock and processor times of every slip of one exam
// as a PDF (scores, ranks and levels), the same as a workbook, and the report cards of every class
// of the grade (one PDF per class, as a teacher of each class would make them), with and without
// levels only; then the peak memory.
//   bench_slips [STUDENTS=1000] [EXAMS=3] [RUNS=5]
#include "data/config.h"
#include "data/inifile.h"
#include "data/platform.h"
#include "data/scorelayout.h"
#include "data/scorestore.h"
#include "output/reportcards.h"
#include "output/slips.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace marqivo;

namespace {

// Nine subjects followed by the two totals. fill relies on indexes 9 and 10 being 总分 and 主总.
const QStringList subjects = {"语文", "数学", "英语", "物理", "化学", "生物",
                              "政治", "历史", "地理", "总分", "主总"};
constexpr int classSize = 50;

// Returns the upper middle element after sorting, and 0 for an empty list.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Collects one wall-clock and one processor time, in milliseconds, per call to run.
struct Figure
{
    std::vector<double> wall, cpu;
    void run(const std::function<bool()> &work)
    {
        QElapsedTimer t;
        t.start();
        const double c0 = platform::processorTimeMs();
        // A failed run is only reported; its times are still recorded and count in the medians.
        if (!work()) std::fprintf(stderr, "failed\n");
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(platform::processorTimeMs() - c0);
    }
};

// Adds a text class-rank column, then a score column and a rank column per subject. names lists
// the identity columns and then each score with its rank, the same order in which values are bound
// below. The five identity values bound per row must match layout::identityColumns() in count and
// order.
bool fill(ScoreStore &store, int students, int exams)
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
    // All inserts of all exams go in one transaction and are committed at the end.
    Transaction tx(store);
    if (!tx.begun()) return false;
    QSqlQuery q(store.database());
    if (!q.prepare(
            QStringLiteral("insert into gy_cj (%1) values (%2)").arg(quoted.join(','), marks.join(','))))
        return false;
    // A fixed seed makes every run build the same grade.
    QRandomGenerator random(7);
    const int m = int(subjects.size());
    for (int e = 0; e < exams; ++e) {
        std::vector<std::vector<double>> scores(static_cast<size_t>(m),
                                                std::vector<double>(static_cast<size_t>(students)));
        for (int i = 0; i < students; ++i) {
            double total = 0, main = 0;
            for (int k = 0; k < 9; ++k) {
                // bounded(0, 201) returns 0..200, so scores run from 0 to 100 in half points. 总分
                // can reach 900 and 主总 300.
                const double v = random.bounded(0, 201) / 2.0;
                scores[size_t(k)][size_t(i)] = v;
                total += v;
                if (k < 3) main += v;
            }
            scores[9][size_t(i)] = total;
            scores[10][size_t(i)] = main;
        }
        std::vector<std::vector<int>> ranks;
        for (const auto &column : scores)
            ranks.push_back(competitionRanks(column));
        for (int i = 0; i < students; ++i) {
            // Zero-padded to five digits: i = 41 gives 00042, in class 41 / 50 + 1, which is 1班.
            const QString number = QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            q.addBindValue(QStringLiteral("2026学年第%1次考试").arg(e + 1));
            q.addBindValue(QStringLiteral("%1班").arg(i / classSize + 1));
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
    return tx.commit().ok();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is built, so the program runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // max(1, …) turns zero, negative or non-numeric arguments into 1.
    const int students = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int exams = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    QTemporaryDir dir;
    const QString programDirectory = dir.path() + QLatin1Char('/');
    const QString db = QStringLiteral("一年级.mdb");
    if (!ScoreStore::createGradeDatabase(programDirectory + db, QStringLiteral("60917"))) return 1;
    ScoreStore store;
    if (!store.open(programDirectory + db) || !fill(store, students, exams)) return 1;
    IniValues marks;
    // Keys 1 to 9 get 100. The last two values, 900 and 300, equal the largest 总分 and 主总 that fill
    // can produce.
    for (int k = 1; k <= 9; ++k)
        marks.append({QString::number(k), QStringLiteral("100")});
    marks.append({QStringLiteral("10"), QStringLiteral("900")});
    marks.append({QStringLiteral("11"), QStringLiteral("300")});
    if (!IniFile(configPath(programDirectory)).setValues(fullMarkSection(db), marks)) return 1;
    // Slips are made for the last exam only.
    const QString exam = QStringLiteral("2026学年第%1次考试").arg(exams);
    // Rounds up, so a partial class counts: 1000 students give 20 classes, and 1001 give 21.
    const int classes = (students + classSize - 1) / classSize;

    Figure slipsPdf, slipsXlsx, cards, cardsLevels;
    int slipCount = 0, pageCount = 0;
    for (int r = 0; r < runs; ++r) {
        slipsPdf.run([&] {
            SlipOptions o;
            o.exam = exam;
            o.levels = true;
            const auto set = buildSlips(store, o);
            // Overwritten on every run; all runs build the same set.
            slipCount = set ? int(set->slips.size()) : 0;
            return set && writeSlipsPdf(*set, dir.filePath(QStringLiteral("slips.pdf")), std::nullopt).ok();
        });
        slipsXlsx.run([&] {
            SlipOptions o;
            o.exam = exam;
            o.levels = true;
            const auto set = buildSlips(store, o);
            return set && writeSlipsXlsx(*set, dir.filePath(QStringLiteral("slips.xlsx"))).ok();
        });
        for (bool levelsOnly : {false, true}) {
            (levelsOnly ? cardsLevels : cards).run([&] {
                // Reset on each call, so pageCount holds the card count of a single pass over all
                // classes.
                pageCount = 0;
                for (int c = 1; c <= classes; ++c) {
                    ReportCardOptions o;
                    o.className = QStringLiteral("%1班").arg(c);
                    o.levelsOnly = levelsOnly;
                    const auto set = buildReportCards(store, o);
                    // The first class that fails to build or write ends the pass as a failure.
                    if (!set ||
                        !writeReportCardsPdf(*set, dir.filePath(QStringLiteral("cards%1.pdf").arg(c))))
                        return false;
                    pageCount += int(set->cards.size());
                }
                return true;
            });
        }
    }
    std::printf("grade: %d students in %d classes, %d subjects + 总分 + 主总, %d exams; %d runs (median ms, "
                "wall / cpu)\n",
                students, classes, 9, exams, runs);
    auto line = [](const char *what, const Figure &f, const char *goal) {
        std::printf("  %-44s %9.1f / %9.1f   %s\n", what, median(f.wall), median(f.cpu), goal);
    };
    std::printf("  slips of the grade: %d; report cards: %d pages; slips PDF %lld bytes\n", slipCount,
                pageCount, QFileInfo(dir.filePath(QStringLiteral("slips.pdf"))).size());
    line("all slips, PDF (scores, ranks, levels)", slipsPdf, "goal < 5000");
    line("all slips, .xlsx", slipsXlsx, "");
    line("all report cards of the grade (scores)", cards, "goal < 20000");
    line("all report cards of the grade (levels only)", cardsLevels, "goal < 20000");
    // The peak covers the whole process, including filling the grade.
    std::printf("  peak memory: %.1f MB\n", platform::peakMemoryKiB() / 1024.0);
    return 0;
}
