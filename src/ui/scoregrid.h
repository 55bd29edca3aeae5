// SPDX-License-Identifier: GPL-3.0-or-later
// ScoreGrid: the table control of every page. Grid row 0 is the fixed header row (the view's
// horizontal header); data rows are 1 … rowCount() - 1. Each data row may carry the ID of the
// database record it shows (never displayed). Cells hold texts, integers or reals and show them
// by the program's number rules.
#pragma once

#include "data/celltable.h"
#include "data/lazyrows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QTableView>
#include <functional>
#include <memory>

namespace marqivo::ui {

class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setTable(CellTable table, QList<qint64> ids);
    // Shows the rows of `rows` a screenful at a time, fetched as the view asks for them; edits
    // are held in it until the content is replaced. Without rows it shows one empty row, as
    // setTable does.
    void setLazyRows(const QStringList &header, std::unique_ptr<LazyRows> rows);
    // After a save: the same records in the same order, read afresh from `rows` (which holds
    // their IDs in the grid's order), with the header, the current cell, the selection and the
    // scroll position kept. False, with nothing changed, when `rows` holds another number of rows.
    bool showStoredRows(std::unique_ptr<LazyRows> rows);
    bool isLazy() const { return bool(m_lazy); }
    LazyRows *lazyRows() const { return m_lazy.get(); }
    // Every row in memory: what needs the grid as one table (a save, class ranking, export)
    // gets it from here. Lazy rows are read in once, edits included, and the model holds them
    // from then on; a read that fails gives its reason and changes nothing.
    Status loadEveryRow() const;
    // The same for a caller that needs the table itself: a read that fails leaves the rows as
    // they were (the header alone for lazy rows) and is told through readFailed().
    const CellTable &table() const;
    const QList<qint64> &ids() const { return m_lazy ? m_lazy->ids() : m_ids; }
    // Grid rows (row 0 = header) without reading them.
    int gridRowCount() const { return m_lazy ? m_lazy->rowCount() + 1 : m_table.rowCount(); }
    // Every row, header first, read one at a time: a lazy grid is not read in for it (an export
    // of the whole grade). Valid while the model's content stays.
    TableRows rows() const;
    // The cells of one column for every data row, a table of that column only (header first),
    // for sorting; a lazy grid reads the column from the database.
    Result<CellTable> columnTable(int column) const;

    // Grid coordinates (row 0 = header).
    void setCell(int row, int column, const Cell &value);
    // A lazy row that cannot be read shows empty cells; the failure is told through readFailed().
    Cell cell(int row, int column) const;
    void setGridRowCount(int rows);
    void insertGridRow(int position, const QString &heading);
    // After a save: the records' IDs (new rows got theirs). Lazy rows are never new ones; where
    // every row was saved they are read afresh from the database from now on.
    void setIds(QList<qint64> ids, bool everyRowSaved = false)
    {
        if (m_lazy) {
            if (everyRowSaved) m_lazy->forgetEdits();
            return;
        }
        ids.resize(m_table.dataRowCount());
        m_ids = std::move(ids);
    }
    // Replaces the data rows' cells in place (sorting); ids and edits travel with their rows.
    void reorderRows(const QList<int> &newOrderOfDataRows);
    // The row header's text of a data row (grid row from 1); none shows no row header text.
    void setRowLabels(std::function<QString(int gridRow)> labels);

signals:
    // The rows could not be read: once for the content shown, with the reason.
    void readFailed(const QString &why) const;

private:
    void tellReadFailure(const Status &read) const;

    // Lazy: the header row only, with the rows in m_lazy.
    mutable CellTable m_table;
    mutable QList<qint64> m_ids;
    mutable std::unique_ptr<LazyRows> m_lazy;
    mutable bool m_toldReadFailure = false; // for the content shown
    std::function<QString(int)> m_rowLabels;
};

class FrozenColumns;

class ScoreGrid : public QTableView
{
    Q_OBJECT
public:
    explicit ScoreGrid(QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_model; }

    // Replaces the whole content; ids (one per data row) may be empty.
    void setTable(CellTable table, QList<qint64> ids = {});
    // The same for a large load, its rows fetched as they come into view (see GridModel).
    void setLazyRows(const QStringList &header, std::unique_ptr<LazyRows> rows);
    const CellTable &table() const { return m_model->table(); }
    const QList<qint64> &rowIds() const { return m_model->ids(); }

    void setCell(int row, int column, const Cell &value) { m_model->setCell(row, column, value); }
    QString getCell(int row, int column) const { return cellText(m_model->cell(row, column)); }

    int gridRowCount() const { return m_model->gridRowCount() < 1 ? 1 : m_model->gridRowCount(); }
    int gridColumnCount() const { return m_model->columnCount(); }
    // 1 keeps the header row and drops the data rows; 0 or less is ignored.
    void setGridRowCount(int rows);

    // The cursor cell in grid coordinates; row 0 when there is no cursor row.
    int currentGridRow() const;
    int currentGridColumn() const;

    void insertGridRow(int position = -1, const QString &heading = {});

    // 0 hides the row or column.
    void setGridRowHeight(int row, int height);
    void setGridColumnWidth(int column, int width);
    bool isGridRowHidden(int row) const { return row >= 1 && isRowHidden(row - 1); }
    bool isGridColumnHidden(int column) const { return isColumnHidden(column); }

    // Applied to every row / column (hidden ones shown again); at least 6 pixels shown, negative
    // values ignored.
    void setUniformRowHeight(int height);
    void setUniformColumnWidth(int width);
    int uniformRowHeight() const { return m_rowHeight; }
    int uniformColumnWidth() const { return m_columnWidth; }

    // Before an in-place edit starts; returning false refuses it silently.
    void setEditGuard(std::function<bool(int row, int column)> guard) { m_guard = std::move(guard); }
    bool mayEdit(int row, int column) const { return !m_guard || m_guard(row, column); }
    // Starts the in-place editor of a cell as a double click does; false when refused.
    bool startEdit(int row, int column);

    // A column the teacher widened or narrowed by dragging keeps its width through every reload
    // of the grid until the program ends; the uniform width commands set every column again.
    int draggedColumnWidth(int column) const { return m_dragged.value(column, -1); }

    // The sort arrow in the header of the sorted column; a reload clears it.
    void showSortIndicator(int column, bool descending);
    void clearSortIndicator();
    int sortIndicatorColumn() const;

    // The leading columns that stay in view while the grid scrolls to the right (the names). They
    // are left to scroll when they would take more than three fifths of the grid's width.
    void setFrozenColumnCount(int count);
    int frozenColumnCount() const { return m_frozenCount; }
    // The view over the frozen columns (nullptr until there are any); it shares the model, the
    // selection and the edit rules.
    QTableView *frozenView() const;
    bool frozenColumnsShown() const;

    // The row header's texts (hidden without them).
    void setRowLabels(std::function<QString(int gridRow)> labels);
    // A text shown in the empty grid (what to do when there is nothing yet); empty shows nothing.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void headerClicked(int row, int column);
    void editCompleted(int row, int column);
    void rightButtonPressed(const QPoint &globalPos);
    void rightButtonReleased(const QPoint &globalPos);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void commitData(QWidget *editor) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;

private:
    friend class FrozenColumns;
    // The uniform width with the dragged widths over it; no drag is recorded meanwhile.
    void applyColumnWidths();
    void syncFrozen();
    void placeFrozen();
    int frozenWidth() const;

    GridModel *m_model;
    std::function<bool(int, int)> m_guard;
    int m_rowHeight = 24;
    int m_columnWidth = 80;
    QHash<int, int> m_dragged;
    bool m_settingWidths = false;
    int m_frozenCount = 0;
    bool m_rowsResized = false; // a row got its own height (then the frozen rows follow each)
    FrozenColumns *m_frozen = nullptr;
    QString m_emptyText;
};

} // namespace marqivo::ui
