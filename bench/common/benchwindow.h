// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a benchmark opens it: on a grade file, as the administrator, drawn once,
// with the time that took and the peak memory then.
#pragma once

#include "data/session.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"

#include <QString>
#include <memory>

namespace marqivo::bench {

class OpenedWindow
{
public:
    explicit OpenedWindow(const QString &gradeFile);
    OpenedWindow(const OpenedWindow &) = delete;
    OpenedWindow &operator=(const OpenedWindow &) = delete;

    ui::MainWindow &window() { return *m_window; }
    const Session &session() const { return m_session; }
    double openMs() const { return m_openMs; }
    double openPeakMiB() const { return m_openPeakMiB; }

private:
    Session m_session;
    ui::DialogNotices m_notices;
    std::unique_ptr<ui::MainWindow> m_window;
    double m_openMs = 0;
    double m_openPeakMiB = 0;
};

} // namespace marqivo::bench
