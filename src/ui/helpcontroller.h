// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

namespace marqivo::ui {

class MainWindow;

class HelpController : public QObject
{
    Q_OBJECT
public:
    explicit HelpController(MainWindow &window);

    void pageHelp(int page);
    void deletionHelp();
    void manual();
    void about();

private:
    MainWindow &m_window;
};

} // namespace marqivo::ui
