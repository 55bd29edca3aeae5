// SPDX-License-Identifier: GPL-3.0-or-later
// The import command of the main window (menu "&R.导入成绩", the toolbar button and files dropped
// on the window): reads the workbook on a worker thread while the window repaints, asks for the
// sheet and the full marks, computes totals and ranks, warns about differences from the grade,
// stores on the window's connection in one transaction and reloads the grid. Only one import
// runs at a time.
#pragma once

#include <QObject>
#include <QStringList>

namespace marqivo::ui {

class MainWindow;

class ImportController : public QObject
{
    Q_OBJECT
public:
    explicit ImportController(MainWindow &window);

    void importFromDialog();
    // The drop handler: the first path, if its extension is ".xls", ".xlsx" or ".csv".
    void importFiles(const QStringList &paths);
    // The whole import of one file (after the file choice).
    void importFile(const QString &path);
    bool isRunning() const { return m_running; }

signals:
    void finished(bool stored);

private:
    template <typename Work>
    void runInWorker(Work work);
    void restoreWindow();

    MainWindow &m_window;
    bool m_running = false;
};

} // namespace marqivo::ui
