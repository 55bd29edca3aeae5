// SPDX-License-Identifier: GPL-3.0-or-later
// Output benchmark: a score grid of ROWS rows × 9 subjects (with ranks, totals: 28 columns).
// Prints medians of: the .xlsx export, the .csv export, building the free-print report (every
// column, serial column on), laying out its pages, and writing the PDF; then the peak memory.
// Then the growth curve of exporting a whole grade (12 subjects) by marqivo-cli, to .xlsx and
// to .csv, with the command's peak memory, for grades of GRADE_ROWS records.
//   bench_output [ROWS=10000] [REPEATS=5] [GRADE_ROWS,…=10000,100000,400000]
#include "common/benchgrade.h"
#include "data/platform.h"
#include "data/scorelayout.h"
#include "output/exporter.h"
#include "output/freeprint.h"
#include "output/reportrenderer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

using namespace marqivo;

namespace {

// Builds a grid of 6 identifier columns plus a score and a rank column for each of 11 subjects, 28
// in all, filled from a fixed seed. The ranks are random numbers from 1 to rows and have no
// relation to the scores.
CellTable grid(int rows)
{
    QStringList header = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                          QStringLiteral("考号"),     QStringLiteral("姓名"), QStringLiteral("班名")};
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                                  QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("生物"),
                                  QStringLiteral("政治"), QStringLiteral("历史"), QStringLiteral("地理"),
                                  QStringLiteral("总分"), QStringLiteral("主总")};
    for (const QString &s : subjects)
        header << s << layout::rankColumnName(s);
    CellTable t(header);
    std::mt19937 rnd(7);
    const QString surnames = QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平");
    for (int i = 0; i < rows; ++i) {
        // The 学号 is zero-padded to six digits and the 考号 is prefixed with K: i = 41 gives "000042"
        // and "K2024000041". The 班名 cell is left empty.
        QList<Cell> row = {QStringLiteral("2024学年第一学期期中考试"),
                           QStringLiteral("%1班").arg(i / 50 + 1),
                           QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                           QStringLiteral("K%1").arg(2024000000 + i),
                           QString(surnames[rnd() % surnames.size()]) + given[rnd() % given.size()] +
                               given[rnd() % given.size()],
                           QString()};
        double total = 0;
        for (int k = 0; k < 9; ++k) {
            // rnd() % 201 halved gives scores from 0 to 100 in half points.
            const double score = (rnd() % 201) / 2.0;
            total += score;
            row << score << int(rnd() % rows + 1);
        }
        // 总分 is the sum of the nine scores. 主总 is simply 0.6 of it, so a total of 500 puts 300
        // there.
        row << total << int(rnd() % rows + 1) << total * 0.6 << int(rnd() % rows + 1);
        t.appendRow(row);
    }
    return t;
}

// Takes the element at size/2 of the sorted copy, and so needs at least one value. main clamps
// repeats to at least 1, so every list it passes has one.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // The platform must be set before QGuiApplication is constructed. "offscreen" lets the PDF and
    // layout steps run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // std::max(1, …) turns 0 or a non-number into 1, for both the row count and the repeats.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int repeats = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const CellTable table = grid(rows);
    std::printf("grid: %d rows x %d columns\n", rows, table.columnCount);

    // Every column chosen, serial column on: the print window's choices.
    PrintSetup setup;
    setup.options.serial = true;
    setup.columns = QList<bool>(table.columnCount, true);

    std::vector<double> xlsx, csv, build, layout, pdf;
    qint64 xlsxSize = 0, pdfSize = 0;
    int pages = 0;
    for (int i = 0; i < repeats; ++i) {
        // Each repeat writes over the same files, so the sizes printed are those from the last
        // repeat.
        const QString x = dir.filePath(QStringLiteral("成绩.xlsx"));
        xlsx.push_back(timeMs([&] { exportPage(table, {x, {}}); }));
        xlsxSize = QFileInfo(x).size();
        csv.push_back(timeMs([&] { exportPage(table, {dir.filePath(QStringLiteral("成绩.csv")), {}}); }));
        ReportBuild built;
        // The report built here is what the layout and PDF steps that follow work on, so it has to
        // be built first in each repeat.
        build.push_back(timeMs([&] { built = buildPageReport(table, setup); }));
        layout.push_back(timeMs([&] { pages = ReportPagination(*built.table).pageCount(); }));
        const QString p = dir.filePath(QStringLiteral("成绩.pdf"));
        pdf.push_back(timeMs([&] { (void)writeReportPdf(*built.table, p); }));
        pdfSize = QFileInfo(p).size();
    }
    std::printf("export .xlsx      median %8.1f ms  (%lld bytes)\n", median(xlsx), xlsxSize);
    std::printf("export .csv       median %8.1f ms\n", median(csv));
    std::printf("build report      median %8.1f ms\n", median(build));
    std::printf("lay out pages     median %8.1f ms  (%d pages)\n", median(layout), pages);
    std::printf("write PDF         median %8.1f ms  (%lld bytes)\n", median(pdf), pdfSize);
    // This is the process's peak so far: the grid, every repeat and the built reports all count
    // toward it.
    std::printf("peak memory       %ld MB\n", platform::peakMemoryKiB() / 1024);

    QList<qint64> sizes = {10000, 100000, 400000};
    if (argc > 3) {
        sizes.clear();
        // Any size that is not a number becomes 0 records.
        for (const QString &n : QString::fromLocal8Bit(argv[3]).split(QLatin1Char(',')))
            sizes << n.toLongLong();
    }
    const QString cli = QStringLiteral(MARQIVO_CLI);
    const QString database = QStringLiteral("一年级.mdb");
    std::printf("\nwhole grade exported by marqivo-cli (export --table scores), medians of %d runs\n",
                repeats);
    std::printf("%8s %31s %31s\n", "records", ".xlsx wall / cpu ms / peak MB",
                ".csv wall / cpu ms / peak MB");
    for (qint64 rows : sizes) {
        // Each grade is built in its own temporary folder. The folder and its database are deleted
        // when the loop iteration ends.
        QTemporaryDir grade;
        // shapeOfRows keeps 10,000 students and adds exams, so 100,000 records gives 20 classes of
        // 500 sitting 10 exams.
        if (const Status built = bench::buildGrade(grade.path(), database, bench::shapeOfRows(rows));
            !built) {
            std::fprintf(stderr, "cannot build the grade: %s\n", qPrintable(built.error()));
            return 1;
        }
        bench::Figure toXlsx, toCsv;
        for (int i = 0; i < repeats; ++i) {
            // Each repeat runs the .xlsx export and then the .csv export into the grade's folder.
            // Each run overwrites the file from the repeat before. A failure is reported but does
            // not stop the loop.
            for (auto [figure, name] : {std::pair{&toXlsx, "成绩.xlsx"}, std::pair{&toCsv, "成绩.csv"}})
                if (!bench::timeProgram(*figure, cli,
                                        {"--dir", grade.path(), "--db", database, "export", "--table",
                                         "scores", "--out", grade.filePath(QString::fromUtf8(name))}))
                    std::fprintf(stderr, "marqivo-cli export to %s failed\n", name);
        }
        // The wall and processor times are medians in milliseconds. The peak is the median of
        // marqivo-cli's own peak, in MiB.
        std::printf("%8lld %13.1f / %7.1f / %6.1f %13.1f / %7.1f / %6.1f\n", static_cast<long long>(rows),
                    toXlsx.wallMs(), toXlsx.cpuMs(), toXlsx.peak(), toCsv.wallMs(), toCsv.cpuMs(),
                    toCsv.peak());
    }
    return 0;
}
