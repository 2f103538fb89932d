// SPDX-License-Identifier: GPL-3.0-or-later
// The details of one listed invoice: its header as the list showed it, its lines, the history
// of its changes, printing it again, its workbook and its refund.
#pragma once

#include "sales/invoice_store.h"
#include "shift/sale_changes.h"
#include "ui/context.h"

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTreeWidget;

namespace printing {
class Printers;
}

namespace records {

class InvoiceDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // `row` holds the seven cell texts of the list row; `printers` serve its printing. Reads
    // the lines; throws SqlError.
    InvoiceDetailsDialog(ui::Context& context, printing::Printers& printers,
                         const QStringList& row);

    const QList<sales::InvoiceLine>& items() const { return m_items; }

    const QList<shift::RecordedChange>& changes() const { return m_changes; }

  public Q_SLOTS:
    void print_invoice();
    void export_invoice_to_excel();
    // Opens the refund of the whole invoice (administrators only; the button shows for them).
    void refund_invoice();

  Q_SIGNALS:
    void invoice_refunded();

  private:
    QWidget* create_title_row(const QString& invoice_number);
    QWidget* create_info_box(const QStringList& row);
    QWidget* create_items_box();
    QWidget* create_button_row();
    QWidget* create_history_box();
    void fill_history();

    ui::Context& m_context;
    printing::Printers& m_printers;
    qint64 m_invoice_id = 0;
    QList<sales::InvoiceLine> m_items;
    QList<shift::RecordedChange> m_changes;
    QString m_invoice_number;
    QWidget* m_history_box = nullptr;
    QTreeWidget* m_history = nullptr;
    QPushButton* m_refund_button = nullptr;
};

// Reads the invoice's header again, asks for a path and writes the workbook of the given lines
// and their sum; says where it went, or shows the failure. A cancelled save dialog writes
// nothing.
void export_invoice_to_excel(ui::Context& context, qint64 invoice_id,
                             const QList<sales::InvoiceLine>& lines);

}  // namespace records
