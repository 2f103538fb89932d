// SPDX-License-Identifier: GPL-3.0-or-later
// The shared invoice form pieces and the adding rule.
#include "sales/invoice_form.h"

#include "sales/sale_rules.h"
#include "ui/keyboard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeWidget>

namespace sales {
namespace {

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

CustomerFields create_customer_box(const QFont& font) {
    CustomerFields fields;
    QHBoxLayout* row = form_box(QStringLiteral("اطلاعات مشتری"), &fields.box);
    fields.name = ui::create_entry(QStringLiteral("customer_name_entry"), font, 30);
    fields.phone = ui::create_entry(QStringLiteral("customer_phone_entry"), font, 20);
    row->addWidget(cell_label(QStringLiteral("نام مشتری:")));
    row->addWidget(fields.name);
    row->addWidget(cell_label(QStringLiteral("شماره تماس:")));
    row->addWidget(fields.phone);
    row->addStretch(1);
    // The customer's name is the first thing asked for.
    ui::focus_when_first_shown(fields.name);
    return fields;
}

ProductFields create_product_box(const QString& title, const QFont& font) {
    ProductFields fields;
    QHBoxLayout* row = form_box(title, &fields.box);
    fields.combo = create_product_combo(font);
    fields.quantity =
        ui::create_entry(QStringLiteral("quantity_entry"), font, 10, QStringLiteral("1"));
    fields.add = new QPushButton(QStringLiteral("افزودن به فاکتور"));
    fields.add->setStyleSheet(QStringLiteral("padding: 4px 10px;"));
    row->addWidget(cell_label(QStringLiteral("محصول:")));
    row->addWidget(fields.combo);
    row->addWidget(cell_label(QStringLiteral("تعداد:")));
    row->addWidget(fields.quantity);
    row->addWidget(fields.add);
    row->addStretch(1);
    // Return in the quantity entry adds the line, as the button does.
    QObject::connect(fields.quantity, &QLineEdit::returnPressed, fields.add, &QPushButton::click);
    return fields;
}

QTreeWidget* create_lines_tree() {
    auto* tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("invoice_tree"));
    ui::set_table_columns(tree, {{QStringLiteral("محصول"), 300},
                                 {QStringLiteral("تعداد"), 100},
                                 {QStringLiteral("قیمت واحد"), 150},
                                 {QStringLiteral("قیمت کل"), 150}});
    return tree;
}

QLabel* create_total_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("total_label"));
    QFont arial(QStringLiteral("Arial"), 14);
    arial.setBold(true);
    label->setFont(arial);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QComboBox* create_product_combo(const QFont& font) {
    auto* combo = new QComboBox;
    combo->setObjectName(QStringLiteral("product_combo"));
    combo->setEditable(true);
    // Only a whole entry text names a product: typed text is neither completed nor kept as a
    // new entry.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setFont(font);
    combo->setFixedWidth(ui::width_in_characters(font, 30) + 20);
    // The drop-down may hold a whole large catalogue: its size comes from the font alone and
    // its list lays out rows of one height, rather than measuring every entry.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* list = qobject_cast<QListView*>(combo->view())) list->setUniformItemSizes(true);
    return combo;
}

std::variant<InvoiceLine, QString> line_to_add(const ProductEntries& entries,
                                               const QString& product_text,
                                               const QString& quantity_text,
                                               const QList<InvoiceLine>& lines) {
    if (product_text.isEmpty() || quantity_text.isEmpty()) {
        return QStringLiteral("لطفا محصول و تعداد را انتخاب کنید");
    }
    const std::optional<qint64> quantity = parse_quantity(quantity_text);
    if (!quantity) return QStringLiteral("تعداد باید عدد صحیح مثبت باشد");
    const std::optional<SaleProduct> product = entries.find(product_text);
    if (!product) return QStringLiteral("محصول انتخاب شده معتبر نیست");
    const InvoiceLine line{product->id, product->name, *quantity, product->price,
                           product->price * static_cast<double>(*quantity)};
    QList<InvoiceLine> with_line = lines;
    with_line.append(line);
    if (!amounts_finite(with_line)) return kAmountTooLarge;
    return line;
}

void reset_product_choice(QComboBox* combo, QLineEdit* quantity_entry) {
    combo->setCurrentIndex(-1);
    combo->clearEditText();
    quantity_entry->setText(QStringLiteral("1"));
    // Ready for the next line.
    combo->setFocus();
}

}  // namespace sales
