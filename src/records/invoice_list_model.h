// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list as a windowed table model: every invoice has its row from the start, only the
// pages around what the view shows are held, and the long reads (the count of the list, the
// matches of a search) run on a worker, so ten years of sales open and scroll as one day's.
#pragma once

#include "records/invoice_records.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace store {
class RunCancel;
}

namespace records {

// A cell text of the list as it is drawn inside right-to-left text: a number, name, phone or
// date is an isolated run that keeps its own order whatever stands beside it ("+98..." keeps its
// plus at the left, a date its time at the right). row_texts holds the texts before this step.
QString shown_cell_text(int column, const QString& text);

// The text colour of a refunded invoice's row.
inline const QColor kRefundedText{0x9e, 0x9e, 0x9e};

class InvoiceListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = 7;
    static constexpr int kPageRows = 128;
    // A few screens of rows: the pages in sight and those just left.
    static constexpr int kCachedPages = 12;
    // More number matches than this and the text is taken for no invoice number.
    static constexpr int kMostNumberMatches = 256;
    // The rows a worker found join the view this many at a time, one step per turn of the
    // screen's event loop: each step costs the screen's thread in proportion.
    static constexpr int kRowsPerStep = 16384;

    explicit InvoiceListModel(InvoiceRecords records, QObject* parent = nullptr,
                              int page_rows = kPageRows);
    ~InvoiceListModel() override;

    // Every invoice, newest first: the total in whole tomans and the local Jalali date. The first
    // page is read at once and the rest of the list counted on a worker, the rows growing as the
    // count goes. Throws SqlError, leaving the list empty.
    void show_all();
    // The invoices matching the text (taken exactly as typed) by LIKE on the number, name or
    // phone: the total with its decimals and the local date and time as YYYY-MM-DD HH:MM:SS. An
    // invoice number or its six-digit tail shows its invoices at once from the indexes; every
    // match is streamed from a worker, newest first, each in its place. Throws SqlError, leaving
    // the list empty.
    void show_search(const QString& search);

    // Whether the count of the list or the search has run to its end.
    bool complete() const { return m_complete; }
    // How many invoices the model holds in memory.
    int held_rows() const;

    // The seven cell texts of a row as the list shows them, before shown_cell_text (a signed
    // total already isolates its amount); empty texts for a row that cannot be read.
    QStringList row_texts(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Reads the refunds again, after one was made: a refunded invoice is drawn grey with its
    // reason as its tooltip.
    void forget_refunds();

  Q_SIGNALS:
    // The count or the search ended; `error` is the failure's own text when it did not finish.
    void completed(const QString& error);

  private:
    // Stops the worker and empties the model for a new list; `search` names the new one.
    void begin_restart(std::optional<QString> search);
    void start_count();
    void start_stream(const QString& search);
    void add_positions(int generation, const QList<ListPosition>& positions, qint64 counted);
    void add_matches(int generation, const QList<ListedInvoice>& bunch);
    void schedule_step();
    // Moves the next few of the rows found into the view; the last step ends the list.
    void take_step(int generation);
    void place_matches(std::span<const ListedInvoice> bunch);
    void end_list();
    // Moves the bunch's rows in at the end of the streamed ones, before the unmet number
    // matches.
    void append_streamed(std::span<const ListedInvoice> rows);
    // Gives the next streamed row its id, and its page when that page is held or there is room.
    void take_streamed(const ListedInvoice& invoice);
    // The first streamed rows, which arrive whole and may be held as they come; the stream
    // carries only the id of the others, whose pages are read when they are shown.
    int held_streamed_rows() const { return kCachedPages * m_page_rows; }
    void finish(int generation, const QString& error);

    // The invoice of a row, read with its page when it is not held; null when it cannot be read.
    const ListedInvoice* invoice_at(int row) const;
    QList<ListedInvoice> read_page(int page) const;
    int page_size(int page) const;
    void hold_page(int page, QList<ListedInvoice> rows) const;
    // A cell's text, made when the view asks for it: only the rows in sight are ever formatted.
    QString cell_text(const ListedInvoice& invoice, int column) const;
    // The reason the invoice of the row was refunded, or an empty text; read with its page's
    // when the row is first drawn.
    QString refund_reason(int row, qint64 invoice_id) const;

    InvoiceRecords m_records;
    int m_page_rows;
    std::optional<QString> m_search;
    int m_rows = 0;
    bool m_complete = true;
    int m_generation = 0;
    std::shared_ptr<store::RunCancel> m_cancel;
    // What the worker found that the view has not taken yet, and how its run ended.
    int m_counted = 0;
    QList<ListedInvoice> m_arrived;
    bool m_step_scheduled = false;
    bool m_worker_done = false;
    QString m_worker_error;

    // The full list: the position of the last invoice of every page counted so far.
    QList<ListPosition> m_page_ends;
    // A search: the ids of the streamed matches in order, then the number matches found on the
    // indexes that the stream has not reached yet (each is met in its turn).
    std::vector<qint64> m_streamed_ids;
    QList<ListedInvoice> m_unmet;

    // The pages held, by number, and their use from the least recent on.
    mutable QHash<int, QList<ListedInvoice>> m_pages;
    mutable QList<int> m_page_use;
    mutable QSet<int> m_unreadable_pages;
    mutable QHash<qint64, QString> m_refund_reasons;
};

}  // namespace records
