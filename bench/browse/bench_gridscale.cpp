// SPDX-License-Identifier: GPL-3.0-or-later
// The score grid on a large grade, one process per figure so that each peak memory is its own:
//   bench_gridscale build FILE ROWS      writes a grade of ROWS records (the benchmarks' shared grade)
//   bench_gridscale window FILE          opens the main window on it: open + first screen, peak
//                                        memory, a screen drawn after a jump (and so a full pass
//                                        page by page), a sort by 总分
//   bench_gridscale eager FILE           the whole grade read into a grid at once (how the window
//                                        opened before the grid fetched its rows as they come into view)
// gridscale.sh runs them for 10,000 / 100,000 / 400,000 records beside marqivo-cli show.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <cstdio>

#include "common/benchgrade.h"
#include "common/benchwindow.h"
#include "data/navigation.h"
#include "data/platform.h"
#include "data/scorelayout.h"
#include "data/scoreload.h"
#include "data/session.h"
#include "ui/browsecontroller.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"

using namespace marqivo;

namespace {

int buildGrade(const QString &path, int rows)
{
    // The grade every benchmark builds: 20 classes of 500, as many exams as the rows need.
    const QFileInfo file(path);
    const Status built = bench::buildGrade(file.absolutePath(), file.fileName(), bench::shapeOfRows(rows));
    if (!built) {
        std::fprintf(stderr, "%s\n", qPrintable(built.error()));
        return 1;
    }
    return 0;
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

int openWindow(const QString &path)
{
    bench::OpenedWindow opened(path);
    ui::MainWindow &window = opened.window();
    ui::ScoreGrid *grid = window.scoreGrid();
    const double open = opened.openMs();
    const double openPeak = opened.openPeakMiB();
    QElapsedTimer t;

    // Screens spread evenly from the top to the end, each drawn after a jump (every one needs
    // a fetch); a full pass page by page costs the screens of the grade times one of them.
    QScrollBar *bar = grid->verticalScrollBar();
    const int page = std::max(bar->pageStep(), 1);
    const int screens = bar->maximum() / page + 1;
    const int sampled = std::min(screens, 400);
    t.restart();
    for (int i = 0; i < sampled; ++i) {
        bar->setValue(int(qint64(bar->maximum()) * i / std::max(sampled - 1, 1)));
        grid->viewport()->repaint();
    }
    const double perScreen = msSince(t) / sampled;
    const double scroll = perScreen * screens;

    int total = -1;
    for (int c = 0; c < grid->gridColumnCount(); ++c)
        if (grid->getCell(0, c) == QStringLiteral("总分")) total = c;
    t.restart();
    window.browse().gridCommands().headerClicked(ui::MainWindow::ScoresPage, total);
    bar->setValue(0);
    grid->viewport()->repaint();
    const double sort = msSince(t);
    std::printf(
        "records=%d open+first-screen-ms=%.1f open-peak-MiB=%.1f screen-ms=%.2f scroll-ms=%.1f screens=%d "
        "sort-ms=%.1f peak-MiB=%.1f first-after-sort=%s\n",
        grid->gridRowCount() - 1, open, openPeak, perScreen, scroll, screens, sort,
        platform::peakMemoryKiB() / 1024.0, qPrintable(grid->getCell(1, total)));
    return 0;
}

int eager(const QString &path)
{
    ScoreStore store;
    if (!store.open(path)) return 1;
    ui::ScoreGrid grid;
    grid.resize(1600, 1000);
    grid.show();
    QElapsedTimer t;
    t.start();
    // What the window's open did: the tree's lists, then every row into the grid.
    if (!loadGradeLists(store)) return 1;
    const auto view = loadFullView(store);
    if (!view) return 1;
    grid.setTable(view->scores.table, view->scores.ids);
    grid.viewport()->repaint();
    QCoreApplication::processEvents();
    std::printf("records=%d eager-load-ms=%.1f peak-MiB=%.1f\n", grid.gridRowCount() - 1, msSince(t),
                platform::peakMemoryKiB() / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("build")) return buildGrade(args[2], args[3].toInt());
    if (args.size() >= 3 && args[1] == QLatin1String("window")) return openWindow(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("eager")) return eager(args[2]);
    std::fprintf(stderr, "usage: bench_gridscale build FILE ROWS | window FILE | eager FILE\n");
    return 2;
}
