// SPDX-License-Identifier: GPL-3.0-or-later
// The details of one listed invoice: its header as the list showed it, its lines, printing it
// again and its workbook.
#pragma once

#include "sales/invoice_store.h"
#include "ui/context.h"

#include <QDialog>
#include <QStringList>

namespace records {

class InvoiceDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // `row` holds the seven cell texts of the list row. Reads the lines; throws SqlError.
    InvoiceDetailsDialog(ui::Context& context, const QStringList& row);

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
    qint64 m_invoice_id = 0;
    QList<sales::InvoiceLine> m_items;
};

}  // namespace records
