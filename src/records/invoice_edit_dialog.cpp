// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice editing dialog.
#include "records/invoice_edit_dialog.h"

#include "sales/after_save.h"
#include "sales/invoice_form.h"
#include "sales/line_table.h"
#include "sales/payment_box.h"
#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/handler_guard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"
#include "ui/window_placement.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace records {
namespace {

const QString kEditErrorLead = QStringLiteral("خطا در ویرایش فاکتور: ");

// Shared by the zero text set at construction and each later update, so the label keeps one form.
// The amount is isolated so its digits and separators keep their order inside the right-to-left
// sentence.
QString whole_total_text(double total) {
    return QStringLiteral("جمع کل: %1 تومان").arg(ui::isolate_number(store::group_whole(total)));
}

}  // namespace

// Takes its own copy of the lines and of the stored total. Adding and removing change only
// m_lines, and nothing is written until save_edited_invoice hands that list to m_records.
// m_stored_total stays as opened, the yardstick for whether a payment must be asked for.
InvoiceEditDialog::InvoiceEditDialog(ui::Context& context, qint64 invoice_id,
                                     const QString& invoice_number, const EditableInvoice& invoice)
    : QDialog(context.main_window),
      m_context(context),
      m_records(context.db, context.session),
      m_invoice_id(invoice_id),
      m_invoice_number(invoice_number),
      m_lines(invoice.lines),
      m_stored_total(invoice.total_amount) {
    setObjectName(QStringLiteral("invoice_edit_dialog"));
    // Closing the dialog also destroys it, so a caller must not keep using its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("ویرایش فاکتور ") + invoice_number);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(20);
    auto* title = new QLabel(QStringLiteral("ویرایش فاکتور: ") + ui::isolate_auto(invoice_number));
    title->setObjectName(QStringLiteral("title_label"));
    title->setFont(context.fonts.farsi_font_large);
    // AlignAbsolute keeps the title at the physical right edge; without it a right-to-left layout
    // would mirror AlignRight to the left.
    layout->addWidget(title, 0, Qt::AlignRight | Qt::AlignAbsolute);

    const sales::CustomerFields customer = sales::create_customer_box(context.fonts.farsi_font);
    m_customer_name = customer.name;
    m_customer_phone = customer.phone;
    m_customer_name->setText(invoice.customer_name);
    m_customer_phone->setText(invoice.customer_phone);
    layout->addWidget(customer.box);

    const sales::ProductFields product = sales::create_product_box(
        QStringLiteral("افزودن محصول جدید به فاکتور"), context.fonts.farsi_font);
    m_product_combo = product.combo;
    m_quantity_entry = product.quantity;
    // Push buttons inside a QDialog are auto-default unless told otherwise, so Return in a
    // customer field could press this one and add a line.
    product.add->setAutoDefault(false);
    connect(product.add, &QPushButton::clicked, this, &InvoiceEditDialog::add_to_invoice);
    layout->addWidget(product.box);

    layout->addWidget(create_items_box(), 1);
    layout->addWidget(create_total_row(invoice));
    layout->addWidget(create_button_row());

    m_entries = new sales::ProductChoice(context.db, m_product_combo, "edit_invoice");
    // Has to come after the items box and the total row are built: it fills m_items_tree and
    // writes to m_total_label and m_payment, which are null until then.
    load_invoice_items();
    ui::center_on_screen(this, kWidth, kHeight);
}

QWidget* InvoiceEditDialog::create_items_box() {
    auto* box = new QGroupBox(QStringLiteral("آیتم‌های فاکتور"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    m_items_tree = sales::create_lines_tree();
    layout->addWidget(m_items_tree);
    return box;
}

QWidget* InvoiceEditDialog::create_total_row(const EditableInvoice& invoice) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The zero is only a starting text; load_invoice_items replaces it before the constructor
    // returns.
    m_total_label = sales::create_total_label(whole_total_text(0));
    m_payment = new sales::PaymentBox(m_context.fonts.farsi_font, this);
    m_payment->set_payment(invoice.payment);
    layout->addWidget(m_total_label, 1);
    layout->addWidget(m_payment);
    return row;
}

// Cancel is wired straight to close, which drops the edits held in m_lines without asking.
QWidget* InvoiceEditDialog::create_button_row() {
    constexpr auto never = ui::ReturnPresses::Never;
    return ui::centred_button_row(
        {ui::connected_button(QStringLiteral("ذخیره تغییرات"), this,
                              &InvoiceEditDialog::save_edited_invoice, never),
         ui::connected_button(QStringLiteral("حذف آیتم انتخاب شده"), this,
                              &InvoiceEditDialog::remove_invoice_item, never),
         ui::connected_button(QStringLiteral("انصراف"), this, &InvoiceEditDialog::close, never)});
}

// Strips each edited line to the plain sales line that the shared sales helpers take. The order is
// kept, so an index means the same line here and in m_lines.
QList<sales::InvoiceLine> InvoiceEditDialog::invoice_lines() const {
    QList<sales::InvoiceLine> lines;
    lines.reserve(m_lines.size());
    for (const EditedLine& edited : m_lines) lines.append(edited.line);
    return lines;
}

// Rebuilds the rows and the total from m_lines. Call it after every change to that list, or the
// table and the payment box go on showing the old lines.
void InvoiceEditDialog::load_invoice_items() {
    sales::fill_line_rows(m_items_tree, invoice_lines());
    update_total();
}

// Compares sums, not lines. With a stored total of 150000, lines of 100000 and 50000 leave the
// payment box disabled; removing the second gives 100000 and enables it. Swapping a line for
// another of the same price counts as no change.
double InvoiceEditDialog::update_total() {
    double total = 0.0;
    for (const EditedLine& edited : m_lines) total += edited.line.total_price;
    m_total_label->setText(whole_total_text(total));
    // The payment is asked for again only when the total is no longer what was paid.
    const bool changed = total != m_stored_total;
    m_payment->set_total(total);
    m_payment->setEnabled(changed);
    m_payment->setTitle(changed ? QStringLiteral("پرداخت مبلغ جدید") : QStringLiteral("پرداخت"));
    return total;
}

void InvoiceEditDialog::add_to_invoice() {
    ui::run_unguarded("add_to_invoice", [&] {
        // The current lines go in along with the typed product and quantity, and either a line or
        // a refusal text comes back. A refusal leaves m_lines and the entry fields as they were,
        // so the input can be corrected.
        const std::variant<sales::InvoiceLine, QString> added =
            sales::line_to_add(m_entries->entries(), m_product_combo->currentText(),
                               m_quantity_entry->text(), invoice_lines());
        if (const auto* refusal = std::get_if<QString>(&added)) {
            m_context.dialogs.error(ui::kErrorTitle, *refusal);
            return;
        }
        m_lines.append({std::get<sales::InvoiceLine>(added), std::nullopt, false});
        load_invoice_items();
        sales::reset_product_choice(m_product_combo, m_quantity_entry);
    });
}

void InvoiceEditDialog::remove_invoice_item() {
    ui::run_unguarded("remove_invoice_item", [&] {
        // The row number is used directly as an index into m_lines, which holds only while the
        // table shows one row per line in the same order. With several rows selected, only the
        // first is removed.
        const int first = ui::first_selected_row(m_items_tree);
        if (first < 0) {
            m_context.dialogs.error(ui::kErrorTitle, sales::kNoLineSelected);
            return;
        }
        m_lines.removeAt(first);
        load_invoice_items();
    });
}

// Settles the payment first, then saves the fields and lines in one call. Either step can refuse
// with a text, which is shown while the dialog stays open with its edits.
void InvoiceEditDialog::save_edited_invoice() {
    try {
        // Stays empty when the total is unchanged, which tells the save that no new payment was
        // entered.
        std::optional<sales::Payment> payment;
        if (update_total() != m_stored_total) {
            const std::variant<sales::Payment, QString> typed = m_payment->payment();
            if (const auto* refusal = std::get_if<QString>(&typed)) {
                m_context.dialogs.error(ui::kErrorTitle, *refusal);
                return;
            }
            payment = std::get<sales::Payment>(typed);
        }
        const std::variant<QString, SavedEdit> outcome = m_records.save_edited_invoice(
            m_invoice_id, m_customer_name->text(), m_customer_phone->text(), m_lines, payment);
        if (const auto* refusal = std::get_if<QString>(&outcome)) {
            m_context.dialogs.error(ui::kErrorTitle, *refusal);
            return;
        }
        // The message takes the total and customer name from what the save returned, not from the
        // widgets.
        const SavedEdit& saved = std::get<SavedEdit>(outcome);
        // A Latin name or number keeps its own order inside the Persian lines.
        const QStringList message{
            QStringLiteral("فاکتور با شماره %1 با موفقیت ویرایش شد")
                .arg(ui::isolate_auto(m_invoice_number)),
            QStringLiteral("مبلغ کل: %1 تومان")
                .arg(ui::isolate_number(store::group_whole(saved.total_amount))),
            QStringLiteral("مشتری: %1").arg(ui::isolate_auto(saved.customer_name))};
        m_context.dialogs.information(ui::kSuccessTitle, message.join(QLatin1Char('\n')));
        // With WA_DeleteOnClose, close defers the deletion to the event loop, so the dialog still
        // exists when the signal is emitted after it.
        close();
        Q_EMIT invoice_saved();
    } catch (const std::exception& failure) {
        // Before the commit the transaction was rolled back and the dialog keeps its fields and
        // lines; after it the changes stay saved.
        m_context.dialogs.error(ui::kErrorTitle, kEditErrorLead + sales::failure_message(failure));
    }
}

}  // namespace records
