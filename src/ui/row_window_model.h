// SPDX-License-Identifier: GPL-3.0-or-later
// A table model that shows a window of a few hundred consecutive rows of a longer model.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace ui {

// The rows [first, first + size) of the source, size at most `rows`: a view over it keeps per
// row only what the window holds, however many rows the source has. Moving the window changes
// which source rows its rows show without inserting or removing any; the source's own changes
// (rows added, data changed, reset) reach the window's rows they touch.
class RowWindowModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    RowWindowModel(QAbstractItemModel* source, int rows, QObject* parent = nullptr);

    QAbstractItemModel* source() const { return m_source; }
    // The source row of the window's first row.
    int first() const { return m_first; }
    // The most rows the window holds.
    int capacity() const { return m_capacity; }
    // The first row the window can start at and still be full.
    int last_first() const;
    // Shows the source rows from `first` on (kept within the source); the window's rows keep
    // their numbers and show their new source rows.
    void move_to(int first);

    QModelIndex to_source(const QModelIndex& index) const;
    // The window's index of a source index, or an invalid one when the row is outside it.
    QModelIndex from_source(const QModelIndex& source) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    int wanted_size() const;
    // The source's rows from `source_row` on may show other data: the window's size follows the
    // source and its rows from there are drawn again.
    void source_rows_changed(int source_row);
    void source_data_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                             const QList<int>& roles);

    QPointer<QAbstractItemModel> m_source;
    int m_capacity;
    int m_first = 0;
    int m_size = 0;
};

}  // namespace ui
