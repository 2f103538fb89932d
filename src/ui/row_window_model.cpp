// SPDX-License-Identifier: GPL-3.0-or-later
// The window of rows over a longer model.
#include "ui/row_window_model.h"

#include <algorithm>

namespace ui {

// Presents a sliding stretch of a source model as a table, adding m_first to a row on the way to
// the source and subtracting it on the way back. Row and layout signals of the source, like
// move_to(), lead to source_rows_changed(), which fits m_size to the source and then refreshes
// rows; resets and plain data changes have their own paths. m_size is stored, not computed on
// demand, because views must see the old row count until a change is announced.
RowWindowModel::RowWindowModel(QAbstractItemModel* source, int rows, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_capacity(std::max(1, rows)) {
    m_size = wanted_size();
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
            &RowWindowModel::beginResetModel);
    // m_first and m_size change between the two halves of the reset, when views expect it.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        m_first = 0;
        m_size = wanted_size();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { source_rows_changed(first); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int) { source_rows_changed(first); });
    // A move or a new layout can affect any row, so the whole window is refreshed.
    connect(source, &QAbstractItemModel::rowsMoved, this, [this] { source_rows_changed(0); });
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] { source_rows_changed(0); });
    connect(source, &QAbstractItemModel::dataChanged, this, &RowWindowModel::source_data_changed);
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            &RowWindowModel::headerDataChanged);
}

int RowWindowModel::last_first() const {
    // With 1000 source rows and a capacity of 300 this is 700; a source shorter than the window
    // gives 0.
    return m_source ? std::max(0, m_source->rowCount() - m_capacity) : 0;
}

int RowWindowModel::wanted_size() const {
    if (!m_source) return 0;
    return std::clamp(m_source->rowCount() - m_first, 0, m_capacity);
}

void RowWindowModel::move_to(int first) {
    first = std::clamp(first, 0, last_first());
    if (first == m_first) return;
    m_first = first;
    source_rows_changed(first);
}

void RowWindowModel::source_rows_changed(int source_row) {
    // Rows gone from the end of the source: the window starts early enough to stay full.
    if (m_first > last_first()) m_first = last_first();
    const int size = wanted_size();
    // Size changes are announced at the window's end wherever the source changed: growing from 5
    // to 8 inserts rows 5 to 7, and the dataChanged below corrects the rows before them.
    if (size > m_size) {
        beginInsertRows(QModelIndex(), m_size, size - 1);
        m_size = size;
        endInsertRows();
    } else if (size < m_size) {
        beginRemoveRows(QModelIndex(), size, m_size - 1);
        m_size = size;
        endRemoveRows();
    }
    // A change above the window shifts all its rows, hence the 0; one below it refreshes nothing.
    const int from = std::max(0, source_row - m_first);
    if (from < m_size) {
        Q_EMIT dataChanged(index(from, 0), index(m_size - 1, columnCount() - 1));
    }
}

void RowWindowModel::source_data_changed(const QModelIndex& top_left,
                                         const QModelIndex& bottom_right, const QList<int>& roles) {
    // With m_first 100 and 50 rows held, source rows 90 to 110 become window rows 0 to 10, while
    // 160 to 170 give top 60 and bottom 49 and are dropped.
    const int top = std::max(top_left.row() - m_first, 0);
    const int bottom = std::min(bottom_right.row() - m_first, m_size - 1);
    if (top > bottom) return;
    Q_EMIT dataChanged(index(top, top_left.column()), index(bottom, bottom_right.column()), roles);
}

QModelIndex RowWindowModel::to_source(const QModelIndex& index) const {
    if (!index.isValid() || !m_source) return {};
    return m_source->index(m_first + index.row(), index.column());
}

QModelIndex RowWindowModel::from_source(const QModelIndex& source) const {
    if (!source.isValid()) return {};
    const int row = source.row() - m_first;
    if (row < 0 || row >= m_size) return {};
    return index(row, source.column());
}

int RowWindowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_size;
}

int RowWindowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant RowWindowModel::data(const QModelIndex& index, int role) const {
    return to_source(index).data(role);
}

QVariant RowWindowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_source) return {};
    // Row headers follow the source's numbering; columns are not shifted.
    if (orientation == Qt::Vertical) section += m_first;
    return m_source->headerData(section, orientation, role);
}

Qt::ItemFlags RowWindowModel::flags(const QModelIndex& index) const {
    const QModelIndex source = to_source(index);
    // A valid source index implies that m_source still exists.
    return source.isValid() ? m_source->flags(source) : Qt::NoItemFlags;
}

}  // namespace ui
