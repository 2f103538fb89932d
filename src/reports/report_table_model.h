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
    explicit ReportTableModel(QStringList headings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QStringList& headings() const { return m_headings; }
    const QList<QStringList>& rows() const { return m_rows; }

    // Replaces every row; an empty list empties the table.
    void set_rows(QList<QStringList> rows);

  private:
    QStringList m_headings;
    QList<QStringList> m_rows;
};

}  // namespace reports
