// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/importcontroller.h"

#include "data/importstore.h"
#include "import/importtable.h"
#include "ui/browsecontroller.h"
#include "ui/fullmarkwindow.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/scoregrid.h"
#include "ui/sheetpicker.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace marqivo::ui {

namespace {

// Clears the running flag however the import ends.
struct RunningGuard
{
    bool &flag;
    explicit RunningGuard(bool &f) : flag(f) { flag = true; }
    ~RunningGuard() { flag = false; }
};

std::atomic<int> workProgress{0}; // per mille of the reading, for the progress bar

} // namespace

ImportController::ImportController(MainWindow &window) : QObject(&window), m_window(window) {}

void ImportController::importFromDialog()
{
    if (m_running)
        return;
    if (m_window.refuseGuest())
        return;
    const QString path = askOpenFile(&m_window, QStringLiteral("导入成绩"), importtexts::fileFilter);
    if (path.isEmpty())
        return;
    importFile(path);
}

void ImportController::importFiles(const QStringList &paths)
{
    if (paths.isEmpty() || m_running)
        return;
    const QString path = paths.first();
    if (!isDroppableWorkbook(path)) {
        m_window.notify(Notice::info(importtexts::dropRefused, importtexts::dropRefusedTitle));
        return;
    }
    if (m_window.currentPage() != MainWindow::ScoresPage)
        m_window.selectPage(MainWindow::ScoresPage);
    importFile(path);
}

// Runs `work` on a worker thread; meanwhile the window repaints and the progress bar follows
// the work, but user input waits, so no other command can touch the data half-way.
template <typename Work>
void ImportController::runInWorker(Work work)
{
    workProgress = 0;
    QEventLoop loop;
    QThread *thread = QThread::create(std::move(work));
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer ticker;
    QProgressBar *bar = m_window.progressBar();
    connect(&ticker, &QTimer::timeout, this, [bar] { bar->setValue(workProgress.load()); });
    ticker.start(50);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
    ticker.stop();
    bar->setValue(workProgress.load());
}

void ImportController::restoreWindow()
{
    m_window.progressBar()->setValue(0);
    m_window.showProgress(false);
    m_window.scoreGrid()->show();
}

void ImportController::importFile(const QString &path)
{
    if (m_running)
        return;
    RunningGuard running(m_running);
    if (m_window.refuseGuest())
        return;
    const Session &session = m_window.session();

    QString error;
    std::unique_ptr<WorkbookReader> reader = openWorkbook(path, &error);
    if (!reader) {
        m_window.notify(Notice::info(error, importtexts::importTitle));
        return;
    }

    QString choice = QStringLiteral("1");
    if (reader->sheetCount() >= 2) {
        choice = SheetPicker::choose(reader->sheetCount(), &m_window);
        if (choice.isEmpty()) {
            m_window.notify(Notice::timed(importtexts::noSheet, importtexts::importTitle));
            return;
        }
    }

    m_window.scoreGrid()->hide();
    QProgressBar *bar = m_window.progressBar();
    bar->setRange(0, 1000);
    bar->setValue(0);
    m_window.showProgress(true);
    m_window.setInfo(importtexts::reading);

    ReadOutcome read;
    runInWorker([&read, &reader, &choice] {
        read = readImportTable(*reader, choice, [](qint64 done, qint64 total) {
            workProgress = total > 0 ? int(done * 1000 / total) : 0;
        });
    });
    reader.reset();
    if (!read.ok) {
        restoreWindow();
        m_window.setInfo(QString());
        m_window.notify(read.stop);
        return;
    }
    m_window.notify(read.notices);

    m_window.setInfo(importtexts::computing);
    FullMarkWindow fullMarks(session.programDirectory, session.databaseFileName, read.table.subjects, &m_window);
    fullMarks.exec();

    m_window.setInfo(importtexts::ranking);
    RankedImport ranked;
    const QList<int> mainSubjects = fullMarks.mainSubjects();
    runInWorker([&ranked, &read, &mainSubjects] {
        ranked = computeTotalsAndRanks(std::move(read.table), mainSubjects);
        workProgress = 1000;
    });

    const Notices warnings = consistencyWarnings(m_window.browse().lists().subjectList,
                                                 m_window.browse().lists().classList, ranked);
    m_window.notify(warnings);
    const bool subjectWarned = !warnings.isEmpty() && warnings.first().text == storetexts::subjectsDiffer;

    m_window.setInfo(storetexts::saving);
    bar->setRange(0, int(std::max<qsizetype>(1, ranked.rowCount)));
    bar->setValue(0);
    const StoreResult stored = storeImport(
        m_window.store(), ranked,
        [bar](qsizetype done, qsizetype) {
            bar->setValue(int(done));
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        !subjectWarned);
    m_window.notify(stored.warnings);
    if (!stored.ok) {
        restoreWindow();
        m_window.setInfo(QString());
        m_window.notify(Notice::info(stored.error, importtexts::importTitle));
        emit finished(false);
        return;
    }
    m_window.browse().fullLoad();
    restoreWindow();
    // The duplicates are named one by one in the status line; the last one stays until the end.
    if (!stored.duplicates.isEmpty())
        m_window.setInfo(stored.duplicates.last());
    m_window.setInfo(storetexts::done);
    m_window.notify(Notice::timed(storetexts::savedNotice.arg(stored.stored), storetexts::savedTitle));
    emit finished(true);
}

} // namespace marqivo::ui
