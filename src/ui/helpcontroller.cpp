// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/helpcontroller.h"

#include "ui/gradewindow.h"
#include "ui/helpwindow.h"
#include "ui/noticelayer.h"
#include "ui/windowplace.h"

#include <QMainWindow>

namespace marqivo::ui {

// The controller is a child of the main window, so it is deleted with that window.
HelpController::HelpController(GradeWindow &window) : QObject(window.frame()), m_window(window) {}

// Each call opens a new help window over the main window. HelpWindow deletes itself when closed,
// so none is kept here.
HelpWindow *HelpController::openHelp(const QString &text)
{
    auto *help = new HelpWindow(m_window.frame());
    help->setText(text);
    placeOver(help, m_window.frame());
    help->show();
    return help;
}

// Pages without a text return nullptr. Pages 3 and 4 show their short text in a message box
// instead.
HelpWindow *HelpController::pageHelp(int page)
{
    const QString text = helptexts::pageHelp(page);
    if (text.isEmpty()) return nullptr;
    if (helptexts::pageHelpInBox(page)) {
        message(m_window.frame(), text, helptexts::boxTitle);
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
    // m_manual is a QPointer, so it becomes null once the self-deleting viewer closes; the next
    // call then opens a new one.
    if (m_manual) {
        m_manual->showNormal();
        m_manual->raise();
        m_manual->activateWindow();
        return m_manual;
    }
    const QString index = manualIndexFile(m_window.session().programDirectory);
    if (index.isEmpty()) {
        message(m_window.frame(), QStringLiteral("找不到使用帮助文件(help/index.html),请重新安装本软件."),
                QStringLiteral("操作提示!"));
        return nullptr;
    }
    m_manual = new ManualWindow(m_window.frame(), index);
    placeOver(m_manual, m_window.frame());
    m_manual->show();
    return m_manual;
}

void HelpController::about()
{
    AboutWindow about(m_window.frame());
    placeOver(&about, m_window.frame());
    // exec blocks until the modal dialog closes; the dialog lives on the stack.
    about.exec();
}

} // namespace marqivo::ui
