// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/outputcontroller.h"

#include "ui/mainwindow.h"

namespace marqivo::ui {

OutputController::OutputController(MainWindow &window) : QObject(&window), m_window(window) {}

void OutputController::exportTable()
{
}

void OutputController::print()
{
}

} // namespace marqivo::ui
