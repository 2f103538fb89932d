// SPDX-License-Identifier: GPL-3.0-or-later
// The standard invoice screen.
#include "sales/invoice_page.h"

#include "sales/after_save.h"
#include "sales/sale_rules.h"
#include "sales/table_columns.h"
#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/handler_guard.h"
#include "ui/screen_layout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace sales {
namespace {

const QString kDefaultCustomer = QStringLiteral("مشتری ناشناس");

QString total_text(const std::optional<double>& total) {
    const QString amount = total ? store::group_decimal(*total) : store::group_decimal(0);
    return QStringLiteral("جمع کل: %1 تومان").arg(ui::isolate_number(amount));
}

QLabel* cell_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A framed box with its title and one row of cells read from the left.
QHBoxLayout* form_box(const QString& title, QWidget** box) {
    auto* frame = new QGroupBox(title);
    QHBoxLayout* row = ui::left_to_right_row(frame);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(5);
    *box = frame;
    return row;
}

}  // namespace

InvoicePage::InvoicePage(ui::Context& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    auto* layout = new QVBoxLayout(this);
    // Every block keeps 10 px above and below itself, so neighbouring blocks stand 20 px apart.
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(20);
    layout->addWidget(ui::create_title_row(QStringLiteral("ایجاد فاکتور جدید"),
                                           m_context.fonts.farsi_font_large,
                                           [this] { Q_EMIT main_menu_requested(); }));
    layout->addWidget(create_customer_box());
    layout->addWidget(create_product_box());
    layout->addWidget(create_items_box(), 1);

    m_total_label = new QLabel(total_text(std::nullopt));
    m_total_label->setObjectName(QStringLiteral("total_label"));
    QFont arial(QStringLiteral("Arial"), 14);
    arial.setBold(true);
    m_total_label->setFont(arial);
    m_total_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_total_label);
    layout->addWidget(create_button_row());

    // Return in the quantity entry adds the line, as the button does.
    connect(m_quantity_entry, &QLineEdit::returnPressed, this, &InvoicePage::add_to_invoice);
    // The form rows read from the left like the grids they are; the button row from the right.
    const auto button = [this](const char* text) {
        return ui::find_button(this, QString::fromUtf8(text));
    };
    ui::set_tab_order({button("بازگشت به منوی اصلی"), m_customer_name, m_customer_phone,
                       m_product_combo, m_quantity_entry, button("افزودن به فاکتور"),
                       m_invoice_tree, button("حذف آیتم انتخاب شده"), button("ثبت فاکتور"),
                       button("انصراف")});
    load_product_entries();
}

QWidget* InvoicePage::create_customer_box() {
    QWidget* box = nullptr;
    QHBoxLayout* row = form_box(QStringLiteral("اطلاعات مشتری"), &box);
    m_customer_name =
        ui::create_entry(QStringLiteral("customer_name_entry"), m_context.fonts.farsi_font, 30);
    m_customer_phone =
        ui::create_entry(QStringLiteral("customer_phone_entry"), m_context.fonts.farsi_font, 20);
    row->addWidget(cell_label(QStringLiteral("نام مشتری:")));
    row->addWidget(m_customer_name);
    row->addWidget(cell_label(QStringLiteral("شماره تماس:")));
    row->addWidget(m_customer_phone);
    row->addStretch(1);
    return box;
}

QWidget* InvoicePage::create_product_box() {
    QWidget* box = nullptr;
    QHBoxLayout* row = form_box(QStringLiteral("افزودن محصول به فاکتور"), &box);
    m_product_combo = new QComboBox;
    m_product_combo->setObjectName(QStringLiteral("product_combo"));
    m_product_combo->setEditable(true);
    // Only a whole entry text names a product: typed text is neither completed nor kept as a
    // new entry.
    m_product_combo->setInsertPolicy(QComboBox::NoInsert);
    m_product_combo->setCompleter(nullptr);
    m_product_combo->setFont(m_context.fonts.farsi_font);
    m_product_combo->setFixedWidth(ui::width_in_characters(m_context.fonts.farsi_font, 30) + 20);
    m_quantity_entry = ui::create_entry(QStringLiteral("quantity_entry"),
                                        m_context.fonts.farsi_font, 10, QStringLiteral("1"));
    auto* add = new QPushButton(QStringLiteral("افزودن به فاکتور"));
    add->setStyleSheet(QStringLiteral("padding: 4px 10px;"));
    connect(add, &QPushButton::clicked, this, &InvoicePage::add_to_invoice);
    row->addWidget(cell_label(QStringLiteral("محصول:")));
    row->addWidget(m_product_combo);
    row->addWidget(cell_label(QStringLiteral("تعداد:")));
    row->addWidget(m_quantity_entry);
    row->addWidget(add);
    row->addStretch(1);
    return box;
}

QWidget* InvoicePage::create_items_box() {
    auto* box = new QGroupBox(QStringLiteral("آیتمهای فاکتور"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    m_invoice_tree = new QTreeWidget;
    m_invoice_tree->setObjectName(QStringLiteral("invoice_tree"));
    set_line_columns(m_invoice_tree, {{QStringLiteral("محصول"), 300},
                                      {QStringLiteral("تعداد"), 100},
                                      {QStringLiteral("قیمت واحد"), 150},
                                      {QStringLiteral("قیمت کل"), 150}});
    layout->addWidget(m_invoice_tree);
    return box;
}

QWidget* InvoicePage::create_button_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addStretch(1);
    const auto add_button = [&](const QString& text, auto slot) {
        auto* button = new QPushButton(text);
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
    };
    add_button(QStringLiteral("حذف آیتم انتخاب شده"), &InvoicePage::remove_invoice_item);
    add_button(QStringLiteral("ثبت فاکتور"), &InvoicePage::save_invoice);
    add_button(QStringLiteral("انصراف"), &InvoicePage::main_menu_requested);
    layout->addStretch(1);
    return row;
}

void InvoicePage::load_product_entries() {
    // A catalogue that cannot be read leaves the drop-down empty (every typed text is then
    // refused) rather than ending the program; the failure goes to standard error.
    m_entries = std::make_unique<ProductEntries>(QList<SaleProduct>{});
    ui::run_unguarded("show_invoice_page", [&] {
        m_entries = std::make_unique<ProductEntries>(read_products(m_context.db));
        m_product_combo->addItems(m_entries->texts());
    });
    m_product_combo->setCurrentIndex(-1);
    m_product_combo->clearEditText();
}

void InvoicePage::add_to_invoice() {
    ui::run_unguarded("add_to_invoice", [&] {
        const QString product_text = m_product_combo->currentText();
        const QString quantity_text = m_quantity_entry->text();
        if (product_text.isEmpty() || quantity_text.isEmpty()) {
            m_context.dialogs.error(ui::kErrorTitle,
                                    QStringLiteral("لطفا محصول و تعداد را انتخاب کنید"));
            return;
        }
        const std::optional<qint64> quantity = parse_quantity(quantity_text);
        if (!quantity) {
            m_context.dialogs.error(ui::kErrorTitle,
                                    QStringLiteral("تعداد باید عدد صحیح مثبت باشد"));
            return;
        }
        const std::optional<SaleProduct> product = m_entries->find(product_text);
        if (!product) {
            m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("محصول انتخاب شده معتبر نیست"));
            return;
        }
        m_invoice_items.append({product->id, product->name, *quantity, product->price,
                                product->price * static_cast<double>(*quantity)});
        // Only the new row is added, so a row the user has selected stays selected.
        append_line_row(m_invoice_tree, m_invoice_items.back());
        update_total();
        m_product_combo->setCurrentIndex(-1);
        m_product_combo->clearEditText();
        m_quantity_entry->setText(QStringLiteral("1"));
        // Ready for the next line.
        m_product_combo->setFocus();
    });
}

void InvoicePage::remove_invoice_item() {
    ui::run_unguarded("remove_invoice_item", [&] {
        const QList<QTreeWidgetItem*> selected = m_invoice_tree->selectedItems();
        if (selected.isEmpty()) {
            m_context.dialogs.error(ui::kErrorTitle, QStringLiteral("لطفا یک آیتم را انتخاب کنید"));
            return;
        }
        int first = m_invoice_tree->topLevelItemCount();
        for (QTreeWidgetItem* item : selected) {
            first = std::min(first, m_invoice_tree->indexOfTopLevelItem(item));
        }
        m_invoice_items.removeAt(first);
        delete m_invoice_tree->takeTopLevelItem(first);
        update_total();
    });
}

void InvoicePage::update_total() {
    m_total_label->setText(total_text(lines_total(m_invoice_items)));
}

void InvoicePage::save_invoice() {
    if (m_invoice_items.isEmpty()) {
        m_context.dialogs.error(ui::kErrorTitle, kEmptyInvoice);
        return;
    }
    const double total_amount = lines_total(m_invoice_items).value_or(0.0);
    const QString typed_name = m_customer_name->text();
    const QString customer_name = typed_name.isEmpty() ? kDefaultCustomer : typed_name;
    const QString customer_phone = m_customer_phone->text();
    StoredInvoice stored;
    try {
        stored = store_invoice(m_context, QStringLiteral("INV-"), customer_name, customer_phone,
                               m_invoice_items, total_amount);
        confirm_saved(m_context, stored, total_amount, customer_name);
        // The main screen goes up first so that it is what stands behind the print question;
        // this screen is only scheduled for deletion and may finish the handler.
        Q_EMIT main_menu_requested();
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle,
                                kSaveErrorLead + ui::isolate_auto(failure_text(failure)));
        return;
    }
    try {
        offer_printing(m_context, stored);
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle,
                                kSaveErrorLead + ui::isolate_auto(failure_text(failure)));
    }
}

}  // namespace sales
