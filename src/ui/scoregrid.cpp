// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/scoregrid.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace marqivo::ui {

// ---- GridModel -------------------------------------------------------------------------------

int GridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_table.dataRowCount(); }
int GridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_table.columnCount; }

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellText(m_table.cell(index.row() + 1, index.column()));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return cellText(m_table.cell(0, section));
    return m_table.cell(section + 1, -1).isValid() ? QVariant() : QVariant(section + 1);
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    m_table.setCell(index.row() + 1, index.column(), value.toString());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void GridModel::setTable(CellTable table, QList<qint64> ids)
{
    beginResetModel();
    m_table = std::move(table);
    if (m_table.rows.isEmpty())
        m_table.rows.append(QList<Cell>(m_table.columnCount));
    ids.resize(m_table.dataRowCount());
    m_ids = std::move(ids);
    endResetModel();
}

void GridModel::setCell(int row, int column, const Cell &value)
{
    if (row < 0 || row >= m_table.rowCount() || column < 0 || column >= m_table.columnCount)
        return;
    m_table.setCell(row, column, value);
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, column, column);
    } else {
        const QModelIndex i = index(row - 1, column);
        emit dataChanged(i, i);
    }
}

void GridModel::setGridRowCount(int rows)
{
    if (rows <= 0)
        return;
    if (m_table.rows.isEmpty())
        m_table.rows.append(QList<Cell>(m_table.columnCount));
    const int current = m_table.rowCount();
    if (rows < current) {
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
    if (m_table.rows.isEmpty())
        m_table.rows.append(QList<Cell>(m_table.columnCount));
    if (position < 1 || position >= m_table.rowCount())
        position = m_table.rowCount();
    beginInsertRows({}, position - 1, position - 1);
    QList<Cell> row(m_table.columnCount);
    if (!heading.isEmpty() && m_table.columnCount > 0)
        row[0] = heading;
    m_table.rows.insert(position, row);
    m_ids.insert(position - 1, 0);
    endInsertRows();
}

void GridModel::reorderRows(const QList<int> &order)
{
    if (order.size() != m_table.dataRowCount())
        return;
    QList<QList<Cell>> rows;
    QList<qint64> ids;
    rows.reserve(order.size() + 1);
    ids.reserve(order.size());
    rows.append(m_table.rows.first());
    for (int from : order) {
        rows.append(m_table.rows[from + 1]);
        ids.append(m_ids.value(from));
    }
    m_table.rows = std::move(rows);
    m_ids = std::move(ids);
    if (!order.isEmpty())
        emit dataChanged(index(0, 0), index(int(order.size()) - 1, m_table.columnCount - 1));
}

// ---- ScoreGrid -------------------------------------------------------------------------------

ScoreGrid::ScoreGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    horizontalHeader()->setDefaultSectionSize(m_columnWidth);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) { emit headerClicked(0, column); });
}

void ScoreGrid::setTable(CellTable table, QList<qint64> ids)
{
    m_model->setTable(std::move(table), std::move(ids));
    // The last uniform sizes stay when the content is replaced.
    setUniformRowHeight(m_rowHeight);
    setUniformColumnWidth(m_columnWidth);
}

void ScoreGrid::setGridRowCount(int rows) { m_model->setGridRowCount(rows); }

int ScoreGrid::currentGridRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

int ScoreGrid::currentGridColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

void ScoreGrid::insertGridRow(int position, const QString &heading) { m_model->insertGridRow(position, heading); }

void ScoreGrid::setGridRowHeight(int row, int height)
{
    if (row < 1 || row >= gridRowCount() || height < 0)
        return;
    if (height == 0) {
        setRowHidden(row - 1, true);
        return;
    }
    setRowHidden(row - 1, false);
    setRowHeight(row - 1, std::max(height, 6));
}

void ScoreGrid::setGridColumnWidth(int column, int width)
{
    if (column < 0 || column >= gridColumnCount() || width < 0)
        return;
    if (width == 0) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    setColumnWidth(column, std::max(width, 6));
}

void ScoreGrid::setUniformRowHeight(int height)
{
    m_rowHeight = height;
    const int rows = m_model->rowCount();
    for (int r = 0; r < rows; ++r)
        if (isRowHidden(r))
            setRowHidden(r, false);
    if (height >= 0) {
        verticalHeader()->setMinimumSectionSize(6);
        verticalHeader()->setDefaultSectionSize(std::max(height, 6));
    }
}

void ScoreGrid::setUniformColumnWidth(int width)
{
    m_columnWidth = width;
    const int columns = m_model->columnCount();
    for (int c = 0; c < columns; ++c)
        setColumnHidden(c, false);
    if (width >= 0) {
        horizontalHeader()->setMinimumSectionSize(6);
        horizontalHeader()->setDefaultSectionSize(std::max(width, 6));
        for (int c = 0; c < columns; ++c)
            setColumnWidth(c, std::max(width, 6));
    }
}

bool ScoreGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (trigger != QAbstractItemView::NoEditTriggers && trigger != QAbstractItemView::CurrentChanged &&
        index.isValid() && m_guard && !m_guard(index.row() + 1, index.column()))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool ScoreGrid::startEdit(int row, int column)
{
    const QModelIndex index = m_model->index(row - 1, column);
    if (!index.isValid())
        return false;
    setCurrentIndex(index);
    return edit(index, QAbstractItemView::DoubleClicked, nullptr);
}

void ScoreGrid::commitData(QWidget *editor)
{
    QTableView::commitData(editor);
    const QModelIndex i = currentIndex();
    if (i.isValid())
        emit editCompleted(i.row() + 1, i.column());
}

void ScoreGrid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        emit rightButtonPressed(event->globalPosition().toPoint());
    QTableView::mousePressEvent(event);
}

void ScoreGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        emit rightButtonReleased(event->globalPosition().toPoint());
    QTableView::mouseReleaseEvent(event);
}

} // namespace marqivo::ui
