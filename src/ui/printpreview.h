// SPDX-License-Identifier: GPL-3.0-or-later
// The print preview of a report: one page at a time, painted at screen resolution only when it
// comes into view, with a few pages kept painted, so a report of thousands of pages takes no
// more memory than one of three. Pages are turned with the tool bar, the page box
// ("第 N 页 / 共 M 页"), PgUp/PgDn/Home/End and the mouse wheel; Ctrl+wheel and the tool bar
// zoom. "打印" prints all pages or a range through the same painting, with progress and 取消.
#pragma once

#include "output/reportrenderer.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QProgressDialog;
class QSpinBox;

namespace marqivo::ui {

// Progress of long work on pages from a window ("正在打印…", pages done of pages) with 取消: a
// modal dialog shown while the object lives. callback() tells the painting to stop once the
// teacher has cancelled; cancel stops after the page being painted.
class PageProgress
{
public:
    PageProgress(QWidget *parent, const QString &title, const QString &doing);
    ~PageProgress();
    PageProgress(const PageProgress &) = delete;
    PageProgress &operator=(const PageProgress &) = delete;

    PaintProgress callback();
    bool cancelled() const;

private:
    QString m_doing;
    std::unique_ptr<QProgressDialog> m_dialog;
};

class PreviewPageView;

class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    // The table must outlive the preview. docName names the print job.
    ReportPreview(const ReportTable &table, const QString &docName, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const;
    // The page shown, from 1.
    int currentPage() const;
    void setCurrentPage(int page);

    // Screen pixels per device-independent pixel of paper at its real size: 1 = 100 %.
    double zoom() const;
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();
    void zoomIn();
    void zoomOut();

    // Pages painted since the preview opened, and pages held painted now.
    int pagesPainted() const;
    int pagesHeld() const;

    // Asks for the printer, its page range and copies (the system print dialog unless set);
    // false when the teacher declines.
    using PrinterChooser = std::function<bool(QPrinter &printer, int pages, int current)>;
    void setPrinterChooser(PrinterChooser chooser) { m_chooser = std::move(chooser); }
    // "打印": the printer choice, then the chosen pages with progress and 取消.
    void print();

signals:
    // The teacher closed the preview (not sent when it goes with its parent).
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolBar();
    void showState();

    const ReportTable &m_table;
    QString m_docName;
    PreviewPageView *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QAction *m_first = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_last = nullptr;
    QAction *m_fitWidth = nullptr;
    QAction *m_fitPage = nullptr;
    PrinterChooser m_chooser;
    bool m_toldUnreadable = false;
};

} // namespace marqivo::ui
