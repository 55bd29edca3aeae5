// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing figures on a large grade: the full load into the score grid, the tree's lists, a save
// of 5,000 edited rows and a sort of 50,000 rows. Prints medians of five runs and peak memory.
//   bench_browse [rows]   (default 100000)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>

#include "data/navigation.h"
#include "data/platform.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"
#include "ops/gridops.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/scoregrid.h"

using namespace marqivo;

namespace {

// Runs work `runs` times, timing each call alone by wall clock, and returns the middle of the
// sorted times, the upper middle for even counts. runs must be at least 1.
double medianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Creates and opens the database, adds 班名 and then a score and rank column per subject. It then
// inserts every row through one prepared statement inside one transaction, binding values by
// position in the order of `columns`.
bool buildGrade(const QString &path, int rows, const QStringList &subjects)
{
    if (!ScoreStore::createGradeDatabase(path, QStringLiteral("60917"))) return false;
    ScoreStore store;
    if (!store.open(path) || !store.addColumn(QStringLiteral("班名"), FieldType::Text)) return false;
    QStringList columns = {QStringLiteral("成绩名称"), QStringLiteral("班级"), QStringLiteral("学号"),
                           QStringLiteral("考号"), QStringLiteral("姓名")};
    for (const QString &s : subjects) {
        if (!store.addColumn(s, FieldType::Double) ||
            !store.addColumn(layout::rankColumnName(s), FieldType::Long))
            return false;
        columns << s << layout::rankColumnName(s);
    }
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    // A fixed seed gives the same grade on every run. Scores are integers from 30 to 100
    // inclusive.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> score(30, 100);
    Transaction tx(store);
    QSqlQuery q(store.database());
    q.prepare(QStringLiteral("insert into gy_cj (%1) values (%2)").arg(quoted.join(','), marks.join(',')));
    const int exams = 10, classes = 20;
    // Rows are split evenly over ten exams. For example, 100,000 rows give 10,000 per exam,
    // students 0 to 9999, with class student % 20 + 1, so each class holds every twentieth
    // student. Any remainder rows get exam index 10.
    const int perExam = rows / exams;
    for (int i = 0; i < rows; ++i) {
        const int exam = i / perExam, student = i % perExam, cls = student % classes;
        int k = 0;
        q.bindValue(k++, QStringLiteral("第%1次考试").arg(exam + 1));
        q.bindValue(k++, QStringLiteral("%1班").arg(cls + 1));
        q.bindValue(k++, QStringLiteral("%1").arg(student, 6, 10, QLatin1Char('0')));
        q.bindValue(k++, QStringLiteral("K%1").arg(student));
        q.bindValue(k++, QStringLiteral("学生%1").arg(student));
        for (int s = 0; s < subjects.size(); ++s) {
            q.bindValue(k++, double(score(rng)));
            // Every rank column holds 1, since this grade stores no computed ranks.
            q.bindValue(k++, 1);
        }
        if (!q.exec()) return false;
    }
    return tx.commit().ok();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The save below copies data rows 1 to 5000, so the grade needs at least that many rows.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("大年级.mdb"));
    const QStringList subjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语"),
                                  QStringLiteral("物理"), QStringLiteral("化学"), QStringLiteral("政治"),
                                  QStringLiteral("历史"), QStringLiteral("地理"), QStringLiteral("生物"),
                                  QStringLiteral("总分")};
    QElapsedTimer build;
    build.start();
    if (!buildGrade(path, rows, subjects)) {
        std::fprintf(stderr, "could not build the grade\n");
        return 1;
    }
    std::printf("grade of %d rows x %lld subjects built in %.0f ms\n", rows, qlonglong(subjects.size()),
                double(build.elapsed()));
    ScoreStore store;
    if (const Status opened = store.open(path); !opened) {
        std::fprintf(stderr, "could not open the grade: %s\n", qPrintable(opened.error()));
        return 1;
    }

    ui::ScoreGrid grid;
    grid.resize(1200, 800);
    grid.show();
    // Each run reloads the whole view and hands it to the grid, then handles events so the grid's
    // layout and painting are included.
    const double load = medianMs(5, [&] {
        const auto view = loadFullView(store);
        grid.setTable(view->scores.table, view->scores.ids);
        QCoreApplication::processEvents();
    });
    std::printf("full load into the score grid (%d rows): median %.1f ms\n", grid.gridRowCount() - 1, load);

    // The lists are discarded, so only the queries are timed.
    const double lists = medianMs(5, [&] { (void)loadGradeLists(store); });
    std::printf("tree and selector lists (queries only): median %.1f ms\n", lists);
    {
        Session state;
        state.programDirectory = dir.path() + QLatin1Char('/');
        state.chooseDatabase(QStringLiteral("大年级.mdb"));
        state.role = UserRole::Administrator;
        QElapsedTimer open;
        open.start();
        ui::DialogNotices notices;
        ui::MainWindow window(state, notices);
        // Constructing the window runs its full load, so this figure includes it.
        std::printf("main window opened with its full load: %.0f ms\n", double(open.elapsed()));
        const double rebuild = medianMs(5, [&] { window.browse().loader().rebuild(); });
        std::printf(
            "tree and exam selector rebuilt in the window (%lld classes, %d students): median %.1f ms\n",
            qlonglong(window.browse().lists().classList.size()),
            int(std::accumulate(window.browse().lists().classSizes.begin(),
                                window.browse().lists().classSizes.end(), 0)),
            rebuild);
    }

    const auto view = loadFullView(store);
    CellTable five(view->scores.table.header());
    QList<qint64> ids;
    // Row 0 of a CellTable is the header, so data rows start at 1 while ids start at 0, hence
    // ids[r - 1]. Column 6 of every copied row is set to 77.5 so the save has an edited value to
    // write.
    for (int r = 1; r <= 5000; ++r) {
        five.rows.append(view->scores.table.rows[r]);
        five.rows.last()[6] = 77.5;
        ids.append(view->scores.ids[r - 1]);
    }
    // All five runs save the same rows with the same 77.5, so after the first run the values sent
    // equal the stored ones.
    const double save = medianMs(5, [&] {
        const SaveOutcome o = saveGridRows(UserRole::Administrator, store, five, ids, view->scores.fields,
                                           int(view->subjectList.size()));
        if (!o.ok) std::fprintf(stderr, "save failed: %s\n", qPrintable(o.notice.text));
    });
    std::printf("save of 5000 edited rows: median %.1f ms\n", save);

    CellTable fifty(view->scores.table.header());
    for (int r = 1; r <= std::min(50000, view->scores.table.dataRowCount()); ++r)
        fifty.rows.append(view->scores.table.rows[r]);
    // Column index 24 is fixed, so a change to the subject list or the loaded layout changes which
    // column is sorted.
    const double sort = medianMs(5, [&] { sortedRowOrder(fifty, 24, true); });
    std::printf("sort of %d rows by 总分: median %.1f ms\n", fifty.dataRowCount(), sort);
    // The peak covers the whole process, including the build, the loads and the window.
    std::printf("peak memory: %.1f MiB\n", platform::peakMemoryKiB() / 1024.0);
    return 0;
}
