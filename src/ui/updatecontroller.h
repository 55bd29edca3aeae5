// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

namespace marqivo::ui {

class MainWindow;

class UpdateController : public QObject
{
    Q_OBJECT
public:
    explicit UpdateController(MainWindow &window);

    void startupCheck();
    void checkNow();
    void openWebsite();

private:
    MainWindow &m_window;
};

} // namespace marqivo::ui
