// SPDX-License-Identifier: GPL-3.0-or-later
// ZemviaMarqivo: the state of the run, the login window, the message loop.
#include <QApplication>
#include <QStyleFactory>

#include "data/session.h"
#include "data/platform.h"
#include "data/notice.h"
#include "ui/appicon.h"
#include "ui/loginwindow.h"

int main(int argc, char **argv)
{
    marqivo::platform::useLargePagesForHeap(argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZemviaMarqivo"));
    QApplication::setApplicationDisplayName(marqivo::texts::caption);
    QApplication::setWindowIcon(marqivo::ui::appIcon());
    if (QStyleFactory::keys().contains(QStringLiteral("Fusion")))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // The state lives for the whole run and goes last, whichever way the program ends.
    marqivo::Session state;
    auto *login = new marqivo::ui::LoginWindow(state, QCoreApplication::applicationDirPath());
    login->show();
    const int code = app.exec();
    return code;
}
