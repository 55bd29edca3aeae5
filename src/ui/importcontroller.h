// SPDX-License-Identifier: GPL-3.0-or-later
// The import command of the main window (menu "&R.导入成绩", the toolbar button and files dropped
// on the window). The core's import runs on a worker thread from reading to commit, on its own
// connection; the sheet picker, the full-mark window and the notices it asks for are shown on the
// window's thread while the worker waits, and its progress arrives by queued signals. Meanwhile
// the window repaints and can cancel ("取消导入" or Escape) but runs no other command; only one
// import runs at a time. Afterwards the grid is reloaded.
#pragma once

#include "data/changes.h"
#include "import/importpipeline.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>

class QAction;
class QDialog;
class QThread;

namespace marqivo::ui {

class GradeWindow;

namespace importuitexts {
inline const QString cancel = QStringLiteral("取消导入");
inline const QString cancelling = QStringLiteral("正在取消导入,请稍候.......");
inline const QString busyClearing = QStringLiteral("正在清空成绩,请稍候再导入.");
inline const QString previewTitle = QStringLiteral("导入预览:确定保存这些成绩吗?");
inline const QString namesTitle = QStringLiteral("导入成绩");
inline const QString askExam = QStringLiteral("工作表中没有成绩名称列,请输入本次考试的名称:");
inline const QString askClass = QStringLiteral("工作表中没有班级列,请输入这些学生的班级:");
inline const QString closeWhileImporting =
    QStringLiteral("成绩正在导入.关闭窗口将取消本次导入,数据库和满分值设置保持导入前的样子.确定关闭吗?");
} // namespace importuitexts

class ImportController : public QObject
{
    Q_OBJECT
public:
    explicit ImportController(GradeWindow &window);
    // Cancels a running import and waits for its worker.
    ~ImportController() override;

    void importFromDialog();
    // The drop handler: the first path, if its extension is ".xls", ".xlsx" or ".csv".
    void importFiles(const QStringList &paths);
    // Starts the import of one file (after the file choice) and returns at once.
    void importFile(const QString &path);
    bool isRunning() const { return m_thread != nullptr; }
    // Asks the running import to stop; it rolls back unless it is already committing.
    void cancel();
    // The toolbar's cancel button, shown while an import runs.
    QAction *cancelAction() const { return m_cancelAction; }
    // Before the window closes: while an import runs, asks whether to cancel it, and when the
    // user agrees cancels it and waits for it. False: keep the window open.
    bool allowClose();
    // The timed clearing of all scores started or ended; no import starts meanwhile.
    void clearingChanged(bool active) { m_clearing = active; }

signals:
    void started();
    // After the outcome was told; the grade's changes were announced before.
    void finished(bool stored);
    // From the worker to the window's thread.
    void progressed(int stage, qint64 done, qint64 total);

private:
    ImportCallbacks workerCallbacks();
    template <typename T> std::optional<T> askWindow(std::function<T()> ask);
    QString askSheet(const QStringList &sheetNames);
    FullMarkAnswer askFullMarks(const FullMarkRequest &request);
    NamesAnswer askNames(const NamesRequest &request);
    void showProgress(int stage, qint64 done, qint64 total);
    void workerDone();
    void stopWorker();
    void lockWindow(bool locked);
    void restoreWindow();
    void present(const ImportOutcome &outcome);

    GradeWindow &m_window;
    bool m_clearing = false;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    ImportOutcome m_outcome; // written by the worker, read once it has finished
    ChangeRecord m_heard;    // what the import announced on the worker, told on the window's thread
    QAction *m_cancelAction;
    QPointer<QDialog> m_question; // the sheet picker or full-mark window while one is open
    QList<std::pair<QAction *, bool>> m_lockedActions;
};

} // namespace marqivo::ui
