// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/printpreview.h"

#include "ui/noticelayer.h"
#include "ui/windowplace.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <deque>

namespace marqivo::ui {

// ---- progress ---------------------------------------------------------------------------------

PageProgress::PageProgress(QWidget *parent, const QString &title, const QString &doing)
    : m_doing(doing), m_dialog(std::make_unique<QProgressDialog>(parent))
{
    // The dialog owns itself through the unique_ptr, so it lives exactly as long as this
    // PageProgress. Range (0, 0) shows it as busy until the first callback.
    m_dialog->setObjectName(QStringLiteral("进度框"));
    m_dialog->setWindowTitle(title);
    m_dialog->setLabelText(doing);
    m_dialog->setCancelButtonText(QStringLiteral("取消"));
    // Application modality blocks the other windows while pages are painted.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    // Without auto-close and auto-reset, reaching the maximum neither hides nor resets the dialog.
    // wasCanceled stays readable until the PageProgress is destroyed.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // A minimum duration of 0 shows the dialog at once. The processEvents below paints it before
    // the work starts.
    m_dialog->setMinimumDuration(0);
    m_dialog->setRange(0, 0);
    m_dialog->setMinimumWidth(320);
    m_dialog->show();
    QApplication::processEvents();
}

// The destructor is defined here, where QProgressDialog is a complete type, as the unique_ptr
// member's deleter requires. Destroying the PageProgress closes the dialog.
PageProgress::~PageProgress() = default;

PaintProgress PageProgress::callback()
{
    // The callback captures this, so it must not be called after the PageProgress is gone. For
    // example, done 3 and total 10 gives "正在打印…\n已完成 3 / 10 页". A false return after 取消 tells the
    // painting to stop.
    return [this](int done, int total) {
        if (m_dialog->maximum() != total) m_dialog->setMaximum(total);
        m_dialog->setLabelText(QStringLiteral("%1\n已完成 %2 / %3 页").arg(m_doing).arg(done).arg(total));
        m_dialog->setValue(done); // a modal dialog handles the events here: 取消 among them
        QApplication::processEvents();
        return !m_dialog->wasCanceled();
    };
}

bool PageProgress::cancelled() const
{
    return m_dialog->wasCanceled();
}

// ---- the page ---------------------------------------------------------------------------------

namespace {

const QString previewWindowTitle = QStringLiteral("打印预览");
// Zoom is kept between 10% and 400%. Each step multiplies or divides it by 1.25, so 100% goes to
// 125% and back.
constexpr double smallestZoom = 0.1;
constexpr double largestZoom = 4.0;
constexpr double zoomStep = 1.25;
constexpr int pageMargin = 12; // grey room around the page, in screen pixels
// Painted pages kept: the one shown and the last ones before it, within a pixel budget.
constexpr int heldPages = 3;
// The budget is counted in pixels. At the four bytes per pixel of Format_RGB32 it is about 64 MiB.
constexpr qint64 heldPixels = 16 * 1024 * 1024;

} // namespace

// The view paints one page at a time into images at the size shown and caches a few of them. It
// holds the table by reference, so the table must outlive the view. The pagination is computed
// once, when the view is built.
class PreviewPageView : public QAbstractScrollArea
{
public:
    enum class Fit { None, Width, Page };

    PreviewPageView(const ReportTable &table, QWidget *parent)
        : QAbstractScrollArea(parent), m_table(table), m_pages(table),
          m_paperMm(reportPageLayout(table).fullRect(QPageLayout::Millimeter).size())
    {
        setObjectName(QStringLiteral("预览页"));
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
    }

    std::function<void()> changed;    // page or zoom changed
    std::function<void()> unreadable; // a page shown lacks source rows that could not be read

    int pageCount() const { return m_pages.pageCount(); }
    int page() const { return m_page; }
    double zoom() const { return m_zoom; }
    Fit fit() const { return m_fit; }
    int painted() const { return m_painted; }
    int held() const { return int(m_held.size()); }

    void setPage(int page)
    {
        // For example, with 5 pages setPage(7) shows the last page, index 4. Asking for the page
        // already shown changes nothing and does not call changed.
        page = qBound(0, page, pageCount() - 1);
        if (page == m_page) return;
        m_page = page;
        verticalScrollBar()->setValue(verticalScrollBar()->minimum()); // a page is read from its head
        viewport()->update();
        if (changed) changed();
    }

    // A direct zoom passes Fit::None, which drops a width or page fit, so a later resize keeps the
    // zoom. changed is called even when the zoom stays the same, so the fit buttons are updated.
    void setZoom(double zoom, Fit fit = Fit::None)
    {
        m_fit = fit;
        zoom = qBound(smallestZoom, zoom, largestZoom);
        if (!qFuzzyCompare(zoom, m_zoom)) {
            // Keep the middle of what is seen in the middle.
            const double x = (horizontalScrollBar()->value() + viewport()->width() / 2.0) / m_zoom;
            const double y = (verticalScrollBar()->value() + viewport()->height() / 2.0) / m_zoom;
            m_zoom = zoom;
            updateScrollBars();
            horizontalScrollBar()->setValue(qRound(x * m_zoom - viewport()->width() / 2.0));
            verticalScrollBar()->setValue(qRound(y * m_zoom - viewport()->height() / 2.0));
            viewport()->update();
        }
        if (changed) changed();
    }

    void applyFit(Fit fit)
    {
        // The room without scroll bars; a page fitted to the width that is taller than the room
        // still needs the vertical bar beside it.
        const QSize room = maximumViewportSize() - QSize(2 * pageMargin, 2 * pageMargin);
        const QSizeF paper = paperPixels(1.0);
        if (room.width() <= 0 || room.height() <= 0 || paper.isEmpty()) return;
        double z = room.width() / paper.width();
        if (fit == Fit::Page) {
            z = qMin(z, room.height() / paper.height());
        } else if (paper.height() * z > room.height()) {
            // Making room for the vertical bar keeps its appearance from pushing the page wider
            // than the room, which would bring up a horizontal bar as well.
            z = (room.width() - verticalScrollBar()->sizeHint().width()) / paper.width();
        }
        setZoom(z, fit);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        const QSize size = pageSize();
        const QRect rect(pageOrigin(), size);
        // A translucent copy of the rectangle, offset 3 pixels, draws the shadow first. The page
        // image is then drawn over it, followed by a grey border inside the page's edge.
        p.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60));
        p.drawImage(rect, pageImage(m_page));
        p.setPen(QColor(96, 96, 96));
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // Only a width or page fit follows the window size. A zoom chosen by hand stays as it is.
        if (m_fit != Fit::None) applyFit(m_fit);
        updateScrollBars();
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const int dy = event->angleDelta().y();
        if (event->modifiers() & Qt::ControlModifier) {
            // Wheel deltas are summed, and every 120 units (one notch) is one zoom step. Two
            // touchpad events of 60 each therefore make one step.
            m_wheel += dy;
            while (qAbs(m_wheel) >= 120) {
                setZoom(m_wheel > 0 ? m_zoom * zoomStep : m_zoom / zoomStep);
                m_wheel -= m_wheel > 0 ? 120 : -120;
            }
            event->accept();
            return;
        }
        // Past the foot of a page the wheel turns to the next one, past its head to the one before.
        QScrollBar *bar = verticalScrollBar();
        // The wheel turns the page only when the bar is already at the end in the wheel's
        // direction. Any ordinary scroll resets the sum, so a page turn needs a full notch made at
        // the edge.
        const bool down = dy < 0 && bar->value() >= bar->maximum();
        const bool up = dy > 0 && bar->value() <= bar->minimum();
        if (!down && !up) {
            m_wheel = 0;
            QAbstractScrollArea::wheelEvent(event);
            return;
        }
        m_wheel += dy;
        event->accept();
        if (qAbs(m_wheel) < 120) return;
        m_wheel = 0;
        if (down && m_page + 1 < pageCount()) {
            setPage(m_page + 1);
            bar->setValue(bar->minimum());
        } else if (up && m_page > 0) {
            setPage(m_page - 1);
            // The page before is shown from its foot, so reading upward continues without a jump.
            // setPage had first placed the bar at the head.
            bar->setValue(bar->maximum());
        }
    }

private:
    // The paper's size on the screen at a zoom, in device-independent pixels.
    QSizeF paperPixels(double zoom) const
    {
        // For example, at 96 dpi and zoom 1, an A4 width of 210 mm is 210 × 96 / 25.4 ≈ 794
        // pixels.
        const double perMm = logicalDpiX() / 25.4 * zoom;
        return QSizeF(m_paperMm.width() * perMm, m_paperMm.height() * perMm);
    }

    // The size is at least 1×1, so even a tiny paper size at 10% gives a rectangle to paint.
    QSize pageSize() const { return paperPixels(m_zoom).toSize().expandedTo(QSize(1, 1)); }

    QPoint pageOrigin() const
    {
        const QSize size = pageSize();
        const QSize room = viewport()->size();
        // For example, a page 800 wide in a room 1000 wide with 12-pixel margins is centred at x =
        // 100. A page wider than the room starts at the margin and moves with the horizontal bar.
        const int x = size.width() + 2 * pageMargin <= room.width()
                          ? (room.width() - size.width()) / 2
                          : pageMargin - horizontalScrollBar()->value();
        const int y = size.height() + 2 * pageMargin <= room.height()
                          ? (room.height() - size.height()) / 2
                          : pageMargin - verticalScrollBar()->value();
        return {x, y};
    }

    void updateScrollBars()
    {
        // The scroll ranges cover the page plus a margin on each side, minus what the viewport
        // shows. Arrow steps move one twentieth of the viewport.
        const QSize size = pageSize() + QSize(2 * pageMargin, 2 * pageMargin);
        const QSize room = viewport()->size();
        horizontalScrollBar()->setRange(0, qMax(0, size.width() - room.width()));
        horizontalScrollBar()->setPageStep(room.width());
        horizontalScrollBar()->setSingleStep(qMax(1, room.width() / 20));
        verticalScrollBar()->setRange(0, qMax(0, size.height() - room.height()));
        verticalScrollBar()->setPageStep(room.height());
        verticalScrollBar()->setSingleStep(qMax(1, room.height() / 20));
    }

    // The page painted at the size shown, from the pages held or painted now.
    QImage pageImage(int page)
    {
        const double ratio = devicePixelRatioF();
        // The image has physical pixels, the logical size times the device pixel ratio, so text
        // stays sharp on high-density screens.
        const QSize pixels = (QSizeF(pageSize()) * ratio).toSize();
        for (auto it = m_held.begin(); it != m_held.end(); ++it)
            if (it->page == page && it->image.size() == pixels) {
                // A cache hit moves to the front, keeping the deque ordered from most recently
                // shown to least.
                Held found = std::move(*it);
                m_held.erase(it);
                m_held.push_front(std::move(found));
                return m_held.front().image;
            }
        // Pages held at another size are of no more use.
        std::erase_if(m_held, [&](const Held &h) { return h.image.size() != pixels; });

        // Format_RGB32 has no alpha channel, so the image is filled white before the report is
        // painted on it.
        QImage image(pixels, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // The painter draws in logical coordinates, pixels divided by the ratio, so the report
            // lays out the same at any ratio.
            paintReportPage(painter, m_table, m_pages, page, QRectF(QPointF(0, 0), QSizeF(pixels) / ratio));
        }
        // The count of pages painted is what pagesPainted reports. It grows only on cache misses.
        ++m_painted;
        // The source error is checked after each paint, because reading rows while painting is
        // what can fail.
        if (!m_table.sourceError().isEmpty() && unreadable) unreadable();
        m_held.push_front({page, image});
        qint64 kept = 0;
        int count = 0;
        // The front page is always kept. Trimming starts at the first entry that is the fourth, or
        // that pushes the sum past the budget. For example, 1000×1400 pages keep three. Pages of
        // 2500×3500, each 8.75 million pixels, keep only the page just painted, since the second
        // brings the sum past 16,777,216.
        for (auto it = m_held.begin(); it != m_held.end(); ++it, ++count) {
            kept += qint64(it->image.width()) * it->image.height();
            if (count > 0 && (count >= heldPages || kept > heldPixels)) {
                m_held.erase(it, m_held.end());
                break;
            }
        }
        return image;
    }

    struct Held
    {
        int page;
        QImage image;
    };

    const ReportTable &m_table;
    const ReportPagination m_pages;
    const QSizeF m_paperMm;
    int m_page = 0;
    double m_zoom = 1.0;
    // Fit::Page starts the view in page fit, so the first resize fits the sheet even though m_zoom
    // begins at 1.0.
    Fit m_fit = Fit::Page;
    // The wheel sum is kept between events for both Ctrl-zoom and page turning.
    int m_wheel = 0;
    int m_painted = 0;
    std::deque<Held> m_held;
};

// ---- the window -------------------------------------------------------------------------------

ReportPreview::ReportPreview(const ReportTable &table, const QString &docName, QWidget *parent)
    : QWidget(parent, Qt::Window), m_table(table), m_docName(docName)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(previewWindowTitle);
    m_view = new PreviewPageView(table, this);
    // By default the print dialog offers pages 1 to the page count, a page range and the current
    // page. The current page passed as the third argument is not used here.
    m_chooser = [this](QPrinter &printer, int pages, int) {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("打印"));
        dialog.setMinMax(1, pages);
        dialog.setFromTo(1, pages);
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage |
                          QAbstractPrintDialog::PrintShowPageSize);
        return dialog.exec() == QDialog::Accepted;
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The toolbar adds itself through layout(), so the layout must exist first. It is added before
    // the view, so it sits above the page.
    buildToolBar();
    layout->addWidget(m_view, 1);
    // changed is connected only after the toolbar is built, because showState reads the toolbar's
    // widgets.
    m_view->changed = [this] { showState(); };
    // Rows that cannot be read show as empty rows: the teacher is told why, once, and the report
    // will not print.
    m_view->unreadable = [this] {
        if (m_toldUnreadable) return;
        m_toldUnreadable = true;
        // The warning is deferred with a zero timer, so the modal box does not open while a page
        // is being painted. m_toldUnreadable makes sure it is shown only once per preview.
        QTimer::singleShot(0, this, [this] {
            showNotice(this, Notice::warning(QStringLiteral("无法打印:%1").arg(m_table.sourceError()),
                                             QStringLiteral("失败")));
        });
    };
    showState();
    m_view->setFocus();
    closeOnEscape(this);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::buildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("预览工具栏"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout()->addWidget(bar);
    // SP_CustomBase marks an action without a standard icon. The text doubles as the object name.
    // A shortcut, when one is given, is added to the tooltip in the platform's notation.
    const auto action = [&](const QString &text, QStyle::StandardPixmap icon, const QKeySequence &key,
                            auto slot) {
        QAction *a =
            bar->addAction(icon == QStyle::SP_CustomBase ? QIcon() : style()->standardIcon(icon), text);
        a->setObjectName(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };

    QAction *print =
        action(QStringLiteral("打印"), QStyle::SP_CustomBase, QKeySequence::Print, [this] { this->print(); });
    print->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    bar->addSeparator();
    m_first = action(QStringLiteral("首页"), QStyle::SP_MediaSkipBackward, QKeySequence(Qt::Key_Home),
                     [this] { setCurrentPage(1); });
    m_previous = action(QStringLiteral("上一页"), QStyle::SP_MediaSeekBackward, QKeySequence(Qt::Key_PageUp),
                        [this] { setCurrentPage(currentPage() - 1); });
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("页码框"));
    m_pageBox->setRange(1, pageCount());
    m_pageBox->setPrefix(QStringLiteral("第 "));
    m_pageBox->setSuffix(QStringLiteral(" 页 / 共 %1 页").arg(pageCount()));
    m_pageBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // With keyboard tracking off, valueChanged fires only on Enter or loss of focus. Typing 12
    // therefore does not first jump to page 1.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAlignment(Qt::AlignCenter);
    m_pageBox->setToolTip(QStringLiteral("输入页码后按回车"));
    bar->addWidget(m_pageBox);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { setCurrentPage(page); });
    m_next = action(QStringLiteral("下一页"), QStyle::SP_MediaSeekForward, QKeySequence(Qt::Key_PageDown),
                    [this] { setCurrentPage(currentPage() + 1); });
    m_last = action(QStringLiteral("末页"), QStyle::SP_MediaSkipForward, QKeySequence(Qt::Key_End),
                    [this] { setCurrentPage(pageCount()); });
    bar->addSeparator();
    m_fitWidth = action(QStringLiteral("适合宽度"), QStyle::SP_CustomBase, {}, [this] { fitWidth(); });
    m_fitPage = action(QStringLiteral("适合页面"), QStyle::SP_CustomBase, {}, [this] { fitPage(); });
    m_fitWidth->setCheckable(true);
    m_fitPage->setCheckable(true);
    action(QStringLiteral("放大"), QStyle::SP_CustomBase, QKeySequence::ZoomIn, [this] { zoomIn(); });
    action(QStringLiteral("缩小"), QStyle::SP_CustomBase, QKeySequence::ZoomOut, [this] { zoomOut(); });
    m_zoomLabel = new QLabel(bar);
    m_zoomLabel->setObjectName(QStringLiteral("缩放比例"));
    // The label reserves the width of " 400% ", the largest zoom, so the toolbar does not shift as
    // the zoom changes.
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral(" 400% ")));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();
    const QPageLayout layout = reportPageLayout(m_table);
    // The label names the paper size and whether it is landscape (横向) or portrait (纵向).
    auto *paper = new QLabel(
        QStringLiteral(" %1 %2 ").arg(layout.pageSize().name(), layout.orientation() == QPageLayout::Landscape
                                                                    ? QStringLiteral("横向")
                                                                    : QStringLiteral("纵向")),
        bar);
    paper->setObjectName(QStringLiteral("纸张"));
    bar->addWidget(paper);
    bar->addSeparator();
    action(QStringLiteral("关闭"), QStyle::SP_DialogCloseButton, {}, [this] { close(); });
}

void ReportPreview::showState()
{
    const int page = currentPage();
    {
        // Blocking the box's signals keeps this setValue from feeding back into setCurrentPage.
        const QSignalBlocker quiet(m_pageBox);
        m_pageBox->setValue(page);
    }
    m_first->setEnabled(page > 1);
    m_previous->setEnabled(page > 1);
    m_next->setEnabled(page < pageCount());
    m_last->setEnabled(page < pageCount());
    m_fitWidth->setChecked(m_view->fit() == PreviewPageView::Fit::Width);
    m_fitPage->setChecked(m_view->fit() == PreviewPageView::Fit::Page);
    // For example, a zoom of 1.25 shows "125%".
    m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(m_view->zoom() * 100)));
}

void ReportPreview::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // closed is emitted only when the close was accepted, so an ignored close announces nothing.
    if (event->isAccepted()) emit closed();
}

int ReportPreview::pageCount() const
{
    return m_view->pageCount();
}
int ReportPreview::currentPage() const
{
    // The view counts pages from 0, while the window and its page box count from 1.
    return m_view->page() + 1;
}
void ReportPreview::setCurrentPage(int page)
{
    m_view->setPage(page - 1);
}
double ReportPreview::zoom() const
{
    return m_view->zoom();
}
void ReportPreview::setZoom(double zoom)
{
    m_view->setZoom(zoom);
}
void ReportPreview::fitWidth()
{
    m_view->applyFit(PreviewPageView::Fit::Width);
}
void ReportPreview::fitPage()
{
    m_view->applyFit(PreviewPageView::Fit::Page);
}
void ReportPreview::zoomIn()
{
    m_view->setZoom(m_view->zoom() * zoomStep);
}
void ReportPreview::zoomOut()
{
    m_view->setZoom(m_view->zoom() / zoomStep);
}
int ReportPreview::pagesPainted() const
{
    return m_view->painted();
}
int ReportPreview::pagesHeld() const
{
    return m_view->held();
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // A full-page printer with the report's own page layout paints to the same sheet geometry as
    // the preview.
    printer.setFullPage(true);
    printer.setPageLayout(reportPageLayout(m_table));
    printer.setDocName(m_docName);
    printer.setFromTo(1, pageCount());
    if (!m_chooser || !m_chooser(printer, pageCount(), currentPage())) return;
    QPageRanges range;
    // The current page becomes a one-page range and a chosen range is taken from the printer. For
    // all pages, the range stays empty.
    if (printer.printRange() == QPrinter::CurrentPage)
        range.addPage(currentPage());
    else if (printer.printRange() == QPrinter::PageRange)
        range = printer.pageRanges();
    Status printed;
    {
        // The progress dialog lives only in this block. It is closed before any notice about the
        // outcome appears.
        PageProgress progress(this, QStringLiteral("打印"), QStringLiteral("正在打印…"));
        // A source row that cannot be read, or 取消, ends the job unprinted.
        printed = paintReport(
            m_table, printer, [&printer] { printer.abort(); }, progress.callback(), range);
    }
    if (printed) return;
    // 取消 gets a short timed notice. Any other failure, an unreadable source row among them, gets a
    // warning with the error.
    if (printed.failed(FailureKind::Cancelled))
        timedNotice(this, QStringLiteral("已取消打印."), QStringLiteral("操作提示"));
    else
        showNotice(this, Notice::warning(QStringLiteral("无法打印:%1").arg(printed.error()),
                                         QStringLiteral("失败")));
}

} // namespace marqivo::ui
