// SPDX-License-Identifier: GPL-3.0-or-later
// The shared invoice form pieces and the adding rule.
#include "sales/invoice_form.h"

#include "sales/sale_rules.h"
#include "sales/table_columns.h"
#include "ui/handler_guard.h"
#include "ui/keyboard.h"
#include "ui/screen_layout.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace sales {
namespace {

QLabel* cell_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Widens the drop-down's list to its longest entry, up to the width of the screen, so no entry
// is cut short; the closed drop-down keeps its own width.
void fit_popup_to_entries(QComboBox* combo) {
    QAbstractItemView* view = combo->view();
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (int row = 0; row < combo->count(); ++row) {
        widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(row)));
    }
    // Room for the item's margins, the list's frame and its scroll bar.
    const int room = 4 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) +
                     2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view) +
                     view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 8;
    // The list stands in a frame of its own, which must fit the screen too.
    int outside = 0;
    if (auto* container = qobject_cast<QFrame*>(view->parentWidget())) {
        outside += 2 * container->frameWidth();
        if (container->layout()) {
            const QMargins margins = container->layout()->contentsMargins();
            outside += margins.left() + margins.right();
        }
    }
    const QScreen* screen = combo->screen() ? combo->screen() : QGuiApplication::primaryScreen();
    const int screen_width = screen ? screen->availableGeometry().width() : widest + room;
    view->setMinimumWidth(std::min(widest + room, screen_width - outside));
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
    set_line_columns(tree, {{QStringLiteral("محصول"), 300},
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
    return combo;
}

std::unique_ptr<ProductEntries> load_product_entries(const QSqlDatabase& db, QComboBox* combo,
                                                     const char* operation) {
    auto entries = std::make_unique<ProductEntries>(QList<SaleProduct>{});
    ui::run_unguarded(operation, [&] {
        entries = std::make_unique<ProductEntries>(read_products(db));
        combo->addItems(entries->texts());
    });
    fit_popup_to_entries(combo);
    combo->setCurrentIndex(-1);
    combo->clearEditText();
    return entries;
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
