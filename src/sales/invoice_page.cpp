// SPDX-License-Identifier: GPL-3.0-or-later
// The standard invoice screen.
#include "sales/invoice_page.h"

#include "sales/after_save.h"
#include "sales/invoice_form.h"
#include "sales/line_table.h"
#include "sales/payment_box.h"
#include "sales/unsaved_lines.h"
#include "store/customer_names.h"
#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/handler_guard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sales {

// Builds the standard invoice screen and takes a sale from typed fields to a stored invoice.
// m_invoice_items holds the sale's lines and the tree shows them in the same order, so one row
// index serves both. After a line is added or removed, update_total passes the new sum to the
// label and the payment box. Saving checks lines and payment, stores, confirms, asks for the main
// screen and then offers printing; a refused sale keeps its lines for another try.
InvoicePage::InvoicePage(ui::Context& context, printing::Printers& printers, QWidget* parent)
    : QWidget(parent), m_context(context), m_printers(printers) {
    auto* layout = new QVBoxLayout(this);
    // Every block keeps 10 px above and below itself, so neighbouring blocks stand 20 px apart.
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(20);
    layout->addWidget(ui::create_title_row(QStringLiteral("ایجاد فاکتور جدید"),
                                           m_context.fonts.farsi_font_large, [this] { leave(); }));
    layout->addWidget(create_customer_box());
    layout->addWidget(create_product_box());
    // The stretch of 1 gives the lines table the spare height; the other blocks are added without
    // one.
    layout->addWidget(create_items_box(), 1);

    layout->addWidget(create_total_row());
    layout->addWidget(create_button_row());

    // The form rows read from the left like the grids they are; the button row from the right.
    const auto button = [this](const char* text) {
        // Buttons are looked up by their text, so a caption changed where the button is made must
        // change in the tab order too.
        return ui::find_button(this, QString::fromUtf8(text));
    };
    QList<QWidget*> order{button("بازگشت به منوی اصلی"),
                          m_customer_name,
                          m_customer_phone,
                          m_product_combo,
                          m_quantity_entry,
                          button("افزودن به فاکتور"),
                          m_invoice_tree};
    order << m_payment->focus_chain();
    order << button("حذف آیتم انتخاب شده") << button("ثبت فاکتور") << button("انصراف");
    ui::set_tab_order(order);
    // Needs the drop-down that create_product_box has set by now; add_to_invoice reads the
    // products from here.
    m_entries = new ProductChoice(m_context.db, m_product_combo, "show_invoice_page");
}

QWidget* InvoicePage::create_customer_box() {
    // The sales:: qualifier is required: the member of the same name hides the free function
    // inside the class.
    const CustomerFields fields = sales::create_customer_box(m_context.fonts.farsi_font);
    m_customer_name = fields.name;
    m_customer_phone = fields.phone;
    return fields.box;
}

QWidget* InvoicePage::create_product_box() {
    const ProductFields fields = sales::create_product_box(QStringLiteral("افزودن محصول به فاکتور"),
                                                           m_context.fonts.farsi_font);
    m_product_combo = fields.combo;
    m_quantity_entry = fields.quantity;
    // Return in the quantity entry clicks this same button, so both ways of adding end in
    // add_to_invoice.
    connect(fields.add, &QPushButton::clicked, this, &InvoicePage::add_to_invoice);
    return fields.box;
}

QWidget* InvoicePage::create_items_box() {
    auto* box = new QGroupBox(QStringLiteral("آیتم‌های فاکتور"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    m_invoice_tree = create_lines_tree();
    layout->addWidget(m_invoice_tree);
    return box;
}

// The total, and beside it how the sale is paid.
QWidget* InvoicePage::create_total_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_total_label = create_total_label(lines_total_text({}));
    m_payment = new PaymentBox(m_context.fonts.farsi_font, this);
    layout->addWidget(m_total_label, 1);
    layout->addWidget(m_payment);
    return row;
}

QWidget* InvoicePage::create_button_row() {
    return ui::centred_button_row(
        {ui::connected_button(QStringLiteral("حذف آیتم انتخاب شده"), this,
                              &InvoicePage::remove_invoice_item),
         ui::connected_button(QStringLiteral("ثبت فاکتور"), this, &InvoicePage::save_invoice),
         ui::connected_button(QStringLiteral("انصراف"), this, &InvoicePage::leave)});
}

void InvoicePage::add_to_invoice() {
    ui::run_unguarded("add_to_invoice", [&] {
        // The existing lines go in as well because the sum including the new line must stay
        // finite. A price of 2500 with quantity 3 gives a line of 7500.
        const std::variant<InvoiceLine, QString> added =
            line_to_add(m_entries->entries(), m_product_combo->currentText(),
                        m_quantity_entry->text(), m_invoice_items);
        if (const auto* refusal = std::get_if<QString>(&added)) {
            m_context.dialogs.error(ui::kErrorTitle, *refusal);
            return;
        }
        // Lines are not merged: adding the same product twice gives two rows.
        m_invoice_items.append(std::get<InvoiceLine>(added));
        // Only the new row is added, so a row the user has selected stays selected.
        append_line_row(m_invoice_tree, m_invoice_items.back());
        update_total();
        reset_product_choice(m_product_combo, m_quantity_entry);
    });
}

void InvoicePage::remove_invoice_item() {
    ui::run_unguarded("remove_invoice_item", [&] {
        const int first = ui::first_selected_row(m_invoice_tree);
        // A negative index means that no row is selected.
        if (first < 0) {
            m_context.dialogs.error(ui::kErrorTitle, kNoLineSelected);
            return;
        }
        // List and tree must lose the same index together, or later removals would hit the wrong
        // line. takeTopLevelItem hands over ownership, hence the delete.
        m_invoice_items.removeAt(first);
        delete m_invoice_tree->takeTopLevelItem(first);
        update_total();
    });
}

void InvoicePage::update_total() {
    m_total_label->setText(lines_total_text(m_invoice_items));
    // lines_total has no value for an empty list, so removing the last line sets the payment box
    // to 0. Lines of 7500 and 1200 give 8700.
    m_payment->set_total(lines_total(m_invoice_items).value_or(0.0));
}

bool InvoicePage::confirm_leaving() {
    return may_discard_lines(m_context.dialogs, m_invoice_items);
}

// save_invoice emits the same signal without this question, because the stored lines are still in
// m_invoice_items at that point.
void InvoicePage::leave() {
    if (confirm_leaving()) Q_EMIT main_menu_requested();
}

void InvoicePage::save_invoice() {
    if (m_invoice_items.isEmpty()) {
        m_context.dialogs.error(ui::kErrorTitle, kEmptyInvoice);
        return;
    }
    // Yields either a payment or the refusal to show, so a bad entry stops the sale before
    // anything is written.
    const std::variant<Payment, QString> payment = m_payment->payment();
    if (const auto* refusal = std::get_if<QString>(&payment)) {
        m_context.dialogs.error(ui::kErrorTitle, *refusal);
        return;
    }
    const double total_amount = lines_total(m_invoice_items).value_or(0.0);
    const QString typed_name = m_customer_name->text();
    const QString customer_name = store::standard_customer_name(typed_name);
    // Passed on even when empty, so the invoice is inserted with the phone column filled, by an
    // empty text if need be.
    const QString customer_phone = m_customer_phone->text();
    StoredInvoice stored;
    try {
        // With an empty m_unconfirmed_number a new INV- number is made. Otherwise store_invoice
        // first looks for an invoice under the kept number and returns that one instead of
        // inserting a second.
        stored = store_invoice(m_context.db, m_context.session.current_user, m_context.clock,
                               m_context.session.till, QStringLiteral("INV-"), customer_name,
                               customer_phone, m_invoice_items, total_amount,
                               std::get<Payment>(payment), m_unconfirmed_number);
        // Cleared only once the sale is known to be stored; a number left here would make a later
        // save return this old invoice.
        m_unconfirmed_number.clear();
        confirm_saved(m_context, stored, total_amount, customer_name);
        // The main screen goes up first so that it is what stands behind the print question;
        // this screen is only scheduled for deletion and may finish the handler.
        Q_EMIT main_menu_requested();
    } catch (const SaleRefused& refusal) {
        m_context.dialogs.error(ui::kErrorTitle, refusal.text());
        return;
    } catch (const SaleUnconfirmed& unconfirmed) {
        // Must stand before the std::exception handler, which would match too and lose the number.
        // The commit may or may not have taken effect, so the number is kept for the next press of
        // the save button to settle it.
        m_unconfirmed_number = unconfirmed.invoice_number();
        m_context.dialogs.error(ui::kErrorTitle,
                                kSaveErrorLead + ui::isolate_auto(failure_message(unconfirmed)));
        return;
    } catch (const std::exception& failure) {
        // m_unconfirmed_number stays as it was: if a retry fails for another reason, the following
        // one still looks for the earlier invoice.
        m_context.dialogs.error(ui::kErrorTitle,
                                kSaveErrorLead + ui::isolate_auto(failure_message(failure)));
        return;
    }
    // Reached only with a stored invoice, since each handler above returns; stored is declared
    // outside the first try for this use.
    try {
        offer_printing(m_context, m_printers, stored);
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle,
                                kSaveErrorLead + ui::isolate_auto(failure_message(failure)));
    }
}

}  // namespace sales
