// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice details dialog.
#include "records/invoice_details_dialog.h"

#include "printing/print_dialog.h"
#include "records/invoice_list_model.h"
#include "records/invoice_records.h"
#include "records/invoice_workbook.h"
#include "sales/after_save.h"
#include "sales/line_table.h"
#include "shift/refund_dialog.h"
#include "shift/shift_texts.h"
#include "store/number_text.h"
#include "store/sql.h"
#include "ui/bidi_text.h"
#include "ui/excel_file.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"
#include "ui/window_placement.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace records {
namespace {

// Shows one invoice in a dialog and lets the user print, export or refund it. The constructor
// reads the invoice's lines and recorded changes first, then builds the sections from top to
// bottom out of them. The lines feed the table, the total and the workbook, while the changes feed
// the history and decide whether the refund button shows. A refund runs in its own dialog and
// reports back by a signal, after which the changes are read again, the history is refilled and
// the button is hidden. Printing and exporting are handed to free functions that take the
// invoice's id.
const QString kPrintText = QStringLiteral("🖨️ چاپ فاکتور");
const QString kExportErrorLead = QStringLiteral("خطا در ایجاد فایل Excel: ");

// A label of the information box: left-aligned in its column, right to left or not.
QLabel* info_label(const QString& text, const QFont& font) {
    // Created without a parent; the box takes ownership when its layout receives the label.
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    // The columns in create_info_box have no spacing of their own, so these margins alone keep two
    // texts 10 pixels apart.
    label->setContentsMargins(0, 5, 0, 5);
    return label;
}

}  // namespace

// `row` must hold at least seven cells: the id is in cell 0, the invoice number in cell 1, and
// create_info_box reads on to cell 6. An id text that is not a number turns into 0.
InvoiceDetailsDialog::InvoiceDetailsDialog(ui::Context& context, printing::Printers& printers,
                                           const QStringList& row)
    : QDialog(context.main_window),
      m_context(context),
      m_printers(printers),
      m_invoice_id(row.at(0).toLongLong()) {
    setObjectName(QStringLiteral("invoice_details_dialog"));
    // Closing destroys the dialog, so it must be created with new, and a caller must not use its
    // pointer after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString invoice_number = row.at(1);
    setWindowTitle(QStringLiteral("جزئیات فاکتور ") + invoice_number);
    m_invoice_number = invoice_number;
    // Both reads come before any widget is made, because the sections below are filled from their
    // results. An exception here leaves the constructor before anything is shown.
    m_items = InvoiceRecords(context.db, context.session).read_detail_lines(m_invoice_id);
    m_changes = shift::read_invoice_changes(context.db, m_invoice_id);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(20);
    layout->addWidget(create_title_row(invoice_number));
    layout->addWidget(create_info_box(row));
    // The stretch of 1 gives spare height to the items table; the other sections have none.
    layout->addWidget(create_items_box(), 1);
    auto* total = new QLabel(sales::lines_total_text(m_items));
    total->setObjectName(QStringLiteral("details_total_label"));
    total->setFont(context.fonts.farsi_font_bold);
    // Without AlignAbsolute, Qt would mirror the alignment in a right-to-left layout and put the
    // total at the left.
    layout->addWidget(total, 0, Qt::AlignRight | Qt::AlignAbsolute);
    layout->addWidget(create_history_box());
    layout->addWidget(create_button_row());

    ui::center_on_screen(this, kWidth, kHeight);
}

QWidget* InvoiceDetailsDialog::create_title_row(const QString& invoice_number) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Right to left: the first item is at the right end.
    auto* title = new QLabel(QStringLiteral("جزئیات فاکتور: ") + ui::isolate_auto(invoice_number));
    title->setObjectName(QStringLiteral("title_label"));
    title->setFont(m_context.fonts.farsi_font_large);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* print = new QPushButton(kPrintText);
    // Push buttons in a QDialog are auto-default unless told otherwise, so the Return key could
    // start a print.
    print->setAutoDefault(false);
    connect(print, &QPushButton::clicked, this, &InvoiceDetailsDialog::print_invoice);
    layout->addWidget(print);
    return row;
}

QWidget* InvoiceDetailsDialog::create_info_box(const QStringList& row) {
    auto* box = new QGroupBox(QStringLiteral("اطلاعات فاکتور"));
    auto* columns = new QHBoxLayout(box);
    columns->setContentsMargins(10, 10, 10, 10);
    const QFont& font = m_context.fonts.farsi_font;
    // Adds one column of labels. The equal stretch of 1 shares the width evenly between the
    // columns, whatever the length of their texts.
    const auto column = [&](const QStringList& texts) {
        auto* layout = new QVBoxLayout;
        layout->setSpacing(0);
        for (const QString& text : texts) layout->addWidget(info_label(text, font));
        columns->addLayout(layout, 1);
    };
    // Each value as the list drew it, so a phone, a date or a signed total keeps its order.
    const auto shown = [&](const QString& key, int cell) {
        return key + shown_cell_text(cell, row.at(cell));
    };
    // Right to left: the first column added stands at the right.
    column({shown(QStringLiteral("شماره فاکتور: "), 1), shown(QStringLiteral("نام مشتری: "), 2),
            shown(QStringLiteral("تلفن مشتری: "), 3)});
    column({shown(QStringLiteral("مبلغ کل: "), 4), shown(QStringLiteral("ایجاد کننده: "), 5),
            shown(QStringLiteral("تاریخ ایجاد: "), 6)});
    return box;
}

QWidget* InvoiceDetailsDialog::create_items_box() {
    auto* box = new QGroupBox(QStringLiteral("آیتم‌های فاکتور"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("details_items_tree"));
    ui::set_table_columns(tree, {{QStringLiteral("محصول"), 300},
                                 {QStringLiteral("تعداد"), 80},
                                 {QStringLiteral("قیمت واحد"), 120},
                                 {QStringLiteral("قیمت کل"), 120}});
    // The total label and the workbook use the same m_items, so the table, the sum and the
    // exported file all describe one reading of the invoice.
    sales::fill_line_rows(tree, m_items);
    layout->addWidget(tree);
    return box;
}

// The refund button is kept in a member because refund_invoice hides it later. Its first
// visibility is worked out from m_changes, so the changes must have been read before this runs.
QWidget* InvoiceDetailsDialog::create_button_row() {
    constexpr auto never = ui::ReturnPresses::Never;
    m_refund_button = ui::connected_button(shift::kRefundTitle, this,
                                           &InvoiceDetailsDialog::refund_invoice, never);
    m_refund_button->setObjectName(QStringLiteral("refund_button"));
    // The user is tested before it is dereferenced; with nobody signed in the button stays hidden.
    const bool administrator =
        m_context.session.current_user && m_context.session.current_user->admin();
    bool refunded = false;
    // One refund among the changes is enough to hide the button, while edits alone leave it shown.
    for (const shift::RecordedChange& change : m_changes)
        refunded = refunded || change.kind == shift::kRefundKind;
    m_refund_button->setVisible(administrator && !refunded);
    return ui::centred_button_row(
        {ui::connected_button(kPrintText, this, &InvoiceDetailsDialog::print_invoice, never),
         ui::connected_button(QStringLiteral("بستن"), this, &InvoiceDetailsDialog::close, never),
         ui::connected_button(QStringLiteral("📊 خروجی Excel"), this,
                              &InvoiceDetailsDialog::export_invoice_to_excel, never),
         m_refund_button});
}

// Shown only when the invoice has been changed: each edit and refund, oldest first.
QWidget* InvoiceDetailsDialog::create_history_box() {
    auto* box = new QGroupBox(QStringLiteral("سابقه تغییرات"));
    // Both members must be set before fill_history runs below, since it fills the tree and sets
    // the visibility of the box.
    m_history_box = box;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 5, 10, 5);
    m_history = new QTreeWidget;
    m_history->setObjectName(QStringLiteral("details_history_tree"));
    // Placed from the left: the date stands at the right end, where a reader starts.
    ui::set_table_columns(m_history, {{QStringLiteral("دلیل"), 140},
                                      {QStringLiteral("صندوق"), 150},
                                      {QStringLiteral("مبلغ بعد"), 90},
                                      {QStringLiteral("مبلغ قبل"), 90},
                                      {QStringLiteral("کاربر"), 90},
                                      {QStringLiteral("نوع"), 60},
                                      {QStringLiteral("تاریخ"), 125}});
    // The limits keep the history between 60 and 100 pixels high, so a long one scrolls and does
    // not take room from the items.
    m_history->setMaximumHeight(100);
    m_history->setMinimumHeight(60);
    layout->addWidget(m_history);
    fill_history();
    return box;
}

// Runs once while the dialog is built and again after a refund, when the box may have to appear
// for the first time.
void InvoiceDetailsDialog::fill_history() {
    QList<QStringList> rows;
    for (const shift::RecordedChange& change : m_changes) {
        // The cells follow the column order set in create_history_box, from the reason to the
        // date; a change in one place needs the same change in the other.
        rows.append({change.reason, shift::drawer_text(change.drawer),
                     ui::isolate_auto(store::group_whole(change.total_after)),
                     ui::isolate_auto(store::group_whole(change.total_before)),
                     ui::isolate_auto(change.username), shift::change_kind_text(change.kind),
                     ui::isolate_auto(shift::jalali_moment(change.changed_at))});
    }
    ui::fill_rows(m_history, rows);
    m_history_box->setVisible(!m_changes.isEmpty());
}

// open() returns at once, so the outcome arrives through the refunded signal and not as a result
// here. With `this` as the connection's context, the lambda cannot run once the details dialog is
// gone.
void InvoiceDetailsDialog::refund_invoice() {
    auto* dialog = new shift::RefundDialog(m_context, m_invoice_id, m_invoice_number, this);
    connect(dialog, &shift::RefundDialog::refunded, this, [this] {
        try {
            // If the read throws, the assignment does not happen and m_changes keeps its earlier
            // list, which fill_history then shows again.
            m_changes = shift::read_invoice_changes(m_context.db, m_invoice_id);
        } catch (const store::SqlError&) {
            // The refund is written; the history shows it when the details open again.
        }
        fill_history();
        // Hidden even when the new reading failed, because the refund itself is already recorded.
        m_refund_button->hide();
        Q_EMIT invoice_refunded();
    });
    dialog->open();
}

void InvoiceDetailsDialog::print_invoice() {
    // The namespace is needed: the bare name would find this member, which takes no arguments.
    // Only the id is passed on, not the lines held here.
    printing::print_invoice(m_context, m_printers, m_invoice_id);
}

void InvoiceDetailsDialog::export_invoice_to_excel() {
    records::export_invoice_to_excel(m_context, m_invoice_id, m_items);
}

// Called from a button's slot, and Qt does not support exceptions leaving a slot, so failures
// derived from std::exception end here as an error message.
void export_invoice_to_excel(ui::Context& context, qint64 invoice_id,
                             const QList<sales::InvoiceLine>& lines) {
    try {
        // The workbook is built before a path is asked for, so a failure in building it is
        // reported without a save dialog first.
        const InvoiceWorkbookFile file =
            stored_invoice_workbook(context.db, context.session.cafe_settings.cafe_name,
                                    context.clock.now(), invoice_id, lines);
        // The callback refers to the local `file`, so it may only be run before this function
        // returns.
        ui::save_excel_file(context.dialogs, file.suggested_name,
                            [&](const QString& path) { file.book.save(path); });
    } catch (const workbook::WorkbookError& failure) {
        // Handlers are tried in order, so a workbook error is shown with its own text() and the
        // remaining ones go through failure_message.
        context.dialogs.error(ui::kErrorTitle, kExportErrorLead + failure.text());
    } catch (const std::exception& failure) {
        context.dialogs.error(ui::kErrorTitle, kExportErrorLead + sales::failure_message(failure));
    }
}

}  // namespace records
