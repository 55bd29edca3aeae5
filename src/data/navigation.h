// SPDX-License-Identifier: GPL-3.0-or-later
// The grade's lists as the database holds them: the exams, the classes with their students (the
// tree), the number of students per class and the subjects the grid shows. The window builds
// its exam selector and tree from them; every statistic reads them; both front ends load them
// the same way.
#pragma once

#include "data/notice.h"
#include "data/result.h"
#include "data/scorestore.h"

namespace marqivo {

struct GradeLists
{
    QStringList examList;      // distinct exams in order of first appearance
    QStringList classList;     // distinct classes in order of first appearance
    QList<int> classSizes;     // distinct students per class, one per entry of classList
    QList<ClassStudents> tree; // class nodes with their student nodes, as the tree holds them
                               // (empty with Tree::Omitted)
    bool stopped = false;      // an empty class or student name stopped the tree there
    QStringList subjectList;   // the subject score columns shown, in table order (总分 and 主总 included)
    qint64 rowCount = 0;       // rows of gy_cj

    bool haveClasses() const { return !classList.isEmpty(); }
};

inline const QString addFailedText = QStringLiteral("加入失败.");
// What the window says when the tree stopped at an empty class or student name.
inline Notice addFailedNotice()
{
    return Notice::info(addFailedText, QStringLiteral("操作提示!"));
}

// Whether the lists hold the tree's students (the window's tree, a student's check) or only
// what the statistics need: the classes with their sizes and whether the tree stops early.
enum class Tree { Loaded, Omitted };

// The exams, the classes with their sizes (and with Tree::Loaded every class's students) from
// grouped queries, and the shown subjects.
Result<GradeLists> loadGradeLists(ScoreStore &store, Tree tree = Tree::Loaded);
// Whether the tree would stop at an empty class or student name (GradeLists::stopped) without
// reading the lists: for what needs nothing else of them, such as the score grid's load.
Result<bool> treeStopsEarly(ScoreStore &store);

} // namespace marqivo
