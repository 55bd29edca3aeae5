// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/importcontroller.h"

#include "ui/mainwindow.h"

namespace marqivo::ui {

ImportController::ImportController(MainWindow &window) : QObject(&window), m_window(window) {}

void ImportController::importFromDialog()
{
}

void ImportController::importFiles(const QStringList &paths)
{
}

bool ImportController::isRunning() const
{
    return false;
}

} // namespace marqivo::ui
