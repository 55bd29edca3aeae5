// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/outputcontroller.h"

#include "output/exporter.h"
#include "output/freeprint.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/printwindow.h"
#include "ui/windowplace.h"
#include "ui/scoregrid.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QUrl>

namespace marqivo::ui {

OutputController::OutputController(MainWindow &window) : QObject(&window), m_window(window)
{
    m_choosePrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, &m_window);
        return dialog.exec() == QDialog::Accepted;
    };
}

PrintWindow *OutputController::printWindow() const { return m_printWindow.data(); }

void OutputController::exportTable()
{
    const int page = m_window.currentPage();
    ScoreGrid *grid = m_window.grid(page);
    // The chart pages have no table: nothing is exported and nothing is said.
    if (!grid)
        return;
    const QString name = fileNameFor(reportTitle(m_window.outputExam(page), m_window.outputCaption(page)));
    const QString proposed = m_window.session().programDirectory + name + QStringLiteral(".xlsx");
    ExportOptions options;
    options.path = askSaveFile(&m_window, QStringLiteral("导出EXCEL"), proposed, exporttexts::filter);
    if (options.path.isEmpty()) return;
    options.confirmReplace = [this](const QString &path) {
        return askYesNo(&m_window,
                        QStringLiteral("文件%1已经存在,是否替换?").arg(QFileInfo(path).fileName()));
    };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportResult result = exportPage(grid->table(), options);
    QApplication::restoreOverrideCursor();
    if (result.cancelled) return;
    showNotice(&m_window, result.notice);
    if (!result.ok)
        return;
    if (askYesNo(&m_window, exporttexts::openQuestion, exporttexts::doneTitle))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(result.path).absoluteFilePath()));
}

void OutputController::print()
{
    const int page = m_window.currentPage();
    switch (page) {
    case MainWindow::BarChartPage:
        printPicture(m_window.barChartArea());
        return;
    case MainWindow::RankLinePage:
        printPicture(m_window.rankLineArea());
        return;
    case MainWindow::BandPage: {
        // With the score-band grid showing beside its pies, the page is printed as it looks.
        ScoreGrid *grid = m_window.grid(page);
        if (grid && grid->isVisible())
            printPicture(m_window.pages());
        else
            openPrintWindow(page);
        return;
    }
    default:
        if (m_window.grid(page))
            openPrintWindow(page);
        return;
    }
}

void OutputController::openPrintWindow(int page)
{
    ScoreGrid *grid = m_window.grid(page);
    if (!grid)
        return;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Every opening replaces the previous print job.
    if (m_printWindow)
        m_printWindow->close();
    PrintJob job;
    job.source = grid->table();
    job.settingsPath = printSettingsPath(m_window.session().programDirectory);
    job.caption = printtexts::caption;
    job.titleMarker = printtexts::titleMarker;
    job.derivedTitle = reportTitle(m_window.outputExam(page), m_window.outputCaption(page));
    m_printWindow = new PrintWindow(std::move(job), &m_window);
    placeOver(m_printWindow, &m_window);
    m_printWindow->show();
}

void OutputController::printPicture(QWidget *widget)
{
    if (!widget)
        return;
    const QPixmap picture = widget->grab();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(MainWindow::pageTitle(m_window.currentPage()));
    if (!m_choosePrinter || !m_choosePrinter(printer))
        return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        showNotice(&m_window, Notice::warning(QStringLiteral("无法开始打印,请检查打印机."), QStringLiteral("失败")));
        return;
    }
    // The picture's top-left corner at (1, 1); a screen picture is enlarged to the page width
    // (never beyond the page) so it is not printed at screen-pixel size.
    const QRect page = painter.viewport();
    QSizeF size = picture.size();
    if (!size.isEmpty()) {
        size.scale(QSizeF(page.width() - 2, page.height() - 2), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF(1, 1), size), picture, QRectF(picture.rect()));
    }
    painter.end();
}

} // namespace marqivo::ui
