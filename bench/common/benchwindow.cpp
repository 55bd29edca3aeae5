// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/benchwindow.h"

#include "data/platform.h"
#include "ui/scoregrid.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

namespace marqivo::bench {

// The grade file is split in two: its folder, given a trailing slash, becomes the session's
// program directory, and its bare file name is the database the session chooses.
OpenedWindow::OpenedWindow(const QString &gradeFile)
{
    const QFileInfo file(gradeFile);
    m_session.programDirectory = file.absolutePath() + QLatin1Char('/');
    m_session.chooseDatabase(file.fileName());
    m_session.role = UserRole::Administrator;
    // The clock starts only after the session is set up. openMs covers building the window,
    // showing it, one forced repaint of the grid and the pending events; the peak memory is read
    // straight after.
    QElapsedTimer t;
    t.start();
    m_window = std::make_unique<ui::MainWindow>(m_session, m_notices);
    m_window->resize(1600, 1000);
    m_window->show();
    m_window->scoreGrid()->viewport()->repaint();
    QCoreApplication::processEvents();
    m_openMs = double(t.nsecsElapsed()) / 1e6;
    m_openPeakMiB = platform::peakMemoryKiB() / 1024.0;
}

} // namespace marqivo::bench
