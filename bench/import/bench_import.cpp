// SPDX-License-Identifier: GPL-3.0-or-later
// Import benchmark: generated workbooks of 10,000, 100,000 and 400,000 rows x 9 subjects (.xlsx)
// and XLS_ROWS rows (.xls). For each size, side by side in one run: unzipping the sheet and the
// shared strings (the floor), reading alone, the whole import in this process, and the whole
// import by marqivo-cli with its peak memory; and, where it is installed, the `unzip` program
// writing the same two parts to a pipe, a floor with a process start like marqivo-cli's. Medians of REPEATS
// runs. With MARQIVO_BENCH_BEFORE naming the marqivo-cli of an earlier build (copied out with its helper
// programs beside it), that one imports the same workbooks in the same run, for a before/after comparison.
//   bench_import [REPEATS=5 [ROWS,ROWS,…=10000,100000,400000 [XLS_ROWS=50000]]]
#include "common/benchgrade.h"
#include "data/importstore.h"
#include "data/platform.h"
#include "data/scorestore.h"
#include "import/importpipeline.h"
#include "import/importtable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>
#include <xlsxwriter.h>
#include <zip.h>

using namespace marqivo;

namespace {

const char *subjects[] = {"语文", "数学", "英语", "物理", "化学", "生物", "政治", "历史", "地理"};

void writeXlsx(const QString &path, int rows)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet *ws = workbook_add_worksheet(wb, "成绩");
    const char *header[] = {"成绩名称", "班级", "学号", "考号", "姓名"};
    for (int j = 0; j < 5; ++j)
        worksheet_write_string(ws, 0, lxw_col_t(j), header[j], nullptr);
    for (int k = 0; k < 9; ++k)
        worksheet_write_string(ws, 0, lxw_col_t(5 + k), subjects[k], nullptr);
    const QString surnames =
        QStringLiteral("赵钱孙李周吴郑王冯陈褚卫蒋沈韩杨朱秦尤许何吕施张孔曹严华金魏陶姜");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红");
    std::mt19937 rnd(20240601);
    for (int i = 0; i < rows; ++i) {
        const lxw_row_t r = lxw_row_t(i + 1);
        worksheet_write_string(ws, r, 0, "2024学年第一学期期中考试", nullptr);
        worksheet_write_string(ws, r, 1, QStringLiteral("%1班").arg(i / 50 + 1).toUtf8().constData(),
                               nullptr);
        worksheet_write_string(
            ws, r, 2, QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_number(ws, r, 3, 2024000000.0 + i, nullptr);
        const QString name = QString(surnames[rnd() % surnames.size()]) + given[rnd() % given.size()] +
                             given[rnd() % given.size()];
        worksheet_write_string(ws, r, 4, name.toUtf8().constData(), nullptr);
        for (int k = 0; k < 9; ++k)
            worksheet_write_number(ws, r, lxw_col_t(5 + k), double(rnd() % 301) / 2, nullptr);
    }
    workbook_close(wb);
}

using bench::median;

template <typename F> double timeIt(int repeats, F f)
{
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(timer.nsecsElapsed() / 1e9);
    }
    return median(t);
}

void unzipParts(const QString &path)
{
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, nullptr);
    static char buffer[1 << 18];
    for (const char *part : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"}) {
        zip_file_t *f = zip_fopen(z, part, 0);
        while (zip_fread(f, buffer, sizeof buffer) > 0) {
        }
        zip_fclose(f);
    }
    zip_discard(z);
}

qint64 readAlone(const QString &path)
{
    QString error;
    auto reader = openWorkbook(path, &error);
    if (!reader) {
        std::printf("cannot read %s: %s\n", qPrintable(path), qPrintable(error));
        return 0;
    }
    const ReadOutcome r = readImportTable(*reader, QStringLiteral("1"));
    return r.table.rowCount;
}

// Runs a program and waits for it; its own peak memory (KiB) in *peak.
int runChild(const QString &program, const QStringList &arguments, long *peak)
{
    const platform::ChildRun r = platform::runMeasured(program, arguments);
    if (peak) *peak = r.peakKiB;
    return r.exitCode;
}

// The whole import as the command-line tool runs it: nine full marks of 100, 语数英 as main subjects.
// `stages`: the time each stage of the import began, for the profiling aid.
ImportOutcome importInProcess(const QString &workbook, const QString &database,
                              std::vector<std::pair<ImportStage, double>> *stages = nullptr)
{
    ImportOptions options;
    options.role = UserRole::Administrator;
    options.workbookPath = workbook;
    options.databasePath = database;
    options.sheetChoice = QStringLiteral("1");
    ImportCallbacks callbacks;
    callbacks.chooseFullMarks = [](const FullMarkRequest &request) {
        if (!request.refusal.text.isEmpty()) return FullMarkAnswer{};
        FullMarkForm form = request.form;
        form.boxes = QStringList(form.subjects.size(), QStringLiteral("100"));
        for (int k = 0; k < form.mainTicks.size(); ++k)
            form.mainTicks[k] = k < 3;
        return FullMarkAnswer{FullMarkAnswer::Action::Save, form};
    };
    QElapsedTimer timer;
    timer.start();
    if (stages) {
        callbacks.progress = [stages, &timer](ImportStage stage, qint64, qint64) {
            if (stages->empty() || stages->back().first != stage)
                stages->emplace_back(stage, timer.nsecsElapsed() / 1e9);
        };
    }
    return runImport(options, callbacks);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == QLatin1String("--read")) {
        // Profiling aid: read one workbook N times.
        for (int i = 0; i < (args.size() > 3 ? args[3].toInt() : 1); ++i)
            readAlone(args[2]);
        return 0;
    }
    if (args.size() > 2 && args[1] == QLatin1String("--import")) {
        // Profiling aid: one whole import into a new database beside the workbook.
        const QString db = args[2] + QStringLiteral(".mdb");
        QFile::remove(db);
        (void)ScoreStore::createGradeDatabase(db, QStringLiteral("60917"));
        QElapsedTimer timer;
        timer.start();
        std::vector<std::pair<ImportStage, double>> stages;
        const ImportOutcome outcome = importInProcess(args[2], db, &stages);
        const double total = timer.nsecsElapsed() / 1e9;
        std::printf("%s %.3f s", outcome.stored ? "ok" : "failed", total);
        const char *names[] = {"reading", "full marks", "ranking", "storing"};
        for (size_t i = 0; i < stages.size(); ++i)
            std::printf("; %s %.3f s", names[int(stages[i].first)],
                        (i + 1 < stages.size() ? stages[i + 1].second : total) - stages[i].second);
        std::printf("\n");
        return 0;
    }
    if (args.size() > 2 && args[1] == QLatin1String("--write")) {
        writeXlsx(args[2], args.size() > 3 ? args[3].toInt() : 100000);
        return 0;
    }
    const int repeats = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    QList<int> sizes = {10000, 100000, 400000};
    if (args.size() > 2) {
        sizes.clear();
        for (const QString &n : args[2].split(QLatin1Char(',')))
            sizes << n.toInt();
    }
    const int xlsRows = args.size() > 3 ? args[3].toInt() : 50000;
    QTemporaryDir dir;
    int run = 0;
    auto freshDatabase = [&](const QString &name) {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        (void)ScoreStore::createGradeDatabase(path, QStringLiteral("60917"));
        return path;
    };
    const QString cli = QStringLiteral(MARQIVO_CLI_PATH);
    const QString before = qEnvironmentVariable("MARQIVO_BENCH_BEFORE");
    // One import by marqivo-cli into a new grade; the figure gets its time and peak memory.
    auto cliImport = [&](bench::Figure &figure, const QString &workbook, const QString &program) {
        const QString db = freshDatabase(QStringLiteral("c%1.mdb").arg(run++));
        if (!bench::timeProgram(figure, program,
                                {QStringLiteral("--dir"), dir.path(), QStringLiteral("import"), workbook,
                                 QStringLiteral("--db"), QFileInfo(db).fileName(), QStringLiteral("--user"),
                                 QStringLiteral("admin"), QStringLiteral("--password"),
                                 QStringLiteral("60917"), QStringLiteral("--full-marks"),
                                 QStringLiteral("100,100,100,100,100,100,100,100,100"),
                                 QStringLiteral("--main-subjects"), QStringLiteral("1,2,3")}))
            std::printf("marqivo-cli import of %s failed\n", qPrintable(QFileInfo(workbook).fileName()));
    };

    struct Row
    {
        int rows;
        double megabytes;
        bench::Figure floor, read, inProcess, command, beforeCommand, unzipTool;
    };
    const QString unzipProgram = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    std::vector<Row> curve;
    for (int rows : sizes) {
        const QString xlsx = dir.filePath(QStringLiteral("scores%1.xlsx").arg(rows));
        // Written by a child process, so that the writer's memory does not count here.
        runChild(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--write"), xlsx, QString::number(rows)}, nullptr);
        Row row{rows, QFileInfo(xlsx).size() / 1e6, {}, {}, {}, {}, {}, {}};
        for (int i = 0; i < repeats; ++i) {
            // New grade databases are made before the clock starts (making one hashes the password).
            const QString db = freshDatabase(QStringLiteral("p%1.mdb").arg(run++));
            bench::timeInProcess(row.floor, [&] {
                unzipParts(xlsx);
                return true;
            });
            bench::timeInProcess(row.read, [&] { return readAlone(xlsx) > 0; });
            bench::timeInProcess(row.inProcess, [&] {
                const ImportOutcome outcome = importInProcess(xlsx, db);
                if (!outcome.stored) std::printf("import failed: %s\n", qPrintable(outcome.stop.text));
                return outcome.stored;
            });
            cliImport(row.command, xlsx, cli);
            if (!before.isEmpty()) cliImport(row.beforeCommand, xlsx, before);
            if (!unzipProgram.isEmpty())
                bench::timeProgram(row.unzipTool, unzipProgram,
                                   {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml"),
                                    QStringLiteral("xl/sharedStrings.xml")});
        }
        curve.push_back(std::move(row));
        QFile::remove(xlsx);
    }

    // On a shared machine the wall clock includes waiting for a core: the processor time (all
    // threads of the process) is given beside it.
    std::printf(
        "9 subjects a row; medians of %d runs, warm cache, seconds (x: times the unzip floor's wall time)\n",
        repeats);
    std::printf("%8s %7s %13s %20s %20s %20s %8s\n", "rows", ".xlsx MB", "floor (cpu)", "read alone (cpu)",
                "import here (cpu)", "marqivo-cli (cpu)", "cli MB");
    for (const Row &r : curve) {
        const double floor = r.floor.wallMs() / 1000;
        auto column = [floor](const bench::Figure &f) {
            return QStringLiteral("%1 %2x (%3)")
                .arg(f.wallMs() / 1000, 0, 'f', 3)
                .arg(f.wallMs() / 1000 / floor, 4, 'f', 1)
                .arg(f.cpuMs() / 1000, 0, 'f', 2);
        };
        std::printf("%8d %7.1f %6.3f (%4.2f) %20s %20s %20s %8.1f\n", r.rows, r.megabytes, floor,
                    r.floor.cpuMs() / 1000, qPrintable(column(r.read)), qPrintable(column(r.inProcess)),
                    qPrintable(column(r.command)), r.command.peak());
    }
    for (const Row &r : curve)
        std::printf(
            "%d rows: the whole import takes %.1fx the unzip floor in this process, %.1fx by marqivo-cli "
            "(goal: at most 4x)\n",
            r.rows, r.inProcess.wallMs() / r.floor.wallMs(), r.command.wallMs() / r.floor.wallMs());
    if (unzipProgram.isEmpty()) {
        std::printf("(no unzip program: its floor is left out)\n");
    } else {
        for (const Row &r : curve)
            std::printf(
                "%d rows: unzip -p of the two parts %.3f s (cpu %.3f s); marqivo-cli import %.1fx that\n",
                r.rows, r.unzipTool.wallMs() / 1000, r.unzipTool.cpuMs() / 1000,
                r.command.wallMs() / r.unzipTool.wallMs());
    }
    if (!before.isEmpty()) {
        std::printf("before (%s) and now, marqivo-cli import, same run:\n", qPrintable(before));
        std::printf("%8s %12s %12s %8s %12s %12s %14s %14s\n", "rows", "before s", "now s", "now/bef",
                    "before cpu", "now cpu", "before peak MB", "now peak MB");
        for (const Row &r : curve)
            std::printf("%8d %12.3f %12.3f %8.2f %12.3f %12.3f %14.1f %14.1f\n", r.rows,
                        r.beforeCommand.wallMs() / 1000, r.command.wallMs() / 1000,
                        r.command.wallMs() / r.beforeCommand.wallMs(), r.beforeCommand.cpuMs() / 1000,
                        r.command.cpuMs() / 1000, r.beforeCommand.peak(), r.command.peak());
    }

    // The .xls reader program streams the cells of a workbook it parses apart.
    const QString xls = dir.filePath(QStringLiteral("scores.xls"));
    // The system's Python first: it has python3-xlwt (install-deps.sh); a user's own may not.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty()) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    runChild(python, {QStringLiteral(MARQIVO_BENCH_DIR "/make_workbooks.py"), xls, QString::number(xlsRows)},
             nullptr);
    const double xlsRead = timeIt(repeats, [&] { readAlone(xls); });
    bench::Figure xlsCommand, xlsBefore;
    for (int i = 0; i < repeats; ++i) {
        cliImport(xlsCommand, xls, cli);
        if (!before.isEmpty()) cliImport(xlsBefore, xls, before);
    }
    std::printf(
        ".xls %d rows read alone: %.3f s (%.2f million cells/s); marqivo-cli import %.3f s (cpu %.3f s), "
        "peak %.1f MB\n",
        xlsRows, xlsRead, xlsRows * 14.0 / xlsRead / 1e6, xlsCommand.wallMs() / 1000,
        xlsCommand.cpuMs() / 1000, xlsCommand.peak());
    if (!before.isEmpty())
        std::printf(".xls %d rows, marqivo-cli import before: %.3f s (cpu %.3f s), peak %.1f MB\n", xlsRows,
                    xlsBefore.wallMs() / 1000, xlsBefore.cpuMs() / 1000, xlsBefore.peak());
    return 0;
}
