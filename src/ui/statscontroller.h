// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

namespace marqivo::ui {

class MainWindow;

class StatsController : public QObject
{
    Q_OBJECT
public:
    explicit StatsController(MainWindow &window);

    void setupHeaders();
    void threeRates();
    void averages();
    void afterRefresh();
    void subjectChosen(int index);
    void nodeSelected();
    void pageShown(int page);

private:
    MainWindow &m_window;
};

} // namespace marqivo::ui
