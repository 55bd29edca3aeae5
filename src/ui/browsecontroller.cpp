// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/browsecontroller.h"

#include "ui/gradewindow.h"
#include "ui/pageevents.h"

#include <QMainWindow>

namespace marqivo::ui {

// The parts are members: made in this order, gone before the object they are children of.
BrowseController::BrowseController(GradeWindow &window, const BrowseWidgets &widgets)
    : QObject(window.frame()), m_editor(window, m_state, this),
      m_loader(window, widgets, m_state, m_editor, this), m_ranker(window, m_state, m_editor, this),
      m_gridCommands(window, m_state, this), m_deletion(window, m_editor, this),
      m_maintenance(window, m_editor, m_deletion, this)
{
    // Whatever reads the scores as saved settles the score grid's edits first.
    window.pageEvents().setEditSettler([this] { return m_editor.settleUnsavedEdits(); });
}

} // namespace marqivo::ui
