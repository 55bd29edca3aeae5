// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/helpcontroller.h"

#include "ui/mainwindow.h"

namespace marqivo::ui {

HelpController::HelpController(MainWindow &window) : QObject(&window), m_window(window) {}

void HelpController::pageHelp(int page)
{
}

void HelpController::deletionHelp()
{
}

void HelpController::manual()
{
}

void HelpController::about()
{
}

} // namespace marqivo::ui
