// SPDX-License-Identifier: GPL-3.0-or-later
// The report table's rows as the view shows them: headed columns of ready-made cell texts.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace reports {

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
    // The cells as made, for the workbook; the view shows them through data().
    const QList<QStringList>& rows() const { return m_rows; }

    // Replaces every row; an empty list empties the table.
    void set_rows(QList<QStringList> rows);

  private:
    QStringList m_headings;
    QList<int> m_number_columns;
    QList<QStringList> m_rows;
};

}  // namespace reports
