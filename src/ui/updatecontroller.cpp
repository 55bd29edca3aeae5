// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/updatecontroller.h"

#include "ui/mainwindow.h"

namespace marqivo::ui {

UpdateController::UpdateController(MainWindow &window) : QObject(&window), m_window(window) {}

void UpdateController::startupCheck()
{
}

void UpdateController::checkNow()
{
}

void UpdateController::openWebsite()
{
}

} // namespace marqivo::ui
