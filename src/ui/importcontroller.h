// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>

namespace marqivo::ui {

class MainWindow;

class ImportController : public QObject
{
    Q_OBJECT
public:
    explicit ImportController(MainWindow &window);

    void importFromDialog();
    void importFiles(const QStringList &paths);
    bool isRunning() const;

private:
    MainWindow &m_window;
};

} // namespace marqivo::ui
