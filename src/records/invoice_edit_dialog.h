// SPDX-License-Identifier: GPL-3.0-or-later
// Editing a saved invoice: its customer fields and its lines, saved in one transaction.
#pragma once

#include "records/invoice_records.h"
#include "sales/product_choice.h"
#include "ui/context.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace sales {
class PaymentBox;
}

namespace records {

class InvoiceEditDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 700;

    // Opens on what was read of the invoice; reads the products for the drop-down.
    InvoiceEditDialog(ui::Context& context, qint64 invoice_id, const QString& invoice_number,
                      const EditableInvoice& invoice);

    const QList<EditedLine>& lines() const { return m_lines; }

  public Q_SLOTS:
    void load_invoice_items();
    double update_total();
    void add_to_invoice();
    void remove_invoice_item();
    void save_edited_invoice();

  Q_SIGNALS:
    // After a save was confirmed and the dialog closed: the list reloads.
    void invoice_saved();

  private:
    QWidget* create_items_box();
    QWidget* create_total_row(const EditableInvoice& invoice);
    QWidget* create_button_row();
    QList<sales::InvoiceLine> invoice_lines() const;

    ui::Context& m_context;
    InvoiceRecords m_records;
    qint64 m_invoice_id;
    QString m_invoice_number;
    QList<EditedLine> m_lines;
    sales::ProductChoice* m_entries = nullptr;
    QLineEdit* m_customer_name = nullptr;
    QLineEdit* m_customer_phone = nullptr;
    QComboBox* m_product_combo = nullptr;
    QLineEdit* m_quantity_entry = nullptr;
    QTreeWidget* m_items_tree = nullptr;
    QLabel* m_total_label = nullptr;
    // Asks how a changed total is paid; the stored payment until the total changes.
    sales::PaymentBox* m_payment = nullptr;
    double m_stored_total = 0.0;
};

}  // namespace records
