// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/importcontroller.h"

#include "data/importstore.h"
#include "import/importtable.h"
#include "ui/appicon.h"
#include "ui/fullmarkwindow.h"
#include "ui/gradewindow.h"
#include "ui/noticelayer.h"
#include "ui/pageevents.h"
#include "ui/scoregrid.h"
#include "ui/sheetpicker.h"

#include <QAbstractButton>
#include <QAction>
#include <QDeadlineTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QMutex>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWaitCondition>
#include <QWidgetAction>
#include <memory>

namespace marqivo::ui {

namespace {

// The worker reports progress per mille; a signal goes out only when the figure changes.
struct ProgressThrottle
{
    // Both fields start at -1, so the first report with a non-negative figure always counts as a
    // change and is emitted.
    int stage = -1;
    qint64 shown = -1;

    bool changed(int s, qint64 done, qint64 total)
    {
        // Integer division to a per-mille figure: with a total of 5000, done values 1 to 4 all
        // give 0 and are dropped, and 5 gives 1 and is emitted. A total of zero or less gives 0
        // instead of dividing by zero.
        const qint64 permille = total > 0 ? done * 1000 / total : 0;
        // A new stage is emitted even when its figure equals the last one, so the window can
        // switch its text and bar mode.
        if (s == stage && permille == shown) return false;
        stage = s;
        shown = permille;
        return true;
    }
};

} // namespace

// The controller is a child of the window's frame and is deleted with it. The cancel action is the
// controller's child.
ImportController::ImportController(GradeWindow &window)
    : QObject(window.frame()), m_window(window),
      m_cancelAction(new QAction(toolbarIcon(importuitexts::cancel), importuitexts::cancel, this))
{
    m_cancelAction->setObjectName(importuitexts::cancel);
    // The action stays hidden until lockWindow shows it while an import runs.
    m_cancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    m_cancelAction->setVisible(false);
    connect(m_cancelAction, &QAction::triggered, this, &ImportController::cancel);
    // `progressed` is emitted on the worker thread. The queued connection runs showProgress on the
    // controller's own thread, where the widgets may be touched.
    connect(this, &ImportController::progressed, this, &ImportController::showProgress, Qt::QueuedConnection);
    // Keeps m_clearing in step with the timed clearing, so that importFile can refuse to start
    // while it runs.
    connect(&m_window.pageEvents(), &PageEvents::clearingChanged, this, &ImportController::clearingChanged);
}

ImportController::~ImportController()
{
    // Waits for a running worker before the members its callbacks use through `this` are
    // destroyed.
    stopWorker();
}

void ImportController::importFromDialog()
{
    if (isRunning()) return;
    if (m_window.refuseGuest()) return;
    // An empty path means the file dialog was dismissed.
    const QString path = askOpenFile(m_window.frame(), QStringLiteral("导入成绩"), importtexts::fileFilter);
    if (path.isEmpty()) return;
    importFile(path);
}

void ImportController::importFiles(const QStringList &paths)
{
    // Only the first dropped path is imported; any others are ignored.
    if (paths.isEmpty() || isRunning()) return;
    const QString path = paths.first();
    if (!isDroppableWorkbook(path)) {
        m_window.notify(Notice::info(importtexts::dropRefused, importtexts::dropRefusedTitle));
        return;
    }
    // Brings the scores page forward, since the import hides and later shows that page's grid.
    if (m_window.currentPage() != GradeWindow::ScoresPage) m_window.selectPage(GradeWindow::ScoresPage);
    importFile(path);
}

void ImportController::importFile(const QString &path)
{
    // The checks are repeated here because callers can reach this method directly, not only
    // through the dialog or a drop.
    if (isRunning() || m_window.refuseGuest()) return;
    // Clearing deletes every score a few seconds from now, on the window's connection.
    if (m_clearing) {
        m_window.notify(Notice::timed(importuitexts::busyClearing, importtexts::importTitle));
        return;
    }
    // The end of the import reloads the grid: unsaved edits are settled first.
    if (!m_window.pageEvents().settleUnsavedEdits()) return;
    // The options are captured by value, so the worker never reads the session after this point.
    const Session &session = m_window.session();
    ImportOptions options;
    options.role = session.role;
    options.workbookPath = path;
    options.databasePath = session.databasePath;
    options.grade = session.grade;

    // Clears the cancel flag, outcome and recorded announcements left over from the previous
    // import before the worker can see them.
    m_cancel = false;
    m_outcome = {};
    m_heard = {};
    m_window.scoreGrid()->hide();
    QProgressBar *bar = m_window.progressBar();
    // The 0–1000 range matches the per-mille figures that showProgress receives.
    bar->setRange(0, 1000);
    bar->setValue(0);
    m_window.showProgress(true);
    m_window.setInfo(importtexts::reading);
    // The window is locked before the thread starts, so no command can run between the start and
    // the lock.
    lockWindow(true);

    // The callbacks are built here on the window's thread, but every one of them is called on the
    // worker.
    const ImportCallbacks callbacks = workerCallbacks();
    // The import announces to an object of the worker's own; what it heard is told to the
    // window's when the outcome is presented.
    m_thread = QThread::create([this, options, callbacks] {
        Changes changes;
        ChangeRecord heard(changes);
        ImportOptions announcing = options;
        announcing.changes = &changes;
        // m_outcome is written only here, and workerDone reads it only after the thread has
        // finished, so no lock guards it.
        m_outcome = runImport(announcing, callbacks);
        m_heard = heard;
    });
    // `finished` is emitted from the worker. Because the controller lives on the window's thread,
    // the automatic connection queues workerDone to that thread.
    connect(m_thread, &QThread::finished, this, &ImportController::workerDone);
    m_thread->start();
    // The matching `false` is emitted by present once the outcome has been shown.
    emit m_window.pageEvents().importRunningChanged(true);
    emit started();
}

// Called on the worker thread.
ImportCallbacks ImportController::workerCallbacks()
{
    ImportCallbacks c;
    c.chooseSheet = [this](const QStringList &names) {
        // If a cancel ends the wait, the worker gets an empty sheet name.
        return askWindow<QString>([this, names] { return askSheet(names); }).value_or(QString());
    };
    c.chooseFullMarks = [this](const FullMarkRequest &request) {
        // If a cancel ends the wait, the worker gets a default-constructed answer.
        return askWindow<FullMarkAnswer>([this, request] { return askFullMarks(request); })
            .value_or(FullMarkAnswer{});
    };
    // The warnings come before the store on purpose: the user reads them (and may cancel)
    // before anything is written.
    c.notice = [this](const Notice &notice) {
        // The worker blocks until notify has returned, so each notice is shown in order before the
        // worker moves on.
        askWindow<bool>([this, notice] {
            m_window.notify(notice);
            return true;
        });
    };
    c.askNames = [this](const NamesRequest &request) {
        // This cancelled answer is also what the worker gets when a cancel abandons the wait.
        NamesAnswer cancelled;
        cancelled.cancelled = true;
        return askWindow<NamesAnswer>([this, request] { return askNames(request); }).value_or(cancelled);
    };
    // What will be stored, before anything is: the teacher stores or cancels.
    c.preview = [this](const ImportReport &report) {
        // An abandoned wait counts as "do not store".
        return askWindow<bool>([this, report] {
                   return askImportPreview(m_window.frame(), report, importuitexts::previewTitle);
               })
            .value_or(false);
    };
    // The throttle is held by shared pointer, so every copy of the `progress` callback shares one
    // state.
    auto throttle = std::make_shared<ProgressThrottle>();
    c.progress = [this, throttle](ImportStage stage, qint64 done, qint64 total) {
        // Emitted on the worker; the queued connection from the constructor delivers it to
        // showProgress.
        if (throttle->changed(int(stage), done, total)) emit progressed(int(stage), done, total);
    };
    // The atomic flag is set by cancel and stopWorker on the window's thread and read here on the
    // worker.
    c.cancelled = [this] { return m_cancel.load(); };
    return c;
}

// Runs `ask` on the window's thread and waits for its answer. A cancel ends the wait at once (the
// answer, if it still comes, is dropped), so the window can wait for the worker without either
// waiting for the other.
template <typename T> std::optional<T> ImportController::askWindow(std::function<T()> ask)
{
    // Pending is shared by the waiting worker and the queued call. The shared pointer keeps it
    // alive when the worker returns before the call runs.
    struct Pending
    {
        QMutex mutex;
        QWaitCondition answered;
        std::optional<T> answer;
        bool abandoned = false;
    };
    auto pending = std::make_shared<Pending>();
    // With `this` as the context, the functor runs in the event loop of the controller's thread.
    QMetaObject::invokeMethod(
        this,
        [pending, ask] {
            {
                QMutexLocker lock(&pending->mutex);
                // A question whose worker has already given up is never shown.
                if (pending->abandoned) return;
            }
            // ask runs without the mutex held, because it may run a modal event loop for as long
            // as the user takes.
            T answer = ask();
            QMutexLocker lock(&pending->mutex);
            pending->answer = std::move(answer);
            pending->answered.wakeAll();
        },
        Qt::QueuedConnection);
    QMutexLocker lock(&pending->mutex);
    // The wait is split into 50 ms slices, so a cancel, which wakes nobody, is noticed within 50
    // ms. The loop also absorbs spurious wakeups.
    while (!pending->answer && !m_cancel.load())
        pending->answered.wait(&pending->mutex, QDeadlineTimer(50));
    // Marked under the mutex: a queued call not yet started will skip the question, and an answer
    // arriving later is stored where nobody reads it.
    if (!pending->answer) pending->abandoned = true;
    return pending->answer;
}

// The questions live on the heap and are watched: the window may go while one is open.
QString ImportController::askSheet(const QStringList &sheetNames)
{
    // The QPointer becomes null if the picker is deleted along with the frame during exec.
    // m_question lets stopWorker reject the picker.
    QPointer<SheetPicker> picker = new SheetPicker(sheetNames, m_window.frame());
    m_question = picker;
    picker->exec();
    // A picker that was destroyed yields an empty choice, just as a cancel does.
    if (!picker) return QString();
    const QString choice = picker->choice();
    delete picker;
    return choice;
}

FullMarkAnswer ImportController::askFullMarks(const FullMarkRequest &request)
{
    QPointer<FullMarkWindow> window = new FullMarkWindow(request.form, m_window.frame());
    m_question = window;
    if (!request.refusal.text.isEmpty()) {
        // The zero-delay timer fires once exec's loop is running, so the refusal appears over the
        // full-mark window. Because the timer uses that window as its context, it does not fire if
        // the window is gone.
        QTimer::singleShot(0, window, [window, refusal = request.refusal] { showNotice(window, refusal); });
    }
    window->exec();
    if (!window) return FullMarkAnswer{};
    const FullMarkAnswer answer = window->answer();
    delete window;
    return answer;
}

NamesAnswer ImportController::askNames(const NamesRequest &request)
{
    NamesAnswer answer;
    bool accepted = true;
    // The exam name is asked first; declining it returns at once without asking for the class.
    if (request.exam) {
        answer.exam = askText(m_window.frame(), importuitexts::namesTitle, importuitexts::askExam,
                              request.proposedExam, &accepted);
        if (!accepted) {
            answer.cancelled = true;
            return answer;
        }
    }
    if (request.className) {
        answer.className = askText(m_window.frame(), importuitexts::namesTitle, importuitexts::askClass,
                                   QString(), &accepted);
        if (!accepted) answer.cancelled = true;
    }
    return answer;
}

void ImportController::showProgress(int stage, qint64 done, qint64 total)
{
    // Progress arriving after the import ended or was cancelled is dropped, so the "cancelling"
    // text stays in place.
    if (!isRunning() || m_cancel) return;
    QProgressBar *bar = m_window.progressBar();
    switch (ImportStage(stage)) {
    case ImportStage::Reading:
        m_window.setInfo(importtexts::reading);
        bar->setRange(0, 1000);
        bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
        break;
    case ImportStage::FullMarks:
        m_window.setInfo(importtexts::computing);
        // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a value.
        bar->setRange(0, 0); // busy until the rows are stored
        break;
    case ImportStage::Ranking:
        m_window.setInfo(importtexts::ranking);
        bar->setRange(0, 0);
        break;
    case ImportStage::Storing:
        m_window.setInfo(storetexts::saving);
        bar->setRange(0, 1000);
        bar->setValue(total > 0 ? int(done * 1000 / total) : 0);
        break;
    }
}

void ImportController::cancel()
{
    // The worker notices the flag through `cancelled` and through askWindow's wait. Disabling the
    // action keeps Escape from repeating the cancel.
    if (!isRunning() || m_cancel) return;
    m_cancel = true;
    m_cancelAction->setEnabled(false);
    m_window.setInfo(importuitexts::cancelling);
}

bool ImportController::allowClose()
{
    if (!isRunning()) return true;
    // When the user answers no, the window stays open and the import keeps running.
    if (!askYesNo(m_window.frame(), importuitexts::closeWhileImporting)) return false;
    // stopWorker disconnects `finished`, so workerDone and present never run; the window is
    // therefore unlocked and restored here.
    stopWorker();
    lockWindow(false);
    restoreWindow();
    return true;
}

void ImportController::stopWorker()
{
    if (!m_thread) return;
    m_cancel = true;
    // Rejecting the open question ends its exec. The worker leaves any askWindow wait within 50 ms
    // once it sees m_cancel, so the wait below can end.
    if (m_question) m_question->done(QDialog::Rejected);
    // Disconnected first so that no queued `finished` reaches workerDone after the thread object
    // has been deleted.
    disconnect(m_thread, nullptr, this, nullptr);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

void ImportController::workerDone()
{
    // `finished` may arrive before run has fully returned; wait makes the delete below come after
    // it.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    lockWindow(false);
    present(m_outcome);
}

// While an import runs the window repaints and can cancel, and nothing else: no command can
// reach the database half-way.
void ImportController::lockWindow(bool locked)
{
    // The central widget and the menu bar are disabled whole. Toolbar actions are disabled one by
    // one so that the cancel action stays usable.
    m_window.frame()->centralWidget()->setEnabled(!locked);
    m_window.frame()->menuBar()->setEnabled(!locked);
    if (locked) {
        m_lockedActions.clear();
        for (QToolBar *bar : m_window.frame()->findChildren<QToolBar *>()) {
            for (QAction *a : bar->actions()) {
                auto *widgetAction = qobject_cast<QWidgetAction *>(a);
                // Skipped: the cancel action, actions that are already disabled (unlocking must
                // not enable them), and widget actions whose widget is not a button.
                if (a == m_cancelAction || !a->isEnabled() ||
                    (widgetAction && !qobject_cast<QAbstractButton *>(widgetAction->defaultWidget())))
                    continue;
                // Only enabled actions are recorded, so unlocking re-enables exactly the ones the
                // lock disabled.
                m_lockedActions.append({a, true});
                a->setEnabled(false);
            }
        }
    } else {
        for (const auto &[action, enabled] : m_lockedActions)
            action->setEnabled(enabled);
        m_lockedActions.clear();
    }
    // The cancel action is visible and enabled only while the window is locked.
    m_cancelAction->setVisible(locked);
    m_cancelAction->setEnabled(locked);
}

void ImportController::restoreWindow()
{
    m_window.progressBar()->setValue(0);
    m_window.showProgress(false);
    m_window.scoreGrid()->show();
}

void ImportController::present(const ImportOutcome &outcome)
{
    if (outcome.stored) {
        // The announcements recorded on the worker are replayed on the window's thread before the
        // grid is shown again.
        m_heard.replay(&m_window.changes()); // the grade is loaded again
        restoreWindow();
        m_window.setInfo(storetexts::done);
        m_window.notify(
            Notice::timed(storetexts::savedNotice.arg(outcome.storedRows), storetexts::savedTitle));
        // All notes are joined one per line into a single notice.
        if (!outcome.notes.isEmpty())
            m_window.notify(Notice::info(outcome.notes.join(QLatin1Char('\n')), importtexts::importTitle));
        if (!outcome.settingsFailure.isEmpty())
            m_window.notify(Notice::info(outcome.settingsFailure, importtexts::importTitle));
        emit m_window.pageEvents().importRunningChanged(false);
        emit finished(true);
        return;
    }
    // If the outcome is neither cancelled nor carries stop text, nothing is shown beyond the
    // cleared info line.
    restoreWindow();
    m_window.setInfo(QString());
    if (outcome.cancelled)
        m_window.notify(Notice::timed(pipelinetexts::cancelled, importtexts::importTitle));
    else if (!outcome.stop.text.isEmpty())
        m_window.notify(outcome.stop);
    emit m_window.pageEvents().importRunningChanged(false);
    emit finished(false);
}

} // namespace marqivo::ui
