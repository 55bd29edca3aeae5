// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the score grid of a large grade to PDF, one process per figure so that each peak
// memory is its own:
//   bench_print build DIR ROWS   writes the grade 一年级.mdb of ROWS records into DIR
//   bench_print print DIR PDF    opens the main window on it and prints its score grid (every
//                                column, the print window's settings as it opens) to PDF, as
//                                the print window does: from the grid's rows as it hands them
//                                out, or, in a build whose report needs the whole table, from
//                                the grid's table
//   bench_print preview DIR      opens the main window on it, the print window on its score grid
//                                and the print preview of that, goes to the last page and gives
//                                the times and the peak memory of the whole run
// printscale.sh runs print for 10,000 / 100,000 / 400,000 records beside another build's,
// previewscale.sh runs preview the same way.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

#include "common/benchgrade.h"
#include "common/benchwindow.h"
#include "data/platform.h"
#include "data/session.h"
#include "output/freeprint.h"
#include "output/reportrenderer.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/outputcontroller.h"
#include "ui/printwindow.h"
#include "ui/scoregrid.h"
#if __has_include("ui/printpreview.h")
#include "ui/printpreview.h"
#endif

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

using namespace marqivo;

namespace {

const QString database = QStringLiteral("一年级.mdb");

// Whether this build's report reads its rows from a TableRows.
template <typename Source>
concept ReportsFromRows = requires(const Source &s, const QString &text)
{
    pageReport(s, text, text, text);
};

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

template <typename Rows> ReportBuild report(ui::ScoreGrid &grid, const QString &settings, const char **source)
{
    if constexpr (ReportsFromRows<Rows>) {
        *source = "rows";
        const Rows rows = grid.gridModel()->rows(); // of the template's type: not compiled where it cannot be
        return pageReport(rows, settings, QString(), QStringLiteral("成绩汇总窗口"));
    } else {
        *source = "table";
        return pageReport(grid.table(), settings, QString(), QStringLiteral("成绩汇总窗口"));
    }
}

int print(const QString &dir, const QString &pdf)
{
    bench::OpenedWindow opened(QFileInfo(dir).absoluteFilePath() + QLatin1Char('/') + database);
    const Session &state = opened.session();
    ui::ScoreGrid *grid = opened.window().scoreGrid();
    const double open = opened.openMs();
    const double openPeak = opened.openPeakMiB();
    QElapsedTimer t;

    t.restart();
    const char *source = "";
    const ReportBuild built = report<TableRows>(*grid, printSettingsPath(state.programDirectory), &source);
    if (!built.table) {
        std::fprintf(stderr, "no report: %s\n", qPrintable(built.notice.text));
        return 1;
    }
    const double build = msSince(t);
    t.restart();
    if (const Status written = writeReportPdf(*built.table, pdf); !written) {
        std::fprintf(stderr, "no PDF: %s\n", qPrintable(written.error()));
        return 1;
    }
    const double write = msSince(t);
    std::printf(
        "records=%d source=%s open-ms=%.1f open-peak-MiB=%.1f build-ms=%.1f pdf-ms=%.1f print-ms=%.1f "
        "pages=%d pdf-MiB=%.1f peak-MiB=%.1f\n",
        grid->gridRowCount() - 1, source, open, openPeak, build, write, build + write,
        ReportPagination(*built.table).pageCount(), QFileInfo(pdf).size() / 1048576.0,
        platform::peakMemoryKiB() / 1024.0);
    return 0;
}

// The preview's window, its page count, and a turn to its last page: the print window's own
// preview where it has one, else the Qt print preview dialog it opens.
template <typename Window> QWidget *previewOf(Window &w, int *pages, bool toLast)
{
    if constexpr (requires { w.previewWindow(); }) {
        auto *preview = w.previewWindow();
        if (preview && toLast) preview->setCurrentPage(preview->pageCount());
        *pages = preview ? preview->pageCount() : 0;
        return preview;
    } else {
        QPrintPreviewDialog *dialog = w.previewDialog();
        auto *view = dialog ? dialog->template findChild<QPrintPreviewWidget *>() : nullptr;
        if (view && toLast) view->setCurrentPage(view->pageCount());
        *pages = view ? view->pageCount() : 0;
        return dialog;
    }
}

int preview(const QString &dir)
{
    bench::OpenedWindow opened(QFileInfo(dir).absoluteFilePath() + QLatin1Char('/') + database);
    ui::MainWindow &main = opened.window();
    const double open = opened.openMs();
    const double openPeak = opened.openPeakMiB();
    QElapsedTimer t;

    t.restart();
    main.output().print();
    ui::PrintWindow *w = main.output().printWindow();
    if (!w) {
        std::fprintf(stderr, "no print window\n");
        return 1;
    }
    w->preview();
    int pages = 0;
    QWidget *window = previewOf(*w, &pages, false);
    if (!window) {
        std::fprintf(stderr, "no preview\n");
        return 1;
    }
    window->repaint();
    QCoreApplication::processEvents();
    const double shown = msSince(t);
    const double shownPeak = platform::peakMemoryKiB() / 1024.0;

    t.restart();
    previewOf(*w, &pages, true);
    window->repaint();
    QCoreApplication::processEvents();
    const double last = msSince(t);
    std::printf(
        "records=%d open-ms=%.1f open-peak-MiB=%.1f preview-ms=%.1f preview-peak-MiB=%.1f last-page-ms=%.1f "
        "pages=%d peak-MiB=%.1f\n",
        main.scoreGrid()->gridRowCount() - 1, open, openPeak, shown, shownPeak, last, pages,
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
    if (args.size() >= 4 && args[1] == QLatin1String("build")) {
        const Status built = bench::buildGrade(args[2], database, bench::shapeOfRows(args[3].toLongLong()));
        if (!built) std::fprintf(stderr, "cannot build the grade: %s\n", qPrintable(built.error()));
        return built ? 0 : 1;
    }
    if (args.size() >= 4 && args[1] == QLatin1String("print")) return print(args[2], args[3]);
    if (args.size() >= 3 && args[1] == QLatin1String("preview")) return preview(args[2]);
    std::fprintf(stderr, "usage: bench_print build DIR ROWS | print DIR PDF | preview DIR\n");
    return 2;
}
