// SPDX-License-Identifier: GPL-3.0-or-later
// "班级排名": the class ranks of the score grid's rows in the order of the column last sorted by,
// written into 班名 and saved with every row at once.
#pragma once

#include "ui/scorepagestate.h"

#include <QObject>

namespace marqivo::ui {

class GradeWindow;
class GridEditor;

class ClassRanker : public QObject
{
    Q_OBJECT
public:
    ClassRanker(GradeWindow &window, const ScorePageState &state, GridEditor &editor, QObject *parent);

    void classRank();

private:
    GradeWindow &m_window;
    const ScorePageState &m_state;
    GridEditor &m_editor;
};

} // namespace marqivo::ui
