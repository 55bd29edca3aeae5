// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/scoreload.h"

#include <QSqlQuery>
#include <functional>

namespace marqivo {

namespace {

// True when the column holds at least one score other than 0. A subject column that nobody has
// a score in yet (and every column after it) is not shown; columns with real scores always are,
// whatever their first rows hold.
bool columnHasScores(ScoreStore &store, const QString &column)
{
    QSqlQuery q(store.database());
    const QString c = quoteIdentifier(column);
    if (!q.exec(QStringLiteral("select 1 from gy_cj where %1 is not null and %1 <> 0 limit 1").arg(c)))
        return false;
    return q.next();
}

void cutColumns(ScoreTable &t, int shown)
{
    if (t.table.columnCount == shown)
        return;
    t.fields = t.fields.mid(0, shown);
    t.table.columnCount = shown;
    for (QList<Cell> &row : t.table.rows)
        row.resize(shown);
}

} // namespace

std::optional<GridColumns> gridColumns(ScoreStore &store)
{
    const QList<Field> all = store.fields();
    if (all.isEmpty())
        return std::nullopt;
    GridColumns out;
    for (qsizetype i = 1; i < all.size(); ++i) {
        const Field &f = all[i];
        if (f.type == FieldType::Double && i > 6) {
            if (!columnHasScores(store, f.name))
                break;
            out.subjectList.append(f.name);
        }
        out.fields.append(f);
    }
    return out;
}

namespace {
std::optional<ScoreView> viewOf(ScoreStore &store, const std::function<std::optional<ScoreTable>()> &load)
{
    const auto columns = gridColumns(store);
    if (!columns)
        return std::nullopt;
    auto table = load();
    if (!table)
        return std::nullopt;
    ScoreView view;
    view.scores = std::move(*table);
    view.shownColumns = int(columns->fields.size());
    view.subjectList = columns->subjectList;
    cutColumns(view.scores, view.shownColumns);
    return view;
}
} // namespace

std::optional<ScoreView> loadFullView(ScoreStore &store)
{
    return viewOf(store, [&] { return store.loadAll(); });
}

std::optional<ScoreView> loadSelectionView(ScoreStore &store, const Selection &selection)
{
    return viewOf(store, [&] { return store.loadSelection(selection); });
}

QString recordSummary(int examCount, int subjectCount, int recordCount)
{
    return QStringLiteral("当前列表共有%1次考试&%2个学科&%3人(次)成绩.").arg(examCount).arg(subjectCount).arg(recordCount);
}

} // namespace marqivo
