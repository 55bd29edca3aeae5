// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/examcolumns.h"

#include "data/absence.h"
#include "data/scoreload.h"
#include "data/selection.h"

namespace marqivo {

namespace {

// Only a number cell gives a score; a blank or a marker text gives none.
std::optional<double> scoreOf(const Cell &cell)
{
    if (!cellIsNumber(cell)) return std::nullopt;
    return cell.toDouble();
}

} // namespace

Result<ExamColumns> readExamColumns(ScoreStore &store, const QString &exam)
{
    // Selection::grade(exam) takes the exam over every class, and the grid and the subject list
    // come from that one load.
    auto view = loadSelectionView(store, Selection::grade(exam));
    if (!view) return view.failure();
    ExamColumns e;
    e.grid = std::move(view->scores.table);
    e.subjects = view->subjectList;
    const QStringList header = e.grid.header();
    const int rows = e.grid.dataRowCount();
    for (const QString &s : e.subjects) {
        // A subject missing from the header gives -1, and its column then reads as empty on every
        // row.
        const int column = int(header.indexOf(s));
        QList<std::optional<double>> columnValues;
        QStringList columnAbsences;
        columnValues.reserve(rows);
        columnAbsences.reserve(rows);
        for (int r = 1; r <= rows; ++r) {
            const Cell cell = column >= 0 ? e.grid.cell(r, column) : Cell();
            columnValues << scoreOf(cell);
            // The grid shows an absence by its marker.
            const QString text = cellIsNumber(cell) ? QString() : cellText(cell);
            // Text that is not a marker is dropped, so only absences keep their text.
            columnAbsences << (absence::codeOf(text) ? text : QString());
        }
        e.values << columnValues;
        e.absences << columnAbsences;
    }
    return e;
}

// Ranks the values of the listed rows together, then hands the ranks back by walking the same rows
// in the same order; p advances only on rows with a value, which keeps the two walks in step, so
// rows 0, 2, 5 with values only at 0 and 5 give ranks to 0 and 5.
QHash<int, int> columnRanks(const QList<std::optional<double>> &column, const QList<int> &rows)
{
    std::vector<double> present;
    for (int r : rows)
        if (column[r]) present.push_back(*column[r]);
    const std::vector<int> ranks = competitionRanks(present);
    QHash<int, int> byRow;
    std::size_t p = 0;
    for (int r : rows)
        if (column[r]) byRow.insert(r, ranks[p++]);
    return byRow;
}

} // namespace marqivo
