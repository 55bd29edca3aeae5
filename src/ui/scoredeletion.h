// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting scores: "删除当前考试成绩" and "删除历次考试成绩" of the tree's node, and "清空成绩",
// which runs on a timer (the progress bar fills first) and deletes everything at its end. Each
// asks first, naming what goes, and offers a backup before a whole exam or grade goes.
#pragma once

#include "ops/maintenance.h"

#include <QObject>

class QTimer;

namespace marqivo::ui {

class GradeWindow;
class GridEditor;

class ScoreDeletion : public QObject
{
    Q_OBJECT
public:
    ScoreDeletion(GradeWindow &window, GridEditor &editor, QObject *parent);

    void clearAllScores();
    void deleteCurrentExam();
    void deleteAllExams();
    // True while the timed clearing of all scores runs.
    bool clearing() const;

private:
    void startClearing();
    void clearingTick();
    void startAnimation();
    void stopAnimation();
    // The question that names what goes, then the backup offered for a whole exam or grade.
    bool confirmDeletion(const DeletionPlan &plan);
    void runDeletion(const Selection &selection, bool allExams);

    GradeWindow &m_window;
    GridEditor &m_editor;
    QTimer *m_clearTimer;     // drives the clearing of all scores
    QTimer *m_animationTimer; // animates the progress bar during deletions
};

} // namespace marqivo::ui
