// SPDX-License-Identifier: GPL-3.0-or-later
// The lists behind the exam selector and the grade–class–student tree.
#pragma once

#include "data/notice.h"
#include "data/scorestore.h"

#include <optional>

namespace marqivo {

// The first occurrence of each value, in input order (exact, case-sensitive equality).
QStringList distinctInOrder(const QStringList &values);

struct NavigationLists
{
    QStringList examList;      // distinct exams in order of first appearance
    QStringList classList;     // distinct classes in order of first appearance
    QList<int> classSizes;     // students per class, for the classes completed before a stop
    QList<ClassStudents> tree; // class nodes with their student nodes, as the tree holds them
    bool stopped = false;      // an empty class or student name stopped the rebuild
};

inline const QString addFailedText = QStringLiteral("加入失败.");

// Reads the exams and every class's students with two grouped queries.
std::optional<NavigationLists> buildNavigationLists(ScoreStore &store);

} // namespace marqivo
