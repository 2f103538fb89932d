// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of an invoice form shared by the standard invoice screen and the editing of a saved
// invoice: the customer fields, the product drop-down with its typed quantity and the rule that
// turns the two into a new line, the lines table and the total label.
#pragma once

#include "sales/invoice_store.h"
#include "sales/sale_products.h"

#include <QString>
#include <memory>
#include <variant>

class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace sales {

// The editable drop-down named "product_combo", 30 characters wide: only a whole entry text
// names a product, so typed text is neither completed nor kept as a new entry.
QComboBox* create_product_combo(const QFont& font);

// The line the two typed texts add to `lines`, or the refusal to show under "خطا", checked in
// this order: both texts present, a whole quantity above 0, an exact entry text, amounts that
// stay finite with the new line.
std::variant<InvoiceLine, QString> line_to_add(const ProductEntries& entries,
                                               const QString& product_text,
                                               const QString& quantity_text,
                                               const QList<InvoiceLine>& lines);

// The group box "اطلاعات مشتری": name entry (30 characters) and phone entry (20 characters),
// named customer_name_entry and customer_phone_entry.
struct CustomerFields {
    QWidget* box = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* phone = nullptr;
};
CustomerFields create_customer_box(const QFont& font);

// The group box of the product row: "محصول:", the drop-down, "تعداد:", the quantity entry
// (named quantity_entry, "1" at first) and the button "افزودن به فاکتور", which Return in the
// quantity entry presses too.
struct ProductFields {
    QWidget* box = nullptr;
    QComboBox* combo = nullptr;
    QLineEdit* quantity = nullptr;
    QPushButton* add = nullptr;
};
ProductFields create_product_box(const QString& title, const QFont& font);

// The lines table named invoice_tree: product, quantity, unit price, total price.
QTreeWidget* create_lines_tree();

// The total label named total_label, Arial 14 bold, centred.
QLabel* create_total_label(const QString& text);

// After a line was added: no product text, the quantity back to "1", the focus in the drop-down.
void reset_product_choice(QComboBox* combo, QLineEdit* quantity_entry);

}  // namespace sales
