// SPDX-License-Identifier: GPL-3.0-or-later
// The standard invoice screen: customer fields, product drop-down with a typed quantity, lines.
#pragma once

#include "sales/invoice_store.h"
#include "sales/product_choice.h"
#include "ui/context.h"
#include "ui/unsaved_work.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace printing {
class Printers;
}

namespace sales {

class PaymentBox;

class InvoicePage : public QWidget, public ui::UnsavedWork {
    Q_OBJECT
  public:
    // `printers` serve the print offer after a save.
    InvoicePage(ui::Context& context, printing::Printers& printers, QWidget* parent = nullptr);

    const QList<InvoiceLine>& invoice_items() const { return m_invoice_items; }
    // Asks first when lines were added and not saved.
    bool confirm_leaving() override;

  public Q_SLOTS:
    void add_to_invoice();
    void remove_invoice_item();
    void update_total();
    void save_invoice();
    // The back and cancel buttons: the main screen, once the lines may be discarded.
    void leave();

  Q_SIGNALS:
    void main_menu_requested();

  private:
    QWidget* create_customer_box();
    QWidget* create_product_box();
    QWidget* create_items_box();
    QWidget* create_total_row();
    QWidget* create_button_row();

    ui::Context& m_context;
    printing::Printers& m_printers;
    QList<InvoiceLine> m_invoice_items;
    ProductChoice* m_entries = nullptr;
    QLineEdit* m_customer_name = nullptr;
    QLineEdit* m_customer_phone = nullptr;
    QComboBox* m_product_combo = nullptr;
    QLineEdit* m_quantity_entry = nullptr;
    QTreeWidget* m_invoice_tree = nullptr;
    QLabel* m_total_label = nullptr;
    PaymentBox* m_payment = nullptr;
    // The number of the last save whose commit went unconfirmed, until the lines are stored or
    // given up: saved again, the sale keeps it and is never stored twice.
    QString m_unconfirmed_number;
};

}  // namespace sales
