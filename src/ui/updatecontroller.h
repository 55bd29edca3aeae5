// SPDX-License-Identifier: GPL-3.0-or-later
// The update check of the main window: once, silently, ten seconds after the window opens, and
// on demand from "&1.检测升级"; "&2.访问官网" opens the maker's web site. Checks run without
// blocking the window; their answers arrive through the notice layer. While an import runs, the
// check and its answer wait until it is over.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace marqivo {
class UpdateChecker;
struct UpdateReport;
} // namespace marqivo

namespace marqivo::ui {

class GradeWindow;

class UpdateController : public QObject
{
    Q_OBJECT
public:
    // Follows the page events: while an import runs, checks and answers wait.
    explicit UpdateController(GradeWindow &window);

    // The timer's check: at most once per run; nothing when no announcement address is set.
    void startupCheck();
    void checkNow();
    void openWebsite();

    UpdateChecker &checker() { return *m_checker; }
    // An import started or ended; what waited for its end runs then.
    void importRunning(bool running);

signals:
    // Emitted after a check's answer has been handled (tests wait for it).
    void checkFinished();

private:
    void run(bool automatic);
    // True when an import runs: `then` runs once it has finished.
    bool waitForImport(std::function<void()> then);
    void present(const UpdateReport &report, bool automatic);

    GradeWindow &m_window;
    UpdateChecker *m_checker = nullptr;
    bool m_startupDone = false;
    bool m_importRunning = false;
    std::vector<std::function<void()>> m_afterImport;
};

} // namespace marqivo::ui
