// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/scoreload.h"

#include "data/absence.h"
#include "data/scorelayout.h"

#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace marqivo {

namespace {

void cutColumns(ScoreTable &t, int shown)
{
    // A table that already has exactly `shown` columns is left untouched.
    if (t.table.columnCount == shown) return;
    t.fields = t.fields.mid(0, shown);
    t.table.columnCount = shown;
    for (QList<Cell> &row : t.table.rows)
        row.resize(shown);
}

} // namespace

Result<GridColumns> gridColumns(ScoreStore &store)
{
    const auto all = store.fields();
    if (!all) return all.failure();
    GridColumns out;
    // The loop starts at 1 to skip ID, so field i is grid column i - 1. For example, i = 7 is grid
    // column 6, the first subject. Only Double fields join subjectList, so the Long rank columns
    // stay out of it.
    for (int i = 1; i < all->size(); ++i) {
        const Field &f = all->at(i);
        // Every subject of the grade is shown, in the table's order, whatever its cells hold.
        if (f.type == FieldType::Double && layout::isScoreArea(i - 1)) out.subjectList.append(f.name);
        out.fields.append(f);
    }
    return out;
}

namespace {
// The columns are read before the rows, and a failure of either returns before a view exists. The
// callback lets the full load and the selection load share this path.
Result<ScoreView> viewOf(ScoreStore &store, const std::function<Result<ScoreTable>()> &load)
{
    const auto columns = gridColumns(store);
    if (!columns) return columns.failure();
    auto table = load();
    if (!table) return table.failure();
    ScoreView view;
    view.scores = std::move(*table);
    view.shownColumns = int(columns->fields.size());
    view.subjectList = columns->subjectList;
    // The table is cut to the shown columns before absence::showInTable runs, so the fields and
    // cells it sees match.
    cutColumns(view.scores, view.shownColumns);
    absence::showInTable(view.scores.table, view.scores.fields);
    return view;
}
} // namespace

Result<ScoreView> loadFullView(ScoreStore &store)
{
    return viewOf(store, [&] { return store.loadAll(); });
}

namespace {
// The same columns as viewOf, but only the rows' IDs. loadIds also remembers each row's version in
// the store.
Result<ScoreIds> idsOf(ScoreStore &store, const std::optional<Selection> &selection)
{
    const auto columns = gridColumns(store);
    if (!columns) return columns.failure();
    auto ids = store.loadIds(selection);
    if (!ids) return ids.failure();
    return ScoreIds{columns->fields, columns->subjectList, std::move(*ids)};
}
} // namespace

Result<ScoreIds> loadFullIds(ScoreStore &store)
{
    return idsOf(store, std::nullopt);
}

Result<ScoreIds> loadSelectionIds(ScoreStore &store, const Selection &selection)
{
    return idsOf(store, selection);
}

Result<ScoreView> loadSelectionView(ScoreStore &store, const Selection &selection)
{
    return viewOf(store, [&] { return store.loadSelection(selection); });
}

QString recordSummary(int examCount, int subjectCount, int recordCount)
{
    // Each arg() fills the lowest placeholder left, so the order of the three calls matches %1, %2
    // and %3.
    return QStringLiteral("当前列表共有%1次考试&%2个学科&%3人(次)成绩.")
        .arg(examCount)
        .arg(subjectCount)
        .arg(recordCount);
}

} // namespace marqivo
