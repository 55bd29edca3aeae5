// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/lazyrows.h"

#include "data/absence.h"

#include <memory>

namespace marqivo {

namespace {
// Rows read at once by a pass over every row.
constexpr int passRows = 4096;
} // namespace

// Block size and held-block count are raised to at least 1, so `row / m_blockRows` never divides
// by zero and the cache can always hold the block just read.
LazyRows::LazyRows(ScoreStore &store, std::optional<Selection> selection, QList<Field> fields,
                   QList<qint64> ids, int blockRows, int heldBlocks)
    : m_store(store), m_selection(std::move(selection)), m_fields(std::move(fields)), m_ids(std::move(ids)),
      m_blockRows(std::max(blockRows, 1)), m_maxBlocks(std::max(heldBlocks, 1))
{
}

// An edited row wins over the stored one. Otherwise the row's block is read whole and kept in
// `m_blocks`, and `m_recent` orders the blocks from least to most recently used. The pointer
// points into those containers, so callers copy from it before the next fetch.
const QList<Cell> *LazyRows::fetched(int row)
{
    if (row < 0 || row >= rowCount()) return nullptr;
    if (const auto e = m_edited.constFind(row); e != m_edited.constEnd()) return &*e;
    // With 100 rows a block and 260 rows, row 250 is in block 2: it loads rows 200–259 (60 rows)
    // and returns entry 50.
    const int block = row / m_blockRows;
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        const int first = block * m_blockRows;
        const auto rows = load(first, std::min(m_blockRows, rowCount() - first));
        ++m_fetches;
        // The failure is kept for `read()`; `cell()` and `row()` just see null and give empty
        // cells.
        if (!rows) {
            m_failure = rows.failure();
            return nullptr;
        }
        // Evicts from the front of `m_recent`, the least recently used block, until there is room
        // for the new one.
        while (m_blocks.size() >= m_maxBlocks && !m_recent.isEmpty())
            m_blocks.remove(m_recent.takeFirst());
        it = m_blocks.insert(block, *rows);
        m_recent.append(block);
    } else if (m_recent.last() != block) {
        m_recent.removeOne(block);
        m_recent.append(block);
    }
    return &(*it)[row - block * m_blockRows];
}

Result<QList<QList<Cell>>> LazyRows::load(int first, int count)
{
    QList<qint64> versions;
    // Versions are asked for only when the store keeps them.
    auto rows = m_store.loadRowsById(m_ids.mid(first, count), m_fields,
                                     m_store.hasRowVersions() ? &versions : nullptr);
    if (!rows) return rows;
    for (QList<Cell> &r : *rows)
        absence::showInRow(r, m_fields);
    if (!m_store.hasRowVersions()) return rows;
    // Rows with a pending edit get no version here, and neither does a row whose version is 0.
    for (int i = 0; i < count; ++i)
        if (versions[i] != 0 && !m_edited.contains(first + i))
            m_store.rememberRowVersion(m_ids[first + i], versions[i]);
    return rows;
}

Cell LazyRows::cell(int row, int column)
{
    const QList<Cell> *cells = fetched(row);
    return cells ? cells->value(column) : Cell();
}

QList<Cell> LazyRows::row(int row)
{
    const QList<Cell> *cells = fetched(row);
    return cells ? *cells : QList<Cell>(columnCount());
}

Result<QList<Cell>> LazyRows::read(int r)
{
    // Cleared first, so a failure left by an earlier call is not reported for this row.
    m_failure = Status();
    const QList<Cell> *cells = fetched(r);
    if (cells) return *cells;
    if (Status failed = takeReadFailure(); !failed) return failed.failure();
    // An out-of-range row is not a failure: it reads as a row of empty cells.
    return QList<Cell>(columnCount());
}

void LazyRows::setCell(int r, int column, const Cell &value)
{
    if (r < 0 || r >= rowCount() || column < 0 || column >= columnCount()) return;
    auto it = m_edited.find(r);
    // The whole row is copied on its first edit, so held blocks are never changed and later reads
    // see the edit.
    if (it == m_edited.end()) it = m_edited.insert(r, row(r));
    (*it)[column] = value;
}

Result<QList<Cell>> LazyRows::column(int column)
{
    // Reads the column for the selection in one query keyed by id, then lays the edited rows over
    // it. An id the store did not return gives an empty cell.
    if (column < 0 || column >= columnCount()) return QList<Cell>(rowCount());
    const auto byId = m_store.loadColumn(m_selection, m_fields[column]);
    if (!byId) return byId.failure();
    QList<Cell> out;
    out.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) {
        const auto e = m_edited.constFind(r);
        out.append(e != m_edited.constEnd() ? e->value(column) : byId->value(m_ids[r]));
    }
    return out;
}

void LazyRows::reorder(const QList<int> &order)
{
    // `order[to]` is the old position of new row `to`. With {2,0,1}, new row 0 is old row 2, and
    // its edit moves with it.
    if (order.size() != m_ids.size()) return;
    QList<qint64> ids;
    ids.reserve(order.size());
    QHash<int, QList<Cell>> edited;
    for (int to = 0; to < order.size(); ++to) {
        const int from = order[to];
        ids.append(m_ids.value(from));
        if (const auto e = m_edited.constFind(from); e != m_edited.constEnd()) edited.insert(to, *e);
    }
    m_ids = std::move(ids);
    m_edited = std::move(edited);
    // Blocks are by position: every held block now names other rows.
    m_blocks.clear();
    m_recent.clear();
}

// Reads in `passRows` steps through `load()`, not through the block cache, so held blocks stay as
// they are. Edited rows replace what was read.
Result<CellTable> LazyRows::toTable(const QStringList &header)
{
    CellTable table(header);
    table.rows.reserve(rowCount() + 1);
    const int step = passRows;
    for (int first = 0; first < rowCount(); first += step) {
        const auto rows = load(first, std::min(step, rowCount() - first));
        if (!rows) return rows.failure();
        for (int i = 0; i < rows->size(); ++i) {
            const auto e = m_edited.constFind(first + i);
            table.rows.append(e != m_edited.constEnd() ? *e : rows->at(i));
        }
    }
    return table;
}

QStringList LazyRows::header() const
{
    QStringList names;
    names.reserve(m_fields.size());
    for (const Field &f : m_fields)
        names.append(f.name);
    return names;
}

TableRows LazyRows::tableRows()
{
    // Read in order in larger steps than the screen's blocks, and apart from them: a pass over
    // every row neither waits on many small reads nor pushes out what the grid shows.
    struct Step
    {
        int first = 0;
        QList<QList<Cell>> rows;
    };
    auto step = std::make_shared<Step>();
    // Row 0 is the header and row r is data row r−1. The function captures `this`, so the LazyRows
    // must outlive the returned rows.
    return {rowCount() + 1, columnCount(),
            [this, step, top = CellTable(header()).rows.value(0)](int r) -> Result<QList<Cell>> {
                const int row = r - 1;
                if (r == 0) return top;
                if (row >= rowCount()) return QList<Cell>(columnCount());
                if (const auto e = m_edited.constFind(row); e != m_edited.constEnd()) return *e;
                if (row < step->first || row >= step->first + step->rows.size()) {
                    // Windows start at multiples of `passRows`: data row 5000 loads rows 4096 up
                    // to 8191, or fewer at the end.
                    const int first = row - row % passRows;
                    auto rows = load(first, std::min(passRows, rowCount() - first));
                    if (!rows) return rows.failure();
                    step->first = first;
                    step->rows = std::move(*rows);
                }
                return step->rows.at(row - step->first);
            }};
}

LazyRows scoreRows(ScoreStore &store, std::optional<Selection> selection, ScoreIds load)
{
    return LazyRows(store, std::move(selection), std::move(load.fields), std::move(load.ids));
}

} // namespace marqivo
