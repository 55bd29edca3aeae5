// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis views on a large grade: 20 classes of 500 students, 10 exams, 12 subjects (10 plus
// 总分 and 主总) = 100,000 rows with the ranks an import stores. Prints, side by side, the median
// time of each view's core call and of the marqivo-cli command that prints it (process start
// included).
//   bench_analysis [runs]   (default 7)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "data/config.h"
#include "data/inifile.h"
#include "data/navigation.h"
#include "data/platform.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"
#include "stats/analysis.h"

using namespace marqivo;

namespace {

constexpr int classes = 20;
constexpr int studentsPerClass = 500;
constexpr int exams = 10;
const QStringList subjects = {"语文", "数学", "英语", "物理", "化学", "政治",
                              "历史", "地理", "生物", "体育", "总分", "主总"};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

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
    Transaction tx(store);
    if (!tx.begun()) return false;
    QSqlQuery q(store.database());
    if (!q.prepare(
            QStringLiteral("insert into gy_cj (%1) values (%2)").arg(quoted.join(','), marks.join(','))))
        return false;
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
                const double v = random.bounded(0, 301) / 2.0;
                scores[size_t(k)][size_t(i)] = v;
                total += v;
                if (k < 3) main += v;
            }
            scores[10][size_t(i)] = total;
            scores[11][size_t(i)] = main;
        }
        std::vector<std::vector<int>> ranks;
        for (const auto &column : scores)
            ranks.push_back(competitionRanks(column));
        for (int c = 0; c < classes; ++c) {
            for (int s = 0; s < studentsPerClass; ++s) {
                const int i = c * studentsPerClass + s;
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
    return tx.commit().ok();
}

// Wall time of one marqivo-cli run, process start included, its table written to the null
// device; -1 when it fails.
double runCli(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

struct Case
{
    const char *what;
    AnalysisOptions options;
    QStringList arguments; // of marqivo-cli after --dir and --db
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString database = QStringLiteral("一年级.mdb");
    const QString path = dir.path() + QLatin1Char('/') + database;
    ScoreStore store;
    Status made = ScoreStore::createGradeDatabase(path, QStringLiteral("60917"));
    if (made) made = store.open(path);
    QElapsedTimer t;
    t.start();
    if (!made || !fill(store)) {
        std::fprintf(stderr, "cannot build the grade\n");
        return 1;
    }
    QList<std::pair<QString, QString>> marks;
    for (int k = 0; k < subjects.size(); ++k)
        marks.append({QString::number(k + 1), k < 10    ? QStringLiteral("150")
                                              : k == 10 ? QStringLiteral("1500")
                                                        : QStringLiteral("450")});
    IniFile(configPath(dir.path() + QLatin1Char('/'))).setValues(fullMarkSection(database), marks);
    std::printf("grade: %lld rows, %d classes, %d subjects, %d exams, written in %.0f ms\n",
                static_cast<long long>(store.rowCount().valueOr(0)), classes, int(subjects.size()), exams,
                double(t.elapsed()));

    const QString exam = QStringLiteral("第5次考试");
    const QString earlier = QStringLiteral("第4次考试");
    AnalysisOptions quality{AnalysisView::Quality, exam};
    AnalysisOptions zscores{AnalysisView::ZScores, exam};
    AnalysisOptions progress{AnalysisView::Progress, exam, earlier};
    AnalysisOptions student{AnalysisView::Progress};
    student.className = QStringLiteral("初一.8班");
    student.student = QStringLiteral("学生07123");
    AnalysisOptions borderline{AnalysisView::Borderline, exam};
    borderline.top = 1000;
    borderline.margin = 10;
    AnalysisOptions bands{AnalysisView::RankBands, exam};
    const Case cases[] = {
        {"quality (学科质量)", quality, {"quality", "--exam", exam}},
        {"zscores (标准分)", zscores, {"zscores", "--exam", exam}},
        {"progress (进退步)", progress, {"progress", "--from", earlier, "--to", exam}},
        {"progress, one student",
         student,
         {"progress", "--class", student.className, "--student", student.student}},
        {"borderline (临界生)",
         borderline,
         {"borderline", "--exam", exam, "--top", "1000", "--margin", "10"}},
        {"rank-bands (名次段)", bands, {"rank-bands", "--exam", exam}},
    };

    const QString cli = QStringLiteral(MARQIVO_CLI);
    std::printf("%-24s %12s %12s %16s %8s\n", "view", "lists ms", "core ms", "cli ms (w. start)", "rows");
    for (const Case &c : cases) {
        std::vector<double> listTimes, coreTimes, cliTimes;
        int rows = 0;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer lt;
            lt.start();
            const auto lists = loadGradeLists(store);
            listTimes.push_back(double(lt.nsecsElapsed()) / 1e6);
            QElapsedTimer ct;
            ct.start();
            const AnalysisOutcome out =
                runAnalysis(store, {dir.path() + QLatin1Char('/'), database, *lists}, c.options);
            coreTimes.push_back(double(ct.nsecsElapsed()) / 1e6);
            if (!out.done) {
                std::fprintf(stderr, "%s did not run: %s\n", c.what, qPrintable(out.notices.value(0).text));
                return 1;
            }
            rows = out.table.dataRowCount();
            const double ms = runCli(cli, QStringList{"--dir", dir.path(), "--db", database} + c.arguments);
            if (ms < 0) {
                std::fprintf(stderr, "marqivo-cli %s failed\n", qPrintable(c.arguments.join(' ')));
                return 1;
            }
            cliTimes.push_back(ms);
        }
        std::printf("%-24s %12.1f %12.1f %16.1f %8d\n", c.what, median(listTimes), median(coreTimes),
                    median(cliTimes), rows);
    }
    std::vector<double> starts, classes, columns;
    for (int i = 0; i < runs; ++i) {
        starts.push_back(runCli(cli, {"--version"}));
        QElapsedTimer lt;
        lt.start();
        (void)store.classStudents();
        classes.push_back(double(lt.nsecsElapsed()) / 1e6);
        lt.restart();
        (void)gridColumns(store);
        columns.push_back(double(lt.nsecsElapsed()) / 1e6);
    }
    std::printf("marqivo-cli --version (process start alone): %.1f ms\n", median(starts));
    std::printf("of the lists: classes with their students %.1f ms, shown subject columns %.1f ms\n",
                median(classes), median(columns));
    std::printf("runs per figure: %d (medians)\n", runs);
    return 0;
}
