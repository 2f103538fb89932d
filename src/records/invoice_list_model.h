// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list as a table model that reads its rows in batches as the view scrolls, so that
// ten years of sales open as fast as one day's.
#pragma once

#include "records/invoice_records.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <optional>

namespace records {

// A cell text of the list as it is drawn inside right-to-left text: a number, name, phone or
// date is an isolated run that keeps its own order whatever stands beside it ("+98..." keeps its
// plus at the left, a date its time at the right). row_texts holds the texts before this step.
QString shown_cell_text(int column, const QString& text);

class InvoiceListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = 7;
    static constexpr int kDefaultBatch = 64;

    explicit InvoiceListModel(InvoiceRecords records, QObject* parent = nullptr,
                              int batch_size = kDefaultBatch);

    // Every invoice, newest first: the total in whole tomans and the local Jalali date. The
    // first batch is read at once. Throws SqlError, leaving the list empty.
    void show_all();
    // The invoices matching the text (taken exactly as typed): the total with its decimals and
    // the local date and time as YYYY-MM-DD HH:MM:SS.
    void show_search(const QString& search);

    // The seven cell texts of a row as the list shows them, before shown_cell_text (a signed
    // total already isolates its amount).
    QStringList row_texts(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    // Reads the next batch. A failure ends the list where it is and goes to standard error.
    void fetchMore(const QModelIndex& parent) override;

  private:
    void restart(std::optional<QString> search);
    // The rows of the next batch; the position moves on only when the read succeeded.
    QList<ListedInvoice> read_next_batch();
    // A cell's text, made when the view asks for it: only the rows in sight are ever formatted.
    QString cell_text(const ListedInvoice& invoice, int column) const;

    InvoiceRecords m_records;
    int m_batch_size;
    std::optional<QString> m_search;
    std::optional<ListPosition> m_last;
    bool m_complete = true;
    QList<ListedInvoice> m_rows;
};

}  // namespace records
