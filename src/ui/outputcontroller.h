// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

namespace marqivo::ui {

class MainWindow;

class OutputController : public QObject
{
    Q_OBJECT
public:
    explicit OutputController(MainWindow &window);

    void exportTable();
    void print();

private:
    MainWindow &m_window;
};

} // namespace marqivo::ui
