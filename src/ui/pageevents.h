// SPDX-License-Identifier: GPL-3.0-or-later
// What the pages of the main window tell each other about the user's way through the grade: a
// full load, a new selection, the timed clearing, an import running. (What the operations change
// in the grade is announced by marqivo::Changes.) The controllers subscribe here themselves;
// the window only makes the object.
#pragma once

#include "data/navigation.h"

#include <QObject>
#include <functional>

namespace marqivo::ui {

class PageEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Before anything reads the scores as saved or reloads the grid: the score page settles its
    // unsaved edits (asks 保存 / 不保存 / 取消). False: the user stayed with them, the caller
    // stops. Without a score page there is nothing to settle.
    bool settleUnsavedEdits() { return m_settle ? m_settle() : true; }
    void setEditSettler(std::function<bool()> settle) { m_settle = std::move(settle); }

signals:
    // After every full load, with the grade's lists as read from the database.
    void gradeLoaded(const marqivo::GradeLists &lists);
    // After the score grid shows the current selection again.
    void selectionRefreshed();
    // A tree node was selected and the grid refreshed.
    void nodeChanged();
    // The timed clearing of all scores started or ended.
    void clearingChanged(bool active);
    // An import started or ended.
    void importRunningChanged(bool running);

private:
    std::function<bool()> m_settle;
};

} // namespace marqivo::ui
