// SPDX-License-Identifier: GPL-3.0-or-later
// Help for the main window: the hint of the current page, the deletion help of the tree's
// pop-up, the user manual and the about window.
#pragma once

#include <QObject>
#include <QPointer>

namespace marqivo::ui {

class GradeWindow;
class HelpWindow;
class ManualWindow;

class HelpController : public QObject
{
    Q_OBJECT
public:
    explicit HelpController(GradeWindow &window);

    // Toolbar button "操作提示": a new HelpWindow for the page, or a message box on the two
    // chart pages (then nullptr).
    HelpWindow *pageHelp(int page);
    // "删除成绩说明" of the tree's pop-up.
    HelpWindow *deletionHelp();
    // "&H.使用帮助": the manual beside the program; one viewer, brought forward when open.
    ManualWindow *manual();
    // "&G.关于软件": the about window, modal.
    void about();

private:
    HelpWindow *openHelp(const QString &text);

    GradeWindow &m_window;
    QPointer<ManualWindow> m_manual;
};

} // namespace marqivo::ui
