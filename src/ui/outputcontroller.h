// SPDX-License-Identifier: GPL-3.0-or-later
// Export and print of the main window's current page: "导出EXCEL" writes the page's grid to a
// workbook (or CSV file); "打印预览" opens the PrintWindow for a grid page or prints a chart page
// as a picture.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QPrinter;
class QWidget;

namespace marqivo::ui {

class MainWindow;
class PrintWindow;

class OutputController : public QObject
{
    Q_OBJECT
public:
    explicit OutputController(MainWindow &window);

    void exportTable();
    void print();

    // The PrintWindow of the last print command, while it is open.
    PrintWindow *printWindow() const;
    // Prints a widget as one picture (the chart pages).
    void printPicture(QWidget *widget);

    // Chooses the printer of a direct print; the default shows the print dialog. Tests replace it.
    void setPrinterChooser(std::function<bool(QPrinter &)> chooser) { m_choosePrinter = std::move(chooser); }

private:
    void openPrintWindow(int page);

    MainWindow &m_window;
    QPointer<PrintWindow> m_printWindow;
    std::function<bool(QPrinter &)> m_choosePrinter;
};

} // namespace marqivo::ui
