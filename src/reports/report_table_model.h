// SPDX-License-Identifier: GPL-3.0-or-later
// The report table's rows as the view shows them: headed columns whose cell texts are made
// from the report's figures when a row is first shown or exported.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <functional>

namespace reports {

// The cells of one row of a report, from left to right, by its place in the report.
using RowCells = std::function<QStringList(int row)>;

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // The cells of `number_columns` begin with a number ("-1,500.0 تومان", "3 قلم"), which is
    // shown with its sign where it belongs inside the right-to-left table.
    ReportTableModel(QStringList headings, QList<int> number_columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QStringList& headings() const { return m_headings; }
    // Every row's cells, for the workbook; the rows not made yet are made now. The view shows
    // them through data().
    const QList<QStringList>& rows() const;

    // Replaces every row with `count` rows whose cells `cells` makes, once for each row, when
    // it is first asked for; no rows empties the table.
    void set_rows(int count, RowCells cells);
    void clear() { set_rows(0, {}); }

  private:
    const QStringList& row_cells(int row) const;

    QStringList m_headings;
    QList<int> m_number_columns;
    RowCells m_make_cells;
    mutable QList<QStringList> m_rows;  // a row's cells once made; empty until then
};

}  // namespace reports
