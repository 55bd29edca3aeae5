// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/helpcontroller.h"

#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "ui/noticelayer.h"
#include "ui/windowplace.h"

namespace marqivo::ui {

HelpController::HelpController(MainWindow &window) : QObject(&window), m_window(window) {}

HelpWindow *HelpController::openHelp(const QString &text)
{
    auto *help = new HelpWindow(&m_window);
    help->setText(text);
    placeOver(help, &m_window);
    help->show();
    return help;
}

HelpWindow *HelpController::pageHelp(int page)
{
    const QString text = helptexts::pageHelp(page);
    if (text.isEmpty()) return nullptr;
    if (helptexts::pageHelpInBox(page)) {
        message(&m_window, text, helptexts::boxTitle);
        return nullptr;
    }
    return openHelp(text);
}

HelpWindow *HelpController::deletionHelp()
{
    return openHelp(helptexts::deletionHelp);
}

ManualWindow *HelpController::manual()
{
    if (m_manual) {
        m_manual->showNormal();
        m_manual->raise();
        m_manual->activateWindow();
        return m_manual;
    }
    const QString index = manualIndexFile(m_window.session().programDirectory);
    if (index.isEmpty()) {
        message(&m_window, QStringLiteral("找不到使用帮助文件(help/index.html),请重新安装本软件."),
                QStringLiteral("操作提示!"));
        return nullptr;
    }
    m_manual = new ManualWindow(&m_window, index);
    placeOver(m_manual, &m_window);
    m_manual->show();
    return m_manual;
}

void HelpController::about()
{
    AboutWindow about(&m_window);
    placeOver(&about, &m_window);
    about.exec();
}

} // namespace marqivo::ui
