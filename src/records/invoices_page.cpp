// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list screen.
#include "records/invoices_page.h"

#include "records/invoice_details_dialog.h"
#include "records/invoice_edit_dialog.h"
#include "records/invoice_list_model.h"
#include "sales/after_save.h"
#include "store/sql.h"
#include "ui/handler_guard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"
#include "ui/windowed_table.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace records {
namespace {

// Shows the invoice list and starts the work on a selected invoice. The constructor builds the
// widgets around one list model and loads it; the search box and its buttons then switch that
// model between all invoices and a search. Viewing and editing both begin with selected_row, which
// hands over the row's cell texts, the id first. A saved edit reloads the list, while a refund
// only tells the model to forget its refunds. Failed reads of the list end in an error dialog.
const QString kNoInvoiceSelected = QStringLiteral("لطفا یک فاکتور را انتخاب کنید");

}  // namespace

// The order of the steps matters: the model has to exist before create_table wraps it, the search
// entry before it becomes the focus proxy, and the first load comes last because fit_id_column
// needs both model and view.
InvoicesPage::InvoicesPage(ui::Context& context, printing::Printers& printers, QWidget* parent)
    : QWidget(parent), m_context(context), m_printers(printers) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(20);
    layout->addWidget(ui::create_title_row(QStringLiteral("لیست فاکتورها"),
                                           context.fonts.farsi_font_large,
                                           [this] { Q_EMIT main_menu_requested(); }));
    layout->addWidget(create_search_box());

    m_model = new InvoiceListModel(InvoiceRecords(context.db, context.session), this);
    // A failure that arrives by signal is only a text; wrapping it in SqlError sends it through
    // the same report as a thrown one.
    connect(m_model, &InvoiceListModel::completed, this, [this](const QString& error) {
        if (!error.isEmpty()) report_list_failure(store::SqlError(error));
    });
    // A search's rows arrive after it starts; the id column follows the first of them.
    connect(m_model, &InvoiceListModel::rowsInserted, this, &InvoicesPage::fit_id_column);
    layout->addWidget(create_table(), 1);
    // Enter or a double-click opens the row, as the details button does.
    connect(m_invoices_tree, &QAbstractItemView::activated, this,
            &InvoicesPage::show_invoice_details);
    layout->addWidget(create_button_row());
    // The search box takes the keys first: typing a number and Enter searches at once.
    setFocusProxy(m_search_entry);

    load_invoices();
}

// Focus is set at each show, not once in the constructor, so coming back to the page puts the
// cursor in the search box again.
void InvoicesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_search_entry->setFocus();
}

QWidget* InvoicesPage::create_search_box() {
    auto* box = new QGroupBox(QStringLiteral("جستجو"));
    QHBoxLayout* row = ui::left_to_right_row(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(5);
    auto* label = new QLabel(QStringLiteral("جستجو (شماره فاکتور):"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    m_search_entry =
        ui::create_entry(QStringLiteral("search_entry"), m_context.fonts.farsi_font, 20);
    connect(m_search_entry, &QLineEdit::returnPressed, this, &InvoicesPage::search_invoices);
    row->addWidget(m_search_entry);
    auto* search = new QPushButton(QStringLiteral("جستجو"));
    connect(search, &QPushButton::clicked, this, &InvoicesPage::search_invoices);
    row->addWidget(search);
    auto* all = new QPushButton(QStringLiteral("نمایش همه"));
    // The entry keeps its text, so pressing Enter there afterwards repeats the search.
    connect(all, &QPushButton::clicked, this, &InvoicesPage::load_invoices);
    row->addWidget(all);
    row->addStretch(1);
    return box;
}

ui::WindowedTable* InvoicesPage::create_table() {
    // Ten years of invoices: the view holds a window of them, its scroll bar spans them all.
    m_table = new ui::WindowedTable(m_model);
    m_invoices_tree = m_table->view();
    m_invoices_tree->setObjectName(QStringLiteral("invoices_tree"));
    m_table->scroll_bar()->setObjectName(QStringLiteral("invoices_scroll_bar"));
    // Several rows can be selected, but the details and edit actions take only the first of them.
    m_invoices_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_invoices_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_invoices_tree->setShowGrid(false);
    m_invoices_tree->setWordWrap(false);
    QHeaderView* header = m_invoices_tree->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(24);
    // Pixel widths, one per column. The array is sized by kColumns, so a value too many does not
    // compile, while a missing one would be 0. The 150 of column 2 gives way to the stretch set
    // below.
    const int widths[InvoiceListModel::kColumns] = {50, 150, 150, 120, 120, 150, 150};
    for (int column = 0; column < InvoiceListModel::kColumns; ++column) {
        m_invoices_tree->setColumnWidth(column, widths[column]);
    }
    // The id column at the left end, the vertical scroll bar at the left side.
    ui::show_first_column_at_left(m_invoices_tree);
    // The room the columns leave goes to the customer's name, not to the narrow id column.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    return m_table;
}

QWidget* InvoicesPage::create_button_row() {
    return ui::centred_button_row(
        {ui::connected_button(QStringLiteral("مشاهده جزئیات فاکتور انتخاب شده"), this,
                              &InvoicesPage::show_invoice_details),
         ui::connected_button(QStringLiteral("ویرایش فاکتور انتخاب شده"), this,
                              &InvoicesPage::edit_invoice)});
}

void InvoicesPage::report_list_failure(const std::exception& failure) {
    m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در بارگذاری فاکتورها: ") +
                                                 sales::failure_message(failure));
}

// Only the first row is measured, and the column is widened but not narrowed, so going from long
// ids to short ones leaves it as it is.
void InvoicesPage::fit_id_column() {
    // Ids grow to seven digits over the years; the column widens rather than cut them short.
    if (m_model->rowCount() == 0) return;
    // One digit more than the first id, all zeros: 12345 is measured as 000000, and 12 pixels are
    // added.
    const QString widest(m_model->row_texts(0).at(0).size() + 1, QLatin1Char('0'));
    const int needed = m_invoices_tree->fontMetrics().horizontalAdvance(widest) + 12;
    if (m_invoices_tree->columnWidth(0) < needed) m_invoices_tree->setColumnWidth(0, needed);
}

// Exceptions stop here because this runs as a slot and from the constructor, where no caller
// handles them.
void InvoicesPage::load_invoices() {
    try {
        m_model->show_all();
        fit_id_column();
    } catch (const std::exception& failure) {
        report_list_failure(failure);
    }
}

// An empty entry means the whole list. The text is not trimmed, so blanks alone count as a search.
// If no rows are there yet, fit_id_column returns at once and the rowsInserted connection calls it
// again later.
void InvoicesPage::search_invoices() {
    const QString search = m_search_entry->text();
    if (search.isEmpty()) {
        load_invoices();
        return;
    }
    try {
        m_model->show_search(search);
        fit_id_column();
    } catch (const std::exception& failure) {
        report_list_failure(failure);
    }
}

// The index comes from the table rather than the view and counts the model's rows; a negative one
// means no selection.
std::optional<QStringList> InvoicesPage::selected_row() {
    const int first = m_table->first_selected_row();
    if (first < 0) {
        m_context.dialogs.error(ui::kErrorTitle, kNoInvoiceSelected);
        return std::nullopt;
    }
    return m_model->row_texts(first);
}

void InvoicesPage::show_invoice_details() {
    ui::run_unguarded("show_invoice_details", [&] {
        const std::optional<QStringList> row = selected_row();
        if (!row) return;
        auto* dialog = new InvoiceDetailsDialog(m_context, m_printers, *row);
        connect(dialog, &InvoiceDetailsDialog::invoice_refunded, m_model,
                &InvoiceListModel::forget_refunds);
        // open() returns at once, so the dialog outlives this call and cannot be a local object.
        dialog->open();
    });
}

void InvoicesPage::edit_invoice() {
    ui::run_unguarded("edit_invoice", [&] {
        const std::optional<QStringList> row = selected_row();
        if (!row) return;
        // The id is parsed back from the cell text, so column 0 has to stay plain digits;
        // toLongLong gives 0 for a text it cannot parse.
        const qint64 invoice_id = row->at(0).toLongLong();
        const InvoiceRecords records(m_context.db, m_context.session);
        // An empty text means editing is allowed. It is asked before the invoice is read, so a
        // refusal opens no dialog.
        const QString refusal = records.edit_refusal(invoice_id);
        if (!refusal.isEmpty()) {
            m_context.dialogs.error(ui::kErrorTitle, refusal);
            return;
        }
        auto* dialog = new InvoiceEditDialog(m_context, invoice_id, row->at(1),
                                             records.read_for_edit(invoice_id));
        // The lambda runs later, after run_unguarded has returned, so it needs its own catch. With
        // the page as context, the connection ends when the page is destroyed.
        connect(dialog, &InvoiceEditDialog::invoice_saved, this, [this] {
            try {
                // The list is read again where it was, the edited invoice still current.
                m_table->keep_place_through_reset();
                m_model->show_all();
            } catch (const std::exception& failure) {
                // The changes are saved; only the reload failed.
                m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در ویرایش فاکتور: ") +
                                                             sales::failure_message(failure));
            }
        });
        dialog->open();
    });
}

}  // namespace records
