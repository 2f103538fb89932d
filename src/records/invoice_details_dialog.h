// SPDX-License-Identifier: GPL-3.0-or-later
// The details of one listed invoice: its header as the list showed it, its lines, printing it
// again and its workbook.
#pragma once

#include "sales/invoice_store.h"
#include "ui/context.h"

#include <QDialog>
#include <QStringList>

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

  public Q_SLOTS:
    void print_invoice();
    void export_invoice_to_excel();

  private:
    QWidget* create_title_row(const QString& invoice_number);
    QWidget* create_info_box(const QStringList& row);
    QWidget* create_items_box();
    QWidget* create_button_row();

    ui::Context& m_context;
    printing::Printers& m_printers;
    qint64 m_invoice_id = 0;
    QList<sales::InvoiceLine> m_items;
};

// Reads the invoice's header again, asks for a path and writes the workbook of the given lines
// and their sum; says where it went, or shows the failure. A cancelled save dialog writes
// nothing.
void export_invoice_to_excel(ui::Context& context, qint64 invoice_id,
                             const QList<sales::InvoiceLine>& lines);

}  // namespace records
