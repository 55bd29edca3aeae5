// SPDX-License-Identifier: GPL-3.0-or-later
// What the score grid shows: the full load (every row, the shown columns, SubjectList and the
// status summary) and the load of one selection of the tree and the exam selector.
#pragma once

#include "data/result.h"
#include "data/scorestore.h"

namespace marqivo {

struct ScoreView
{
    ScoreTable scores;       // the shown columns: every field after ID
    QStringList subjectList; // the subject score columns shown, in table order (总分 and 主总 included)
    int shownColumns = 0;    // grid columns = fields after ID that are shown
};

// The columns of gy_cj the grid shows and SubjectList: every field after ID, and every score
// column in table order (a subject nobody has a score in yet included).
struct GridColumns
{
    QList<Field> fields; // without ID
    QStringList subjectList;
};
Result<GridColumns> gridColumns(ScoreStore &store);

// Full load: every row of gy_cj.
Result<ScoreView> loadFullView(ScoreStore &store);
// The same load for a grid that fetches its rows as they come into view: the shown columns
// and the IDs of every row of gy_cj, in the order of the full load.
struct ScoreIds
{
    QList<Field> fields; // the shown ones, without ID
    QStringList subjectList;
    QList<qint64> ids;
};
Result<ScoreIds> loadFullIds(ScoreStore &store);
// The same for the load of a selection.
Result<ScoreIds> loadSelectionIds(ScoreStore &store, const Selection &selection);
// Load selection: the rows of the selection, in the columns of the full load.
Result<ScoreView> loadSelectionView(ScoreStore &store, const Selection &selection);

// "当前列表共有" + exams + "次考试&" + subjects + "个学科&" + records + "人(次)成绩."
QString recordSummary(int examCount, int subjectCount, int recordCount);

} // namespace marqivo
