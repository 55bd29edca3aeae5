// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/statscontroller.h"

#include "ui/mainwindow.h"

namespace marqivo::ui {

StatsController::StatsController(MainWindow &window) : QObject(&window), m_window(window) {}

void StatsController::setupHeaders()
{
}

void StatsController::threeRates()
{
}

void StatsController::averages()
{
}

void StatsController::afterRefresh()
{
}

void StatsController::subjectChosen(int index)
{
}

void StatsController::nodeSelected()
{
}

void StatsController::pageShown(int page)
{
}

} // namespace marqivo::ui
