// SPDX-License-Identifier: GPL-3.0-or-later
// A grade on a PostgreSQL server beside the same grade in a file, side by side in one run:
// the whole import of a ROWS-row workbook, the full load of the grade, the statistics pages, and
// CLIENTS marqivo-cli processes at once, each importing its own exam into one server grade and
// saving a class ranking (every row must be there exactly once afterwards). Prints medians and
// the server's time as a multiple of the file's.
//   bench_server [ROWS=100000] [REPEATS=3] [CLIENTS=10]
// The server: MARQIVO_BENCH_SERVER (a connection string), else a throwaway cluster of
// scripts/start-server.sh on port 55432.
#include "data/config.h"
#include "data/inifile.h"
#include "data/navigation.h"
#include "data/scorestore.h"
#include "data/storeengine.h"
#include "import/importpipeline.h"
#include "ops/pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace marqivo;

namespace {

// Sorts a copy and returns the middle element, which for an even count is the upper of the two
// middle values: {1,2,3,4} gives 3. An empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Measures the wall-clock time of f, converting nanoseconds to seconds.
double seconds(const std::function<void()> &f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed() / 1e9;
}

// Runs a program to its end; its exit code, its last output line in *last.
int run(const QString &program, const QStringList &arguments, QString *last = nullptr,
        const QByteArray &input = {})
{
    QProcess p;
    p.start(program, arguments);
    // The input is written and the write channel closed before waiting, so a program that reads
    // standard input sees its end instead of waiting forever.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    // SkipEmptyParts drops the empty piece after a trailing newline, so *last is the last
    // non-empty line.
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (last) *last = lines.isEmpty() ? QString() : lines.last();
    if (p.exitCode() != 0)
        std::printf("%s failed: %s\n", qPrintable(QFileInfo(program).fileName()),
                    p.readAllStandardError().constData());
    // A program that crashed yields -1 instead of its exit code. The failure message above is
    // printed only for a nonzero exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Imports the first sheet as an administrator into the given grade, answering the full-marks
// question through the callback.
ImportOutcome importInto(const QString &workbook, const GradeLocation &grade)
{
    ImportOptions options;
    options.role = UserRole::Administrator;
    options.workbookPath = workbook;
    options.databasePath = grade.path;
    options.grade = grade;
    options.sheetChoice = QStringLiteral("1");
    ImportCallbacks callbacks;
    callbacks.chooseFullMarks = [](const FullMarkRequest &request) {
        // When the request carries a refusal text, the default answer is returned, which does not
        // ask to save.
        if (!request.refusal.text.isEmpty()) return FullMarkAnswer{};
        FullMarkForm form = request.form;
        // Every subject gets a full mark of 100, and only the first three main ticks are set: with
        // nine subjects the ticks are true, true, true, then false.
        form.boxes = QStringList(form.subjects.size(), QStringLiteral("100"));
        for (int k = 0; k < form.mainTicks.size(); ++k)
            form.mainTicks[k] = k < 3;
        return FullMarkAnswer{FullMarkAnswer::Action::Save, form};
    };
    return runImport(options, callbacks);
}

// A small workbook of one exam for one client, as CSV.
void writeExam(const QString &path, const QString &exam, int rows)
{
    QFile f(path);
    // If the file cannot be opened, nothing is written, and that client's import then fails.
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray text = "成绩名称,班级,学号,考号,姓名,语文,数学,英语\n";
    // Class is i % 10 + 1, so 2000 rows fall into 10 classes of 200 each. Scores stay within
    // 0..100 through % 101. For i = 15 the row is class 6班, number 16, exam number K16, with
    // scores 15, 4 and 94.
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("%1,%2班,%3,K%3,学生%3,%4,%5,%6\n")
                    .arg(exam)
                    .arg(i % 10 + 1)
                    .arg(i + 1)
                    .arg(i % 101)
                    .arg((i * 7) % 101)
                    .arg((i * 13) % 101)
                    .toUtf8();
    f.write(text);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // toInt gives 0 for a non-numeric argument.
    const int rows = args.size() > 1 ? args[1].toInt() : 100000;
    const int repeats = args.size() > 2 ? args[2].toInt() : 3;
    const int clients = args.size() > 3 ? args[3].toInt() : 10;
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');

    QString server = qEnvironmentVariable("MARQIVO_BENCH_SERVER");
    // Made whether or not a server is given, and removed when main returns.
    QTemporaryDir clusterDir(QStringLiteral("/tmp/marqivo-bench-XXXXXX"));
    const bool ownCluster = server.isEmpty();
    if (ownCluster) {
        // The owner gets full access, while group and others may only pass through the directory
        // without listing it.
        QFile::setPermissions(clusterDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ExeGroup | QFile::ExeOther);
        // The script's last output line becomes the connection string in server. A nonzero exit
        // ends the program with 1.
        if (run(QStringLiteral("bash"),
                {QStringLiteral(MARQIVO_SOURCE_DIR "/scripts/start-server.sh"),
                 clusterDir.filePath(QStringLiteral("c")), QStringLiteral("55432")},
                &server) != 0)
            return 1;
    }
    std::printf("server: %s\n", qPrintable(server));

    const QString workbook = dir.filePath(QStringLiteral("scores.xlsx"));
    // The exit code is not checked; a missing workbook shows up as failed imports below.
    run(QStringLiteral(MARQIVO_BENCH_IMPORT), {QStringLiteral("--write"), workbook, QString::number(rows)});
    std::printf("workbook: %d rows x 9 subjects\n", rows);

    // The whole import (reading, totals and ranks, storing) into a new grade of each kind; the
    // grades are made before the clock starts.
    std::vector<double> fileImport, serverImport;
    GradeLocation fileGrade, serverGrade;
    // Each repeat uses a new file and a new server grade. The server grade is dropped first so no
    // rows from an earlier run remain, and both grades are created outside the timed part.
    for (int i = 0; i < repeats; ++i) {
        fileGrade = GradeLocation::file(dir.filePath(QStringLiteral("f%1.mdb").arg(i)));
        serverGrade = GradeLocation::serverGrade(server, QStringLiteral("测试%1").arg(i));
        (void)dropPostgresGrade(serverGrade);
        (void)ScoreStore::createGrade(fileGrade, QStringLiteral("60917"));
        (void)ScoreStore::createGrade(serverGrade, QStringLiteral("60917"));
        fileImport.push_back(seconds([&] {
            if (!importInto(workbook, fileGrade).stored) std::printf("file import failed\n");
        }));
        serverImport.push_back(seconds([&] {
            const ImportOutcome o = importInto(workbook, serverGrade);
            if (!o.stored) std::printf("server import failed: %s\n", qPrintable(o.stop.text));
        }));
    }
    // The ratio printed is server over file: 1.2 s against 0.4 s prints 3.00x.
    const double fi = median(fileImport), si = median(serverImport);
    std::printf("median of %d\n", repeats);
    std::printf("whole import:  file %.3f s, server %.3f s  (%.2fx; goal <= 3x)\n", fi, si, si / fi);

    // After the loop, fileGrade and serverGrade hold the last repeat's grades, so these
    // measurements use them.
    ScoreStore file, onServer;
    if (!file.open(fileGrade) || !onServer.open(serverGrade)) return 1;
    std::vector<double> fileLoad, serverLoad;
    for (int i = 0; i < repeats; ++i) {
        // Results are discarded; only the time of loadAll counts.
        fileLoad.push_back(seconds([&] { (void)file.loadAll(); }));
        serverLoad.push_back(seconds([&] { (void)onServer.loadAll(); }));
    }
    const double fl = median(fileLoad), sl = median(serverLoad);
    std::printf("full load:     file %.3f s, server %.3f s  (%.2fx; goal <= 2x), %lld rows\n", fl, sl,
                sl / fl, (long long)file.rowCount().valueOr(0));

    // The statistics pages of the grade root of the exam (each import stored the same full marks).
    const GradeLoad a = loadGrade(file);
    const GradeLoad b = loadGrade(onServer);
    if (!a.grade || !b.grade) return 1;
    // Both stores are queried with selections taken from the file grade's lists, relying on
    // identical imports giving identical exam and class lists. value(0) gives an empty string when
    // a list is empty.
    const Selection root{NodeLevel::Grade, a.grade->lists.examList.value(0), {}, {}};
    const Selection cls{NodeLevel::Class, root.exam, a.grade->lists.classList.value(0), {}};
    struct Stat
    {
        const char *name;
        Page page;
        Selection selection;
    };
    for (const Stat &s : {Stat{"三率统计", Page::ThreeRate, root}, Stat{"平均分", Page::Averages, root},
                          Stat{"分数段", Page::Bands, root}, Stat{"极值", Page::Extremes, root},
                          Stat{"班级成绩", Page::Scores, cls}}) {
        std::vector<double> x, y;
        for (int i = 0; i < repeats; ++i) {
            x.push_back(seconds([&] { (void)tablePage(file, *a.grade, s.page, s.selection); }));
            y.push_back(seconds([&] { (void)tablePage(onServer, *b.grade, s.page, s.selection); }));
        }
        std::printf("%-10s file %.3f s, server %.3f s  (goal < 0.5 s)\n", s.name, median(x), median(y));
    }
    // Both stores are closed before the concurrent phase, which works on another server grade.
    file.close();
    onServer.close();

    // Several teachers at once: each client imports its own exam and saves a class ranking.
    const GradeLocation shared = GradeLocation::serverGrade(server, QStringLiteral("并发"));
    (void)dropPostgresGrade(shared);
    (void)ScoreStore::createGrade(shared, QStringLiteral("60917"));
    // Each client imports 2000 rows, so 10 clients expect 20000 rows.
    const int perClient = 2000;
    QList<QProcess *> running;
    const QStringList account = {QStringLiteral("--user"), QStringLiteral("admin"),
                                 QStringLiteral("--password-file"), QStringLiteral("-")};
    QElapsedTimer together;
    // The timer starts before the CSV files are written, so writing them is part of the measured
    // time.
    together.start();
    for (int c = 0; c < clients; ++c) {
        const QString exam = QStringLiteral("第%1次考试").arg(c + 1);
        const QString csv = dir.filePath(QStringLiteral("exam%1.csv").arg(c));
        writeExam(csv, exam, perClient);
        // One shell per client: its import, then its save.
        const QString cli = QStringLiteral(MARQIVO_CLI_PATH);
        auto *p = new QProcess;
        p->setProgram(QStringLiteral("bash"));
        // The script refers to its values as $0 to $4 (the CLI, the directory, the server, the CSV
        // and the exam), so none of them is spliced into the script text. The here-string supplies
        // standard input for --password-file -. Because of &&, the ranking runs only after that
        // client's import succeeds.
        p->setArguments(
            {QStringLiteral("-c"),
             QStringLiteral(
                 "\"$0\" --dir \"$1\" --server \"$2\" import \"$3\" --db 并发 --full-marks 100,100,100 "
                 "--user admin --password-file - <<<60917 >/dev/null && "
                 "\"$0\" --dir \"$1\" --server \"$2\" class-rank --db 并发 --exam \"$4\" --class 1班 "
                 "--by 语文 --user admin --password-file - <<<60917 >/dev/null"),
             cli, dir.path(), server, csv, exam});
        // Every client starts before any is awaited, so they all run at once.
        p->start();
        running << p;
    }
    int failed = 0;
    for (QProcess *p : running) {
        // Waiting in start order still ends only after the slowest client, which is what the
        // elapsed time below covers.
        p->waitForFinished(-1);
        if (p->exitCode() != 0) {
            ++failed;
            std::printf("client failed: %s\n", p->readAllStandardError().constData());
        }
        delete p;
    }
    const double both = together.nsecsElapsed() / 1e9;
    ScoreStore check;
    // Both stay -1 when the grade cannot be opened or the query fails.
    qint64 total = -1, distinct = -1;
    if (check.open(shared)) {
        total = check.rowCount().valueOr(-1);
        QSqlQuery q(check.database());
        // When no row was stored twice, the distinct count equals the total and both equal clients
        // * perClient.
        if (q.exec(
                QStringLiteral("select count(*) from (select distinct 成绩名称, 考号, 姓名 from gy_cj) k")) &&
            q.next())
            distinct = q.value(0).toLongLong();
        check.close();
    }
    std::printf("%d clients at once: %.3f s, %d failed; %lld rows, %lld distinct (成绩名称, 考号, 姓名), "
                "expected %d\n",
                clients, both, failed, (long long)total, (long long)distinct, clients * perClient);

    // Only server grades need dropping; the file grades live in the temporary directory.
    for (int i = 0; i < repeats; ++i)
        (void)dropPostgresGrade(GradeLocation::serverGrade(server, QStringLiteral("测试%1").arg(i)));
    (void)dropPostgresGrade(shared);
    // The cluster is stopped only if this program started it.
    if (ownCluster)
        run(QStringLiteral("bash"), {QStringLiteral(MARQIVO_SOURCE_DIR "/scripts/stop-server.sh"),
                                     clusterDir.filePath(QStringLiteral("c"))});
    return 0;
}
