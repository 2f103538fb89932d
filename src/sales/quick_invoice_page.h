// SPDX-License-Identifier: GPL-3.0-or-later
// The quick invoice screen: product cards with plus and minus beside the invoice being composed.
#pragma once

#include "sales/product_read.h"
#include "sales/quick_lines.h"
#include "sales/sale_products.h"
#include "ui/context.h"
#include "ui/unsaved_work.h"

#include <QFutureWatcher>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QTreeWidget;

namespace printing {
class Printers;
}

namespace sales {

class PaymentBox;
class ProductGrid;

class QuickInvoicePage : public QWidget, public ui::UnsavedWork {
    Q_OBJECT
  public:
    // `printers` serve the print offer after a save.
    QuickInvoicePage(ui::Context& context, printing::Printers& printers, QWidget* parent = nullptr);

    const QList<InvoiceLine>& quick_invoice_items() const { return m_lines.lines(); }
    // Asks first when lines were added and not saved.
    bool confirm_leaving() override;
    // A refill's read of the products has not come back yet.
    bool is_reading_products() const { return m_reading; }

  public Q_SLOTS:
    void load_products_for_quick_invoice();
    void filter_quick_products();
    void increase_product_quantity(qint64 product_id, const QString& product_name,
                                   double unit_price);
    void decrease_product_quantity(qint64 product_id, const QString& product_name,
                                   double unit_price);
    void update_quick_invoice_tree();
    void remove_quick_invoice_item();
    void clear_quick_invoice();
    void save_quick_invoice();
    // The back button: the main screen, once the lines may be discarded.
    void leave();

  Q_SIGNALS:
    void main_menu_requested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* create_title_bar();
    QWidget* create_products_panel();
    QWidget* create_invoice_panel();
    QWidget* create_footer();
    bool scroll_products_by_wheel(QObject* watched, QEvent* event);
    void show_matching_products();
    void take_products();

    ui::Context& m_context;
    printing::Printers& m_printers;
    QuickLines m_lines;
    ProductGrid* m_grid = nullptr;
    // The products read at the last refill, and the search text the grid shows them for.
    ProductSearch m_search;
    QString m_shown_search;
    QFutureWatcher<ProductRead<ProductSearch>> m_refill;
    bool m_reading = false;
    bool m_read_once = false;
    QLineEdit* m_search_entry = nullptr;
    QScrollArea* m_canvas = nullptr;
    QLineEdit* m_customer_name = nullptr;
    QTreeWidget* m_invoice_tree = nullptr;
    QLabel* m_total_label = nullptr;
    PaymentBox* m_payment = nullptr;
    // The number of the last save whose commit went unconfirmed, until the lines are stored or
    // given up: saved again, the sale keeps it and is never stored twice.
    QString m_unconfirmed_number;
    bool m_focused_once = false;
    ulong m_last_wheel_timestamp = 0;
};

}  // namespace sales
