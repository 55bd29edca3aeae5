// SPDX-License-Identifier: GPL-3.0-or-later
// Export and print of the main window's current page: "导出EXCEL" writes the page's grid to a
// workbook (or CSV file); "打印预览" opens the PrintWindow for a grid page or prints a chart page
// as a picture. "打印成绩条" writes an exam's slips and "打印报告单" the report cards of the tree's
// class or student, each after a small dialog of choices.
#pragma once

#include "data/navigation.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace marqivo::ui {

class GradeWindow;
class PrintWindow;

class OutputController : public QObject
{
    Q_OBJECT
public:
    // What the window shows besides its grids, to print as pictures, and what names a page's
    // table in an export's file name and a print's title.
    struct Parts
    {
        QWidget *barChart = nullptr;
        QWidget *rankLine = nullptr;
        QWidget *pages = nullptr; // the page tabs: the score bands print with their pies
        std::function<QString(int page)> exam;
        std::function<QString(int page)> caption;
    };

    OutputController(GradeWindow &window, Parts parts);

    void exportTable();
    void print();
    // "打印成绩条": the dialog (exam, class, columns, slips per page, file kind), the file name,
    // then the slips written with progress and the outcome said.
    void printSlips();
    // "打印报告单" on the tree's class or student node.
    void reportCards();

    // The PrintWindow of the last print command, while it is open.
    PrintWindow *printWindow() const;
    // Prints a widget as one picture (the chart pages).
    void printPicture(QWidget *widget);

    // Chooses the printer of a direct print; the default shows the print dialog. Tests replace it.
    void setPrinterChooser(std::function<bool(QPrinter &)> chooser) { m_choosePrinter = std::move(chooser); }

private:
    void openPrintWindow(int page);
    // The grade's lists as saved (unsaved edits settled first), with at least one exam; none after
    // saying why not.
    std::optional<GradeLists> savedGrade();
    // The file to write, asked with the save dialog; empty when cancelled or not to be replaced.
    QString askOutputFile(const QString &caption, const QString &title, const QString &suffix,
                          const QString &filter);
    // Shows the progress bar and the busy text while `work` runs; `work` gets the step callback.
    template <typename Work> auto withProgress(const QString &busy, Work &&work);

    GradeWindow &m_window;
    Parts m_parts;
    QPointer<PrintWindow> m_printWindow;
    std::function<bool(QPrinter &)> m_choosePrinter;
};

} // namespace marqivo::ui
