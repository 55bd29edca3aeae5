// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the score page share: what the last load showed and how the score grid is
// sorted. The loading writes it; the save, the class ranking and the sorting read it.
#pragma once

#include "data/navigation.h"
#include "data/scorestore.h"
#include "data/selection.h"

#include <QList>

class QComboBox;
class QTreeWidget;

namespace marqivo::ui {

struct ScorePageState
{
    QList<Field> fields;  // the fields of gy_cj the score grid shows (without ID)
    GradeLists lists;     // as the last full load read them from the database
    int sortedColumn = 0; // the column the score grid was last sorted by (class ranking ranks by it)
    Selection shown;      // the rows the score grid holds: the whole grade after a full load
};

// The window's widgets the score page fills besides its grid: the tree of classes and students,
// the exam selector and the charts' subject selector.
struct BrowseWidgets
{
    QTreeWidget *tree = nullptr;
    QComboBox *exams = nullptr;
    QComboBox *subjects = nullptr;
};

} // namespace marqivo::ui
