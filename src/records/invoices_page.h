// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list screen: every invoice newest first, the search, and the details and editing
// dialogs of the selected invoice.
#pragma once

#include "ui/context.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QLineEdit;
class QTableView;

namespace ui {
class WindowedTable;
}

namespace printing {
class Printers;
}

namespace records {

class InvoiceListModel;

class InvoicesPage : public QWidget {
    Q_OBJECT
  public:
    // `printers` serve the details dialog's printing.
    InvoicesPage(ui::Context& context, printing::Printers& printers, QWidget* parent = nullptr);

    InvoiceListModel* model() const { return m_model; }
    // The list's table: its view, its scroll bar and the selection on the model's rows.
    ui::WindowedTable* table() const { return m_table; }

  public Q_SLOTS:
    void load_invoices();
    void search_invoices();
    void show_invoice_details();
    void edit_invoice();

  Q_SIGNALS:
    void main_menu_requested();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* create_search_box();
    ui::WindowedTable* create_table();
    void fit_id_column();
    QWidget* create_button_row();
    // The cell texts of the first selected row, or nothing after telling the user to select.
    std::optional<QStringList> selected_row();
    // Reports a failed read of the list; the table is left empty.
    void report_list_failure(const std::exception& failure);

    ui::Context& m_context;
    printing::Printers& m_printers;
    InvoiceListModel* m_model = nullptr;
    QLineEdit* m_search_entry = nullptr;
    ui::WindowedTable* m_table = nullptr;
    QTableView* m_invoices_tree = nullptr;
};

}  // namespace records
