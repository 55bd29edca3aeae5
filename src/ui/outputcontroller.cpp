// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/outputcontroller.h"

#include "data/navigation.h"
#include "output/exporter.h"
#include "output/freeprint.h"
#include "output/reportcards.h"
#include "output/slips.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"
#include "ui/pageevents.h"
#include "ui/printchoices.h"
#include "ui/printwindow.h"
#include "ui/scoregrid.h"
#include "ui/windowplace.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QTabWidget>
#include <QUrl>

namespace marqivo::ui {

// The frame becomes the controller's Qt parent, so the controller is destroyed along with the
// frame. The reference to the window is kept for that whole lifetime.
OutputController::OutputController(GradeWindow &window, Parts parts)
    : QObject(window.frame()), m_window(window), m_parts(std::move(parts))
{
    // By default the system print dialog opens over the frame; refusing it means nothing is
    // printed. printPicture reaches the printer only through m_choosePrinter, so setPrinterChooser
    // can replace the dialog.
    m_choosePrinter = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, m_window.frame());
        return dialog.exec() == QDialog::Accepted;
    };
}

// The QPointer turns null once the PrintWindow object has been destroyed, so callers never receive
// a dangling pointer.
PrintWindow *OutputController::printWindow() const
{
    return m_printWindow.data();
}

void OutputController::exportTable()
{
    const int page = m_window.currentPage();
    ScoreGrid *grid = m_window.grid(page);
    // The chart pages have no table: nothing is exported and nothing is said.
    if (!grid) return;
    // The same title that a print would carry becomes the proposed file name, placed in the
    // program directory with ".xlsx" appended.
    const QString name = fileNameFor(reportTitle(m_parts.exam(page), m_parts.caption(page)));
    const QString proposed = m_window.session().programDirectory + name + QStringLiteral(".xlsx");
    ExportOptions options;
    // An empty path means the save dialog was cancelled, and the export ends without a word.
    options.path = askSaveFile(m_window.frame(), QStringLiteral("导出EXCEL"), proposed, exporttexts::filter);
    if (options.path.isEmpty()) return;
    // The exporter receives this question to ask before an existing file is replaced. It names
    // only the file, not its folder.
    options.confirmReplace = [this](const QString &path) {
        return askYesNo(m_window.frame(),
                        QStringLiteral("文件%1已经存在,是否替换?").arg(QFileInfo(path).fileName()));
    };
    // The wait cursor is restored before any notice or question appears, so none of them shows a
    // busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ExportResult result = exportPage(grid->gridModel()->rows(), options);
    QApplication::restoreOverrideCursor();
    // A cancelled export says nothing. Any other outcome shows the exporter's notice, whether it
    // succeeded or failed. Opening the file is offered only after a success.
    if (result.cancelled) return;
    showNotice(m_window.frame(), result.notice);
    if (!result.ok) return;
    if (askYesNo(m_window.frame(), exporttexts::openQuestion, exporttexts::doneTitle))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(result.path).absoluteFilePath()));
}

void OutputController::print()
{
    const int page = m_window.currentPage();
    switch (page) {
    // The two chart pages have no grid and are printed as screen pictures.
    case GradeWindow::BarChartPage:
        printPicture(m_parts.barChart);
        return;
    case GradeWindow::RankLinePage:
        printPicture(m_parts.rankLine);
        return;
    // If the band grid is hidden, its rows still go to the print window like any other grid page.
    case GradeWindow::BandPage: {
        // With the score-band grid showing beside its pies, the page is printed as it looks.
        ScoreGrid *grid = m_window.grid(page);
        if (grid && grid->isVisible())
            printPicture(m_parts.pages);
        else
            openPrintWindow(page);
        return;
    }
    // Any other page is printed only if it has a grid; otherwise print does nothing.
    default:
        if (m_window.grid(page)) openPrintWindow(page);
        return;
    }
}

void OutputController::openPrintWindow(int page)
{
    ScoreGrid *grid = m_window.grid(page);
    if (!grid) return;
    // Pending non-input events such as repaints are handled before the print window is built. User
    // input stays queued, so a click cannot start another command in between.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Every opening replaces the previous print job.
    if (m_printWindow) m_printWindow->close();
    PrintJob job;
    // The grid's rows as it hands them out, read while the report is built and painted: a large
    // grade is never copied whole for printing.
    job.source = grid->gridModel()->rows();
    job.settingsPath = printSettingsPath(m_window.session().programDirectory);
    job.changes = &m_window.changes();
    job.caption = printtexts::caption;
    job.titleMarker = printtexts::titleMarker;
    job.derivedTitle = reportTitle(m_parts.exam(page), m_parts.caption(page));
    // The frame owns the new window. m_printWindow follows it until it is destroyed.
    m_printWindow = new PrintWindow(std::move(job), m_window.frame());
    // The window reads the rows the grid holds now; once the grid is loaded anew (another exam or
    // node) they are gone, and the window and its preview close rather than print other rows.
    connect(grid->gridModel(), &QAbstractItemModel::modelAboutToBeReset, m_printWindow.data(),
            &QWidget::close);
    // The print window is positioned over the main window before it is shown.
    placeOver(m_printWindow, m_window.frame());
    m_printWindow->show();
}

namespace {

const QString slipsBusy = QStringLiteral("正在生成成绩条,请稍候.......");
// %1 is filled with the number of slips written.
const QString slipsDone = QStringLiteral("成绩条已生成,共%1张.");
const QString pdfFilter = QStringLiteral("PDF文件 (*.pdf)");
const QString xlsxFilter = QStringLiteral("EXCEL文件 (*.xlsx)");
const QString doneTitle = QStringLiteral("操作提示");
const QString failedTitle = QStringLiteral("失败");

// A refusal is an information notice with its own title. It is used when output stops before
// anything has been written.
Notice refusal(const QString &text)
{
    return Notice::info(text, QStringLiteral("操作提示!"));
}

} // namespace

// The range (0, 0) shows a busy bar until work first reports a step. Each step sets the range to
// at least 1, so a total of 0 does not switch back to busy; step(3, 10) shows 3 of 10. The
// previous info text is saved and restored, and the cursor, bar and text are put back in that
// order.
template <typename Work> auto OutputController::withProgress(const QString &busy, Work &&work)
{
    QProgressBar *bar = m_window.progressBar();
    const QString info = m_window.info();
    m_window.setInfo(busy);
    bar->setRange(0, 0);
    bar->setValue(0);
    m_window.showProgress(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto step = [bar](int done, int total) {
        bar->setRange(0, std::max(1, total));
        bar->setValue(done);
        // Only non-input events are handled, so the bar repaints but nothing the user clicks runs
        // during the work.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    auto result = work(step);
    QApplication::restoreOverrideCursor();
    m_window.showProgress(false);
    m_window.setInfo(info);
    return result;
}

// For example, a user who types "期中一班" with the suffix ".pdf" gets "期中一班.pdf", and is asked about
// replacing it if it exists. The comparison ignores case, so "x.PDF" is kept as typed.
QString OutputController::askOutputFile(const QString &caption, const QString &title, const QString &suffix,
                                        const QString &filter)
{
    const QString proposed = m_window.session().programDirectory + fileNameFor(title) + suffix;
    QString path = askSaveFile(m_window.frame(), caption, proposed, filter);
    if (path.isEmpty()) return {};
    // The dialog asked about the name as typed; one that gets its suffix here is asked about again.
    if (!path.endsWith(suffix, Qt::CaseInsensitive)) {
        path += suffix;
        if (QFileInfo::exists(path) &&
            !askYesNo(m_window.frame(),
                      QStringLiteral("文件%1已经存在,是否替换?").arg(QFileInfo(path).fileName())))
            return {};
    }
    return path;
}

std::optional<GradeLists> OutputController::savedGrade()
{
    // Slips and report cards read the scores as saved: unsaved edits are settled first.
    if (!m_window.pageEvents().settleUnsavedEdits()) return std::nullopt;
    // A failed load becomes a refusal that carries the loader's error text.
    auto lists = loadGradeLists(m_window.store());
    if (!lists) {
        m_window.notify(refusal(lists.error()));
        return std::nullopt;
    }
    // A grade with no exam yet has nothing to put on slips or cards.
    if (lists->examList.isEmpty()) {
        m_window.notify(refusal(reportcardtexts::noScores));
        return std::nullopt;
    }
    return std::move(*lists);
}

void OutputController::printSlips()
{
    const std::optional<GradeLists> lists = savedGrade();
    if (!lists) return;
    // The dialog is held in a QPointer because it may be destroyed while exec runs. If that
    // happens, the method just returns.
    QPointer<SlipsDialog> dialog = new SlipsDialog(lists->examList, m_window.currentExam(), lists->classList,
                                                   m_window.currentSelection().className, m_window.frame());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return;
    // All choices are read before the dialog is deleted. It is deleted at once rather than left to
    // the frame, which would keep it alive until the frame itself goes.
    const SlipOptions options = dialog->options();
    const std::optional<int> perPage = dialog->perPage();
    const bool pdf = dialog->pdf();
    delete dialog;
    if (!accepted) return;

    // The slips are built before the file is asked for, so an error is reported without a save
    // dialog first.
    const auto set = buildSlips(m_window.store(), options);
    if (!set) {
        m_window.notify(refusal(set.error()));
        return;
    }
    // For example, exam "期中" with the whole grade chosen gives "期中" + sliptexts::wholeGrade +
    // "成绩条". With a class chosen, the class name takes the middle place.
    const QString title = options.exam +
                          (options.className.isEmpty() ? sliptexts::wholeGrade : options.className) +
                          QStringLiteral("成绩条");
    const QString path =
        askOutputFile(sliptexts::command, title, pdf ? QStringLiteral(".pdf") : QStringLiteral(".xlsx"),
                      pdf ? pdfFilter : xlsxFilter);
    if (path.isEmpty()) return;
    // Only the PDF writer may fill cut; it becomes an extra notice after the set's own notices.
    QString cut;
    const Status written = withProgress(slipsBusy, [&](auto step) {
        return pdf ? writeSlipsPdf(*set, path, perPage, &cut, step) : writeSlipsXlsx(*set, path);
    });
    Notices notices;
    for (const QString &line : set->notices)
        notices << Notice::info(line, doneTitle);
    if (!cut.isEmpty()) notices << Notice::info(cut, doneTitle);
    // The outcome comes last. A success is a timed notice lasting 2000 ms that gives the slip
    // count; a failure is a warning that carries the writer's error.
    notices << (written ? Notice::timed(slipsDone.arg(set->slips.size()), doneTitle, 2000)
                        : Notice::warning(written.error(), failedTitle));
    m_window.notify(notices);
}

void OutputController::reportCards()
{
    const Selection node = m_window.currentSelection();
    // On the grade node the request is refused before any unsaved edits are settled. On a class
    // node the student is empty, which means the whole class.
    if (node.level == NodeLevel::Grade) {
        m_window.notify(refusal(reportcardtexts::noClass));
        return;
    }
    const std::optional<GradeLists> lists = savedGrade();
    if (!lists) return;
    QPointer<ReportCardDialog> dialog =
        new ReportCardDialog(lists->examList, m_window.currentExam(), node.className,
                             node.level == NodeLevel::Student ? node.student : QString(), m_window.frame());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return;
    const ReportCardOptions options = dialog->options();
    delete dialog;
    if (!accepted) return;

    // Building the cards and writing the PDF are two separate progress runs, with the save dialog
    // in between. A build error stops everything before the dialog appears.
    const auto set = withProgress(
        reportcardtexts::busy, [&](auto step) { return buildReportCards(m_window.store(), options, step); });
    if (!set) {
        m_window.notify(refusal(set.error()));
        return;
    }
    // The file title names the class, or the class followed by the student.
    const QString who = options.student.isEmpty() ? options.className : options.className + options.student;
    const QString path = askOutputFile(reportcardtexts::command, set->exam + who + QStringLiteral("报告单"),
                                       QStringLiteral(".pdf"), pdfFilter);
    if (path.isEmpty()) return;
    const Status written =
        withProgress(reportcardtexts::busy, [&](auto step) { return writeReportCardsPdf(*set, path, step); });
    Notices notices;
    for (const QString &line : set->notices)
        notices << Notice::info(line, doneTitle);
    notices << (written ? Notice::timed(reportcardtexts::done.arg(set->cards.size()), doneTitle, 2000)
                        : Notice::warning(written.error(), failedTitle));
    m_window.notify(notices);
}

void OutputController::printPicture(QWidget *widget)
{
    if (!widget) return;
    // The widget is captured before the printer dialog opens, so the print shows the page exactly
    // as it was on screen.
    const QPixmap picture = widget->grab();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(GradeWindow::pageTitle(m_window.currentPage()));
    // If no chooser is set, or the chooser refuses, nothing is printed.
    if (!m_choosePrinter || !m_choosePrinter(printer)) return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        showNotice(m_window.frame(),
                   Notice::warning(QStringLiteral("无法开始打印,请检查打印机."), QStringLiteral("失败")));
        return;
    }
    // The picture's top-left corner at (1, 1); a screen picture is enlarged to the page width
    // (never beyond the page) so it is not printed at screen-pixel size.
    const QRect page = painter.viewport();
    QSizeF size = picture.size();
    if (!size.isEmpty()) {
        // For example, an 800×600 picture on a viewport 4800 wide and 6000 high is fitted into
        // 4798×5998 and becomes 4798×3598.5. An empty picture draws nothing before the painter
        // ends.
        size.scale(QSizeF(page.width() - 2, page.height() - 2), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF(1, 1), size), picture, QRectF(picture.rect()));
    }
    painter.end();
}

} // namespace marqivo::ui
