// SPDX-License-Identifier: GPL-3.0-or-later
// What the check before the first write costs: SQLite's quick check of a grade of ROWS rows
// (9 subjects, totals and ranks, as an import stores them), alone and as part of the login that
// runs it. Prints medians.
//   bench_integrity [ROWS=100000] [REPEATS=7]
#include "data/importstore.h"
#include "data/scorestore.h"
#include "import/importtable.h"
#include "ops/login.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace marqivo;

namespace {

// Sorts a copy and takes the element at size/2. An even count gives the upper middle: {4,1,3,2}
// sorts to {1,2,3,4}, index 2, so 3. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs f `repeats` times, timing each run alone in milliseconds, and returns their median, or 0
// when repeats is 0 or less.
template <typename F> double timeIt(int repeats, F f)
{
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(t);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi turns text that is not a number into 0, which builds a grade with no rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("一年级.mdb"));
    if (const Status created = ScoreStore::createGradeDatabase(path, QStringLiteral("60917")); !created) {
        std::printf("cannot create: %s\n", qPrintable(created.error()));
        return 1;
    }
    {
        // Each row gets five identifiers in the order 成绩名称, 班级, 学号, 考号, 姓名, then nine scores. The
        // fixed seed makes every run store the same grade. The class changes every 50 rows, so row
        // 120 is "3班".
        ImportTable t;
        t.subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                      QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物"),
                      QStringLiteral("政治"), QStringLiteral("历史"), QStringLiteral("地理")};
        std::mt19937 rnd(20240601);
        for (int i = 0; i < rows; ++i) {
            for (const QString &id :
                 {QStringLiteral("2024学年第一学期期中考试"), QStringLiteral("%1班").arg(i / 50 + 1),
                  QString::number(i + 1), QString::number(2024000000 + i), QStringLiteral("学生%1").arg(i)})
                t.identifiers.push_back(id);
            for (int k = 0; k < 9; ++k)
                t.scores.push_back(double(rnd() % 301) / 2);
            ++t.rowCount;
        }
        // This store goes out of scope at the end of the block. The timed work below uses a store
        // newly opened on the finished file.
        ScoreStore store;
        (void)store.open(path);
        const StoreResult r = storeImport(store, computeTotalsAndRanks(std::move(t), {1, 2, 3}));
        if (!r.ok) {
            std::printf("store failed: %s\n", qPrintable(r.error));
            return 1;
        }
    }
    ScoreStore store;
    (void)store.open(path);
    std::printf("grade: %d rows, %.1f MB file\n", rows, QFileInfo(path).size() / 1e6);
    bool sound = true;
    // sound can only go from true to false, so one failed check in any repeat is reported.
    const double check = timeIt(repeats, [&] { sound = store.quickCheck().ok() && sound; });
    // The login's result is thrown away; only its time counts. Reading and writing logins use the
    // same account, so the difference between them is the check.
    const double reading = timeIt(repeats, [&] {
        (void)checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917"), LoginUse::Reading);
    });
    const double writing = timeIt(repeats, [&] {
        (void)checkLogin(store, QStringLiteral("admin"), QStringLiteral("60917"), LoginUse::Writing);
    });
    std::printf("median of %d, warm cache%s\n", repeats, sound ? "" : " (the check failed!)");
    std::printf("PRAGMA quick_check alone:           %7.1f ms\n", check);
    std::printf("login for reading (no check):       %7.1f ms\n", reading);
    std::printf("login for writing (with the check): %7.1f ms  (+%.1f ms)\n", writing, writing - reading);
    return 0;
}
