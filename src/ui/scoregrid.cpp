// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scoregrid.h"

#include "stats/statsoutcome.h"
#include "ui/noticelayer.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace marqivo::ui {

// ---- GridModel -------------------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Row 0 of the table holds the column headings, which appear in the horizontal header, so it
    // is not a model row; lazy sources count only data rows.
    return parent.isValid() ? 0 : m_lazy ? m_lazy->rowCount() : m_table.dataRowCount();
}
int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid()) return {};
    // Model row r is read as grid row r + 1, skipping the heading row.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(cell(index.row() + 1, index.column()));
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return cellText(m_table.cell(0, section));
    // The vertical header's labels are given grid row numbers from 1. Without a label function,
    // the number itself is shown.
    if (m_rowLabels) return m_rowLabels(section + 1);
    return QVariant(section + 1);
}

void GridModel::setRowLabels(std::function<QString(int)> labels)
{
    m_rowLabels = std::move(labels);
    // The vertical header is told of every row so that the new labels appear.
    if (rowCount() > 0) emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole) return false;
    // The lazy source counts data rows from 0, while the table counts the heading as row 0; this
    // is why only the table branch adds 1.
    if (m_lazy)
        m_lazy->setCell(index.row(), index.column(), value.toString());
    else
        m_table.setCell(index.row() + 1, index.column(), value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

Cell GridModel::cell(int row, int column) const
{
    // The headings always come from m_table. Lazy data rows are read as row − 1, and any read
    // failure is passed on to be told at most once.
    if (!m_lazy || row <= 0) return m_table.cell(row, column);
    const Cell value = m_lazy->cell(row - 1, column);
    tellReadFailure(m_lazy->takeReadFailure());
    return value;
}

const CellTable &GridModel::table() const
{
    // Every lazy row is read into m_table first. If that read fails, the lazy source stays and the
    // returned table holds only the heading row.
    tellReadFailure(loadEveryRow());
    return m_table;
}

void GridModel::tellReadFailure(const Status &read) const
{
    // m_toldReadFailure lets only the first failure for the current content emit readFailed;
    // setTable, setLazyRows and showStoredRows reset it.
    if (read || m_toldReadFailure) return;
    m_toldReadFailure = true;
    emit readFailed(read.error());
}

void GridModel::setTable(CellTable table, QList<qint64> ids)
{
    beginResetModel();
    m_toldReadFailure = false;
    m_lazy.reset();
    m_table = std::move(table);
    // An empty table gets a blank heading row, so row 0 always exists. The ids are then cut or
    // padded with 0 to one per data row.
    if (m_table.rows.isEmpty()) m_table.rows.append(QList<Cell>(m_table.columnCount));
    ids.resize(m_table.dataRowCount());
    m_ids = std::move(ids);
    endResetModel();
}

void GridModel::setLazyRows(const QStringList &header, std::unique_ptr<LazyRows> rows)
{
    // A null or empty source becomes an ordinary table with only the headings, so m_lazy is never
    // set with zero rows.
    if (!rows || rows->rowCount() == 0) {
        setTable(CellTable(header), {});
        return;
    }
    beginResetModel();
    m_toldReadFailure = false;
    m_table = CellTable(header);
    m_ids.clear();
    m_lazy = std::move(rows);
    endResetModel();
}

bool GridModel::showStoredRows(std::unique_ptr<LazyRows> rows)
{
    // New rows are swapped in without a model reset only when the row and column counts match. The
    // view then gets one dataChanged over every cell. On a mismatch, nothing changes and the
    // result is false.
    if (!rows || rows->rowCount() != rowCount() || rows->columnCount() != columnCount()) return false;
    m_toldReadFailure = false;
    // Only the heading row stays in m_table; the data rows now come from the new source.
    m_table.rows.resize(1);
    m_ids.clear();
    m_lazy = std::move(rows);
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return true;
}

Status GridModel::loadEveryRow() const
{
    if (!m_lazy) return {};
    // The whole source is read into one table. A failure leaves m_lazy and m_table as they were.
    auto table = m_lazy->toTable(m_table.header());
    if (!table) return table.failure();
    // Same rows, same cells: the view sees no change.
    m_ids = m_lazy->ids();
    m_table = std::move(*table);
    m_lazy.reset();
    return {};
}

TableRows GridModel::rows() const
{
    // An ordinary table is read directly. Otherwise a reader is built that asks for each row as
    // the report needs it.
    if (!m_lazy) return TableRows::of(m_table);
    // The pass reads through the rows it was made for; once the grid holds other content it
    // reads what the grid holds now.
    return {m_lazy->rowCount() + 1, m_table.columnCount,
            [this, owner = m_lazy.get(), lazy = m_lazy->tableRows()](int r) -> Result<QList<Cell>> {
                // Row 0 is always the current heading row. If every row has since been loaded,
                // rows come from m_table at the same index; if another source was set, it is read
                // at r − 1. The reader keeps a pointer to this model, so it can only be used while
                // the model lives.
                if (r == 0) return m_table.rows.value(0);
                if (!m_lazy) return m_table.rows.value(r);
                if (m_lazy.get() != owner) return m_lazy->read(r - 1);
                return lazy.row(r);
            }};
}

Result<CellTable> GridModel::columnTable(int column) const
{
    // The result is a one-column table headed by this column's heading, with one row per data row.
    // A lazy source reads only this column rather than loading every row, and returns its failure
    // if the read fails.
    CellTable out(QStringList{m_table.text(0, column)});
    if (m_lazy) {
        const auto cells = m_lazy->column(column);
        if (!cells) return cells.failure();
        out.rows.reserve(cells->size() + 1);
        for (const Cell &c : *cells)
            out.rows.append(QList<Cell>{c});
        return out;
    }
    out.rows.reserve(m_table.rowCount());
    for (int r = 1; r < m_table.rowCount(); ++r)
        out.rows.append(QList<Cell>{m_table.cell(r, column)});
    return out;
}

void GridModel::setCell(int row, int column, const Cell &value)
{
    // Rows here are grid rows. A lazy source accepts rows 1 through its row count, because grid
    // row n is data row n − 1. Out-of-range rows or columns are ignored without a signal.
    if (m_lazy && row > 0) {
        if (row > m_lazy->rowCount() || column < 0 || column >= m_table.columnCount) return;
        m_lazy->setCell(row - 1, column, value);
        const QModelIndex i = index(row - 1, column);
        emit dataChanged(i, i);
        return;
    }
    if (row < 0 || row >= m_table.rowCount() || column < 0 || column >= m_table.columnCount) return;
    m_table.setCell(row, column, value);
    // Row 0 is shown in the horizontal header, so a heading edit refreshes that section instead of
    // a cell.
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, column, column);
    } else {
        const QModelIndex i = index(row - 1, column);
        emit dataChanged(i, i);
    }
}

void GridModel::setGridRowCount(int rows)
{
    // The count includes the heading row, so 1 leaves only the headings and 0 or less is ignored.
    // Emptying a lazy grid drops the source without reading it.
    if (rows <= 0) return;
    if (m_lazy && rows == 1) {
        // Emptied: nothing of the rows is needed any more.
        beginRemoveRows({}, 0, m_lazy->rowCount() - 1);
        m_lazy.reset();
        m_ids.clear();
        endRemoveRows();
        return;
    }
    (void)loadEveryRow();
    if (m_table.rows.isEmpty()) m_table.rows.append(QList<Cell>(m_table.columnCount));
    const int current = m_table.rowCount();
    if (rows < current) {
        // Example: with 11 table rows (10 data rows), asking for 4 removes model rows 3 to 9 and
        // keeps 3 ids. Asking for 6 when there are 4 inserts model rows 3 and 4 as blank rows
        // whose ids are 0.
        beginRemoveRows({}, rows - 1, current - 2);
        m_table.rows.resize(rows);
        m_ids.resize(rows - 1);
        endRemoveRows();
    } else if (rows > current) {
        beginInsertRows({}, current - 1, rows - 2);
        while (m_table.rowCount() < rows)
            m_table.rows.append(QList<Cell>(m_table.columnCount));
        m_ids.resize(rows - 1);
        endInsertRows();
    }
}

void GridModel::insertGridRow(int position, const QString &heading)
{
    (void)loadEveryRow();
    if (m_table.rows.isEmpty()) m_table.rows.append(QList<Cell>(m_table.columnCount));
    // Position is a grid row. Anything below 1 or past the end appends instead: with 5 table rows,
    // position 9 becomes 5, which is model row 4. The new row's id is 0, and the heading, if
    // given, fills its first cell.
    if (position < 1 || position >= m_table.rowCount()) position = m_table.rowCount();
    beginInsertRows({}, position - 1, position - 1);
    QList<Cell> row(m_table.columnCount);
    if (!heading.isEmpty() && m_table.columnCount > 0) row[0] = heading;
    m_table.rows.insert(position, row);
    m_ids.insert(position - 1, 0);
    endInsertRows();
}

void GridModel::reorderRows(const QList<int> &order)
{
    // order gives, for each new position, the 0-based data row that moves there; {2,0,1} puts old
    // row 2 first. An order whose size differs from the row count is ignored. A lazy source
    // reorders itself.
    if (m_lazy) {
        if (order.size() != m_lazy->rowCount()) return;
        m_lazy->reorder(order);
        if (!order.isEmpty())
            emit dataChanged(index(0, 0), index(int(order.size()) - 1, m_table.columnCount - 1));
        return;
    }
    if (order.size() != m_table.dataRowCount()) return;
    QList<QList<Cell>> rows;
    QList<qint64> ids;
    rows.reserve(order.size() + 1);
    ids.reserve(order.size());
    rows.append(m_table.rows.first());
    for (int from : order) {
        // from + 1 skips the heading row, and the ids move with their rows.
        rows.append(m_table.rows[from + 1]);
        ids.append(m_ids.value(from));
    }
    m_table.rows = std::move(rows);
    m_ids = std::move(ids);
    if (!order.isEmpty())
        emit dataChanged(index(0, 0), index(int(order.size()) - 1, m_table.columnCount - 1));
}

// ---- FrozenColumns ---------------------------------------------------------------------------

// The leading columns drawn again over the grid's left edge, so that they stay while the rest
// scrolls. It shares the grid's model and selection; editing, the header clicks and the right
// button behave as on the grid.
class FrozenColumns : public QTableView
{
public:
    // The overlay shares the grid's model and selection model, so edits and selections show in
    // both. It takes no focus, so the keys stay with the grid.
    explicit FrozenColumns(ScoreGrid *grid) : QTableView(grid), m_grid(grid)
    {
        setObjectName(grid->objectName() + QStringLiteral("固定列"));
        setModel(grid->model());
        setSelectionModel(grid->selectionModel());
        setFocusPolicy(Qt::NoFocus);
        verticalHeader()->hide();
        // Row heights are fixed here because syncFrozen copies them from the grid.
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        horizontalHeader()->setSectionsClickable(true);
        horizontalHeader()->setHighlightSections(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(ScrollPerPixel);
        setHorizontalScrollMode(ScrollPerPixel);
        setSelectionMode(grid->selectionMode());
        setEditTriggers(grid->editTriggers());
        setWordWrap(false);
        // A line at its right edge marks where the scrolling part begins.
        setStyleSheet(QStringLiteral("QTableView { border: none; border-right: 2px solid #8a8a8a; }"));
        // A click on an overlay heading is reported as row 0, as the grid's own header does.
        connect(horizontalHeader(), &QHeaderView::sectionClicked, grid,
                [grid](int column) { emit grid->headerClicked(0, column); });
        // A frozen column dragged wider in its own header takes the grid's column with it.
        connect(horizontalHeader(), &QHeaderView::sectionResized, grid, [grid](int column, int, int size) {
            // The guard and the equality check stop an echo: syncFrozen sets the overlay's widths
            // while m_settingWidths is set, and a width already equal to the grid's is not sent
            // back.
            if (!grid->m_settingWidths && size > 0 && grid->columnWidth(column) != size)
                grid->setColumnWidth(column, size);
        });
        // The two connections keep vertical scrolling in step both ways. Setting a scroll bar to
        // the value it already has emits nothing, so the pair does not loop.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(),
                &QScrollBar::setValue);
    }

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override
    {
        // Edits the user starts ask the grid's mayEdit with the grid row. Programmatic and
        // current-changed triggers pass straight through.
        if (trigger != NoEditTriggers && trigger != CurrentChanged && index.isValid() &&
            !m_grid->mayEdit(index.row() + 1, index.column()))
            return false;
        return QTableView::edit(index, trigger, event);
    }
    void commitData(QWidget *editor) override
    {
        // editCompleted carries the grid row of the current cell, as the grid does.
        QTableView::commitData(editor);
        const QModelIndex i = currentIndex();
        if (i.isValid()) emit m_grid->editCompleted(i.row() + 1, i.column());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The right button is reported with its global position before normal handling, so the
        // selection is not yet updated when listeners hear of it.
        if (event->button() == Qt::RightButton)
            emit m_grid->rightButtonPressed(event->globalPosition().toPoint());
        QTableView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton)
            emit m_grid->rightButtonReleased(event->globalPosition().toPoint());
        QTableView::mouseReleaseEvent(event);
    }

private:
    ScoreGrid *m_grid;
};

// ---- ScoreGrid -------------------------------------------------------------------------------

ScoreGrid::ScoreGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    // Told after the paint or the step that read the rows, not in the middle of it.
    connect(
        m_model, &GridModel::readFailed, this,
        [this](const QString &why) { showNotice(this, readFailure(why)); }, Qt::QueuedConnection);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The uniform sizes set later replace these defaults; setTable and setLazyRows reapply them.
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    horizontalHeader()->setDefaultSectionSize(m_columnWidth);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { emit headerClicked(0, column); });
    // A width change outside m_settingWidths counts as a drag and is kept per column in m_dragged.
    // It survives new content, and setUniformColumnWidth clears it. Resizing a frozen column
    // copies its width to the overlay and places the overlay again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (!m_settingWidths && size > 0) m_dragged.insert(column, size);
        if (m_frozen && column < m_frozenCount) {
            syncFrozen();
            placeFrozen();
        }
    });
    // Row heights are mirrored onto the overlay one row at a time.
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        if (m_frozen) m_frozen->setRowHeight(row, size);
    });
}

void ScoreGrid::setTable(CellTable table, QList<qint64> ids)
{
    // The header lays its sections out again: that is no drag.
    m_settingWidths = true;
    m_model->setTable(std::move(table), std::move(ids));
    m_settingWidths = false;
    // New content shows no sort indicator.
    clearSortIndicator();
    // The last uniform sizes stay when the content is replaced, and so do dragged widths.
    setUniformRowHeight(m_rowHeight);
    applyColumnWidths();
}

void ScoreGrid::setLazyRows(const QStringList &header, std::unique_ptr<LazyRows> rows)
{
    m_settingWidths = true;
    m_model->setLazyRows(header, std::move(rows));
    m_settingWidths = false;
    clearSortIndicator();
    setUniformRowHeight(m_rowHeight);
    applyColumnWidths();
}

void ScoreGrid::applyColumnWidths()
{
    m_settingWidths = true;
    const int columns = m_model->columnCount();
    // Every column is shown again first, so a column hidden with width 0 does not stay hidden
    // after applyColumnWidths.
    for (int c = 0; c < columns; ++c)
        setColumnHidden(c, false);
    // A negative m_columnWidth means no uniform width: the header's default stays, and only
    // dragged columns are set. Otherwise the width is at least 6, so a uniform 3 becomes 6, while
    // a dragged 120 keeps 120.
    if (m_columnWidth >= 0) {
        horizontalHeader()->setMinimumSectionSize(6);
        horizontalHeader()->setDefaultSectionSize(std::max(m_columnWidth, 6));
    }
    for (int c = 0; c < columns; ++c) {
        const int dragged = m_dragged.value(c, -1);
        if (dragged > 0)
            setColumnWidth(c, dragged);
        else if (m_columnWidth >= 0)
            setColumnWidth(c, std::max(m_columnWidth, 6));
    }
    m_settingWidths = false;
    syncFrozen();
    placeFrozen();
}

void ScoreGrid::setGridRowCount(int rows)
{
    m_model->setGridRowCount(rows);
}

int ScoreGrid::currentGridRow() const
{
    const QModelIndex i = currentIndex();
    // The current cell's grid row, counting the heading as row 0; 0 also when there is no current
    // cell.
    return i.isValid() ? i.row() + 1 : 0;
}

int ScoreGrid::currentGridColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void ScoreGrid::insertGridRow(int position, const QString &heading)
{
    m_model->insertGridRow(position, heading);
}

void ScoreGrid::setGridRowHeight(int row, int height)
{
    // Rows are grid rows from 1; the heading row and negative heights are ignored. Height 0 hides
    // a row, and other heights are at least 6, so 4 becomes 6. m_rowsResized makes syncFrozen copy
    // rows one by one from then on.
    if (row < 1 || row >= gridRowCount() || height < 0) return;
    if (height == 0) {
        setRowHidden(row - 1, true);
    } else {
        setRowHidden(row - 1, false);
        setRowHeight(row - 1, std::max(height, 6));
        m_rowsResized = true;
    }
    syncFrozen();
}

void ScoreGrid::setGridColumnWidth(int column, int width)
{
    if (column < 0 || column >= gridColumnCount() || width < 0) return;
    // The change is made under m_settingWidths, so it is not recorded as a drag. Width 0 hides the
    // column, and other widths are at least 6.
    m_settingWidths = true;
    if (width == 0) {
        setColumnHidden(column, true);
    } else {
        setColumnHidden(column, false);
        setColumnWidth(column, std::max(width, 6));
    }
    m_settingWidths = false;
    syncFrozen();
    placeFrozen();
}

void ScoreGrid::setUniformRowHeight(int height)
{
    m_rowHeight = height;
    // A large grade has hundreds of thousands of rows: look at them only when one is hidden.
    const int rows = verticalHeader()->hiddenSectionCount() > 0 ? m_model->rowCount() : 0;
    for (int r = 0; r < rows; ++r)
        if (isRowHidden(r)) setRowHidden(r, false);
    // A negative height leaves the default row size as it is, but hidden rows are still shown
    // again.
    if (height >= 0) {
        verticalHeader()->setMinimumSectionSize(6);
        verticalHeader()->setDefaultSectionSize(std::max(height, 6));
    }
    syncFrozen();
}

void ScoreGrid::setUniformColumnWidth(int width)
{
    m_columnWidth = width;
    // A uniform width discards every dragged width.
    m_dragged.clear();
    applyColumnWidths();
}

void ScoreGrid::showSortIndicator(int column, bool descending)
{
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    // Both headers get the same indicator, so the overlay shows the same arrow over its columns.
    for (QHeaderView *h : {horizontalHeader(), m_frozen ? m_frozen->horizontalHeader() : nullptr}) {
        if (!h) continue;
        h->setSortIndicatorShown(true);
        h->setSortIndicator(column, order);
    }
}

void ScoreGrid::clearSortIndicator()
{
    for (QHeaderView *h : {horizontalHeader(), m_frozen ? m_frozen->horizontalHeader() : nullptr}) {
        if (!h) continue;
        h->setSortIndicatorShown(false);
        // Section −1 leaves no column marked.
        h->setSortIndicator(-1, Qt::DescendingOrder);
    }
}

int ScoreGrid::sortIndicatorColumn() const
{
    // −1 when no indicator is shown.
    return horizontalHeader()->isSortIndicatorShown() ? horizontalHeader()->sortIndicatorSection() : -1;
}

void ScoreGrid::setRowLabels(std::function<QString(int)> labels)
{
    // A null function hides the vertical header. Its width decides where the overlay starts, hence
    // placeFrozen.
    const bool shown = bool(labels);
    m_model->setRowLabels(std::move(labels));
    verticalHeader()->setVisible(shown);
    placeFrozen();
}

void ScoreGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void ScoreGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The empty text is painted over the base paint only when there are no data rows, in a font
    // 1.2 times larger, with a 40-pixel margin.
    if (m_emptyText.isEmpty() || m_model->rowCount() > 0) return;
    QPainter p(viewport());
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    const QRect area = viewport()->rect().adjusted(40, 40, -40, -40);
    p.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
}

// ---- frozen columns --------------------------------------------------------------------------

QTableView *ScoreGrid::frozenView() const
{
    return m_frozen;
}

bool ScoreGrid::frozenColumnsShown() const
{
    return m_frozen && m_frozen->isVisible();
}

void ScoreGrid::setFrozenColumnCount(int count)
{
    // Negative counts become 0. The overlay is made on the first positive count and kept
    // afterwards; with a count of 0, placeFrozen hides it.
    m_frozenCount = std::max(0, count);
    if (m_frozenCount > 0 && !m_frozen) {
        m_frozen = new FrozenColumns(this);
        // The viewport goes under the overlay so the overlay is drawn on top. An indicator already
        // shown is copied onto the new header.
        viewport()->stackUnder(m_frozen);
        if (horizontalHeader()->isSortIndicatorShown())
            showSortIndicator(horizontalHeader()->sortIndicatorSection(),
                              horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder);
    }
    syncFrozen();
    placeFrozen();
}

int ScoreGrid::frozenWidth() const
{
    int width = 0;
    // Only leading columns that are not hidden add their width, up to the model's column count.
    for (int c = 0; c < std::min(m_frozenCount, m_model->columnCount()); ++c)
        if (!isColumnHidden(c)) width += columnWidth(c);
    return width;
}

void ScoreGrid::syncFrozen()
{
    if (!m_frozen) return;
    // The old flag is restored rather than cleared, so a call made from within applyColumnWidths
    // or setGridColumnWidth leaves their flag set.
    const bool old = m_settingWidths;
    m_settingWidths = true;
    m_frozen->horizontalHeader()->setMinimumSectionSize(horizontalHeader()->minimumSectionSize());
    m_frozen->verticalHeader()->setMinimumSectionSize(verticalHeader()->minimumSectionSize());
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // The overlay shows only the leading columns the grid shows, each at the grid's width.
        const bool frozen = c < m_frozenCount && !isColumnHidden(c);
        m_frozen->setColumnHidden(c, !frozen);
        if (frozen) m_frozen->setColumnWidth(c, columnWidth(c));
    }
    // Rows differ from the default only once one was hidden or given its own height.
    const bool rowsDiffer = m_rowsResized || verticalHeader()->hiddenSectionCount() > 0 ||
                            m_frozen->verticalHeader()->hiddenSectionCount() > 0;
    // In the common case rowsDiffer is false and this loop is skipped entirely, so very large
    // grids are not walked.
    for (int r = 0; rowsDiffer && r < m_model->rowCount(); ++r) {
        m_frozen->setRowHidden(r, isRowHidden(r));
        if (!isRowHidden(r) && m_frozen->rowHeight(r) != rowHeight(r))
            m_frozen->setRowHeight(r, rowHeight(r));
    }
    m_settingWidths = old;
}

void ScoreGrid::placeFrozen()
{
    if (!m_frozen) return;
    const int width = frozenWidth();
    // Leading columns that take most of the grid would leave too little to scroll into view.
    const bool show = m_frozenCount > 0 && width > 0 && width * 5 <= viewport()->width() * 3;
    m_frozen->setVisible(show);
    if (!show) return;
    // The overlay sits right of the vertical header when that header is shown, inside the frame.
    // Its extra 2 pixels hold the border line, and its height covers the horizontal header plus
    // the viewport. Its scroll position is then copied from the grid.
    m_frozen->setGeometry(verticalHeader()->isVisible() ? verticalHeader()->width() + frameWidth()
                                                        : frameWidth(),
                          frameWidth(), width + 2, viewport()->height() + horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void ScoreGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Resizing changes the viewport width, and with it both the 3/5 test and the overlay's height.
    placeFrozen();
}

void ScoreGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Geometry updates move the headers and scroll bars, so the overlay is placed again.
    placeFrozen();
}

QModelIndex ScoreGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // A cell reached with the keys does not hide under the frozen columns.
    if (frozenColumnsShown() && current.isValid() && current.column() >= m_frozenCount) {
        const int left = visualRect(current).left();
        if (left < frozenWidth())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - frozenWidth());
    }
    return current;
}

void ScoreGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // The frozen columns are always in view; scrolling to them would only move the rest.
    if (frozenColumnsShown() && index.column() < m_frozenCount) {
        // The vertical scroll still happens; only the horizontal position is put back.
        const int keep = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(keep);
        return;
    }
    QTableView::scrollTo(index, hint);
}

bool ScoreGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // The guard is given the grid row. Without a guard every edit is allowed, and programmatic
    // triggers always pass.
    if (trigger != QAbstractItemView::NoEditTriggers && trigger != QAbstractItemView::CurrentChanged &&
        index.isValid() && m_guard && !m_guard(index.row() + 1, index.column()))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool ScoreGrid::startEdit(int row, int column)
{
    // The grid row maps to model row − 1. Using the DoubleClicked trigger makes the guard apply;
    // the result tells whether editing began.
    const QModelIndex index = m_model->index(row - 1, column);
    if (!index.isValid()) return false;
    setCurrentIndex(index);
    return edit(index, QAbstractItemView::DoubleClicked, nullptr);
}

void ScoreGrid::commitData(QWidget *editor)
{
    QTableView::commitData(editor);
    const QModelIndex i = currentIndex();
    // editCompleted carries the grid row of the current cell once the model holds the edit.
    if (i.isValid()) emit editCompleted(i.row() + 1, i.column());
}

void ScoreGrid::mousePressEvent(QMouseEvent *event)
{
    // The right button is reported with its global position before normal handling, as in the
    // overlay.
    if (event->button() == Qt::RightButton) emit rightButtonPressed(event->globalPosition().toPoint());
    QTableView::mousePressEvent(event);
}

void ScoreGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) emit rightButtonReleased(event->globalPosition().toPoint());
    QTableView::mouseReleaseEvent(event);
}

} // namespace marqivo::ui
