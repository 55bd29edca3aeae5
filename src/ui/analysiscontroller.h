// SPDX-License-Identifier: GPL-3.0-or-later
// The page "学情分析": takes the exam, the tree's node and the panel's inputs to the analysis the
// command-line tool runs as well, and shows its notices, grid and chart.
#pragma once

#include "ops/analysis.h"

#include <QObject>

namespace marqivo::ui {

class GradeWindow;
class AnalysisPanel;

class AnalysisController : public QObject
{
    Q_OBJECT
public:
    // Follows the page events: the full loads and the refreshes.
    AnalysisController(GradeWindow &window, AnalysisPanel &panel);

    // Runs the chosen view now. `quietWithoutExam`: a missing exam is not said (the page followed
    // the teacher's navigation; it was not asked to run).
    void run(bool quietWithoutExam = false);
    // Runs the chosen view after the page, the view, the exam or the tree node changed.
    void follow();
    // After every full load: the exams and subjects the inputs offer; the grid back to its header.
    void gradeLoaded(const marqivo::GradeLists &lists);
    // After a tree node or an exam was chosen: the page, when it is showing, follows.
    void selectionChanged();
    void pageShown();

    // What the file name and title of an export or print of the grid name: the view last run and
    // its exam (or exams, or student).
    QString outputCaption() const;
    QString outputSubject() const { return m_outputSubject; }

private:
    Grade grade() const;

    GradeWindow &m_window;
    AnalysisPanel &m_panel;
    GradeLists m_lists; // as the last full load read them
    QString m_lastExam;
    AnalysisView m_shownView = AnalysisView::Quality;
    QString m_outputSubject;
};

} // namespace marqivo::ui
