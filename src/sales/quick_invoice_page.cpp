// SPDX-License-Identifier: GPL-3.0-or-later
// The quick invoice screen.
#include "sales/quick_invoice_page.h"

#include "sales/after_save.h"
#include "sales/line_table.h"
#include "sales/payment_box.h"
#include "sales/product_grid.h"
#include "sales/unsaved_lines.h"
#include "store/customer_names.h"
#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/fonts.h"
#include "ui/handler_guard.h"
#include "ui/screen_layout.h"
#include "ui/table_columns.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace sales {
namespace {

constexpr int kRowHeight = 25;
constexpr int kVisibleRows = 12;
constexpr int kLeastVisibleRows = 6;
// The widest amount the invoice panel is sized for; larger ones take room from the names.
const QString kWidestAmount = QStringLiteral("9,999,999 تومان");
constexpr int kLeastNameColumn = 150;  // the column's own width: most names whole

QString quick_total_text(const std::optional<double>& total) {
    const QString amount = total ? store::group_whole(*total) : store::group_whole(qint64{0});
    return QStringLiteral("جمع کل: %1 تومان").arg(ui::isolate_number(amount));
}

QFrame* panel() {
    auto* frame = new QFrame;
    frame->setFrameStyle(QFrame::Box | QFrame::Raised);
    frame->setLineWidth(1);
    ui::set_background(frame, ui::colors::kWhite);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    return frame;
}

QWidget* panel_header(const QString& text, const QString& fill) {
    auto* header = new QLabel(text);
    header->setFixedHeight(60);
    header->setFont(ui::tahoma(14, true));
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("color: white; background: %1;").arg(fill));
    return header;
}

// A light bar with a label at the right and an entry to its left.
QWidget* labelled_bar(const QString& name, QLabel* label, QLineEdit* entry) {
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(10, 10, 10, 10);
    auto* bar = new QFrame;
    bar->setObjectName(name);
    bar->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: #f8f9fa; border: 1px solid #c8ced3; }").arg(name));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(10);
    entry->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    entry->setStyleSheet(QStringLiteral(
        "QLineEdit { border: 1px solid #aab2b8; background: white; padding: 2px; }"));
    // Right to left: the label first, at the right; the entry to its left.
    row->addWidget(label);
    row->addWidget(entry);
    row->addStretch(1);
    outer->addWidget(bar);
    return holder;
}

QPushButton* coloured_button(const QString& text, const QFont& font, const QString& fill,
                             const QString& hover, int pad_x, int pad_y) {
    auto* button = new QPushButton(text);
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: white; background: %1; border: none; padding: %3px %4px; }"
            "QPushButton:hover { background: %2; }")
            .arg(fill, hover, QString::number(pad_y), QString::number(pad_x)));
    return button;
}

// The footer: the total at the right and the buttons to its left; when the invoice panel is
// too narrow for both on one line, the buttons go under the total rather than being cut off.
class Footer : public QWidget {
  public:
    Footer() {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(10, 10, 10, 10);
        m_layout->setSpacing(0);
    }
    void set_parts(QLabel* total, QWidget* buttons) {
        // Leading is the right side, trailing the left, in the right-to-left layout.
        m_layout->addWidget(total, 0, Qt::AlignLeading | Qt::AlignVCenter);
        m_layout->addStretch(1);
        m_layout->addWidget(buttons, 0, Qt::AlignTrailing | Qt::AlignVCenter);
        m_one_line = total->sizeHint().width() + buttons->sizeHint().width() + 20;
        // The total as wide as it gets for the amounts the panel is sized for.
        const int widest_total =
            QFontMetrics(total->font()).horizontalAdvance(quick_total_text(9999999.0)) +
            total->contentsMargins().left() + total->contentsMargins().right();
        m_narrow = std::max(widest_total, buttons->sizeHint().width()) + 20;
    }
    // The width the footer needs with the buttons under the total.
    int narrow_width() const { return m_narrow; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        const auto direction =
            width() >= m_one_line ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (m_layout->direction() != direction) m_layout->setDirection(direction);
        QWidget::resizeEvent(event);
    }

  private:
    QBoxLayout* m_layout;
    int m_one_line = 0;
    int m_narrow = 0;
};

}  // namespace

QuickInvoicePage::QuickInvoicePage(ui::Context& context, printing::Printers& printers,
                                   QWidget* parent)
    : QWidget(parent), m_context(context), m_printers(printers) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(create_title_bar());

    auto* body = new QWidget;
    ui::set_background(body, ui::colors::kMainBackground);
    auto* columns = new QHBoxLayout(body);
    columns->setContentsMargins(15, 15, 15, 15);
    columns->setSpacing(20);
    // Right to left: the invoice panel is the first item and stands at the right; the products
    // panel, three times as wide, at the left.
    // The panels' own content never widens either one beyond its share.
    QWidget* invoice_panel = create_invoice_panel();
    QWidget* products_panel = create_products_panel();
    for (QWidget* panel : {invoice_panel, products_panel}) {
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    columns->addWidget(invoice_panel, 1);
    columns->addWidget(products_panel, 3);
    layout->addWidget(body, 1);

    // One application-wide filter serves the search entry's key releases, the table's
    // double-clicks and the wheel anywhere on the screen.
    qApp->installEventFilter(this);
    // Right to left, top to bottom: the back button, the invoice panel at the right, then the
    // search entry and the cards of the products panel (whose rows follow in the order they
    // are built, each row's cards from the left, plus before minus).
    const auto button = [this](const char* text) {
        return ui::find_button(this, QString::fromUtf8(text));
    };
    QList<QWidget*> order{button("← بازگشت به منوی اصلی"), m_customer_name, m_invoice_tree};
    order << m_payment->focus_chain();
    order << button("✅ ثبت فاکتور") << button("🗑️ پاک کردن") << m_search_entry;
    ui::set_tab_order(order);
    connect(&m_refill, &QFutureWatcherBase::finished, this, &QuickInvoicePage::take_products);
    load_products_for_quick_invoice();
    m_customer_name->setFocus();
}

QWidget* QuickInvoicePage::create_title_bar() {
    auto* bar = new QWidget;
    bar->setFixedHeight(80);
    ui::set_background(bar, ui::colors::kDarkSlate);
    auto* row = new QHBoxLayout(bar);
    // 20 px at the sides; the title's 18-point line is taller than the 40 px that 20 px above and
    // below would leave it in the 80 px bar, so it stands centred instead.
    row->setContentsMargins(20, 0, 20, 0);
    auto* title = new QLabel(QStringLiteral("⚡ ثبت فاکتور سریع"));
    title->setFont(ui::tahoma(18, true));
    title->setStyleSheet(QStringLiteral("color: white; background: #2c3e50;"));
    row->addWidget(title);
    row->addStretch(1);
    auto* back = coloured_button(QStringLiteral("← بازگشت به منوی اصلی"), ui::tahoma(10, true),
                                 ui::colors::kRed, ui::colors::kDarkRed, 15, 5);
    connect(back, &QPushButton::clicked, this, &QuickInvoicePage::leave);
    row->addWidget(back);
    return bar;
}

QWidget* QuickInvoicePage::create_products_panel() {
    QFrame* frame = panel();
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    layout->addWidget(panel_header(QStringLiteral("📦 لیست محصولات"), ui::colors::kPurple));

    m_search_entry = ui::create_entry(QStringLiteral("quick_search_entry"), ui::tahoma(10), 20);
    auto* search_label = new QLabel(QStringLiteral("🔍 جستجو:"));
    search_label->setFont(ui::tahoma(10));
    layout->addWidget(labelled_bar(QStringLiteral("search_bar"), search_label, m_search_entry));

    auto* area = new QWidget;
    auto* area_layout = new QVBoxLayout(area);
    area_layout->setContentsMargins(10, 5, 10, 5);
    m_canvas = new QScrollArea;
    m_canvas->setObjectName(QStringLiteral("products_canvas"));
    m_canvas->setFrameShape(QFrame::NoFrame);
    m_canvas->setFocusPolicy(Qt::NoFocus);
    // Left to right so that the scroll bar stands at the right of the product area.
    m_canvas->setLayoutDirection(Qt::LeftToRight);
    m_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::set_background(m_canvas->viewport(), ui::colors::kWhite);
    area_layout->addWidget(m_canvas);
    layout->addWidget(area, 1);

    m_grid = new ProductGrid(
        m_canvas, [this](qint64 id) { return m_lines.quantity_of(id); }, this);
    connect(m_grid, &ProductGrid::increase_requested, this,
            &QuickInvoicePage::increase_product_quantity);
    connect(m_grid, &ProductGrid::decrease_requested, this,
            &QuickInvoicePage::decrease_product_quantity);
    return frame;
}

QWidget* QuickInvoicePage::create_invoice_panel() {
    QFrame* frame = panel();
    auto* layout = static_cast<QVBoxLayout*>(frame->layout());
    layout->addWidget(panel_header(QStringLiteral("🧾 فاکتور در حال تشکیل"),
                                   ui::colors::kBlue));

    m_customer_name = ui::create_entry(QStringLiteral("quick_customer_name"), ui::tahoma(10), 25,
                                       store::kGeneralCustomer);
    auto* name_label = new QLabel(QStringLiteral("نام مشتری:"));
    name_label->setFont(ui::tahoma(10, true));
    layout->addWidget(labelled_bar(QStringLiteral("customer_bar"), name_label, m_customer_name));

    auto* area = new QWidget;
    auto* area_layout = new QVBoxLayout(area);
    area_layout->setContentsMargins(10, 5, 10, 5);
    m_invoice_tree = new QTreeWidget;
    m_invoice_tree->setObjectName(QStringLiteral("quick_invoice_tree"));
    m_invoice_tree->setFont(ui::tahoma(10));
    m_invoice_tree->header()->setFont(ui::tahoma(11, true));
    m_invoice_tree->setUniformRowHeights(true);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    ui::set_table_columns(m_invoice_tree, {{QStringLiteral("محصول"), 150, right},
                                           {QStringLiteral("تعداد"), 60, Qt::AlignCenter, true},
                                           {QStringLiteral("قیمت واحد"), 90, right, true},
                                           {QStringLiteral("قیمت کل"), 90, right, true}});
    // Twelve rows high where the window has the room; on a short window (1024 by 700) it gives
    // up rows rather than push the buttons out of sight.
    const auto rows_height = [&](int rows) {
        return m_invoice_tree->header()->sizeHint().height() + rows * kRowHeight +
               2 * m_invoice_tree->frameWidth();
    };
    m_invoice_tree->setMaximumHeight(rows_height(kVisibleRows));
    m_invoice_tree->setMinimumHeight(rows_height(kLeastVisibleRows));
    m_invoice_tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area_layout->addWidget(m_invoice_tree, 1);
    area_layout->addStretch(0);
    layout->addWidget(area, 1);
    auto* payment_holder = new QWidget;
    auto* payment_layout = new QVBoxLayout(payment_holder);
    payment_layout->setContentsMargins(10, 0, 10, 0);
    m_payment = new PaymentBox(ui::tahoma(10), this);
    payment_layout->addWidget(m_payment);
    layout->addWidget(payment_holder);
    auto* footer = static_cast<Footer*>(create_footer());
    layout->addWidget(footer);

    // The invoice panel never gets narrower than its table, customer bar and buttons need; the
    // product grid gives up the room (its cards narrow, their names wrap).
    const QStringList widest_row = {QString(), QStringLiteral("999"), kWidestAmount, kWidestAmount};
    const int table = ui::needed_table_width(m_invoice_tree, widest_row, kLeastNameColumn) +
                      area_layout->contentsMargins().left() +
                      area_layout->contentsMargins().right();
    const int bar = layout->itemAt(1)->widget()->minimumSizeHint().width();
    const int sides = 2 * (frame->frameWidth() + layout->contentsMargins().left());
    frame->setMinimumWidth(std::max({table, bar, footer->narrow_width()}) + sides);
    return frame;
}

QWidget* QuickInvoicePage::create_footer() {
    auto* footer = new Footer;
    m_total_label = new QLabel(quick_total_text(std::nullopt));
    m_total_label->setObjectName(QStringLiteral("quick_total_label"));
    m_total_label->setFont(ui::tahoma(16, true));
    m_total_label->setStyleSheet(QStringLiteral("color: #e74c3c; background: white;"));
    m_total_label->setContentsMargins(10, 0, 10, 0);
    auto* save = coloured_button(QStringLiteral("✅ ثبت فاکتور"), ui::tahoma(12, true),
                                 ui::colors::kDarkGreen, QStringLiteral("#219653"), 20, 8);
    auto* clear = coloured_button(QStringLiteral("🗑️ پاک کردن"), ui::tahoma(11),
                                  ui::colors::kOrange, QStringLiteral("#d35400"), 15, 6);
    connect(save, &QPushButton::clicked, this, &QuickInvoicePage::save_quick_invoice);
    connect(clear, &QPushButton::clicked, this, &QuickInvoicePage::clear_quick_invoice);
    auto* buttons = new QWidget;
    auto* button_row = new QHBoxLayout(buttons);
    button_row->setContentsMargins(20, 0, 20, 0);
    button_row->setSpacing(5);
    button_row->addWidget(save);
    button_row->addWidget(clear);
    footer->set_parts(m_total_label, buttons);
    return footer;
}

void QuickInvoicePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_focused_once) {
        m_focused_once = true;
        m_customer_name->setFocus();
    }
}

// The products are read, and their search forms made, on a worker; the grid shows them, for
// the search text of that moment, when they arrive. A later refill replaces an earlier one.
void QuickInvoicePage::load_products_for_quick_invoice() {
    m_reading = true;
    m_refill.setFuture(read_products_apart<ProductSearch>(m_context.db));
}

void QuickInvoicePage::take_products() {
    const ProductRead<ProductSearch> read = m_refill.result();
    if (!read.value) ui::report_unguarded("load_products_for_quick_invoice", read.error);
    // A catalogue that cannot be read shows no products.
    m_search = read.value ? **read.value : ProductSearch();
    m_reading = false;
    m_read_once = true;
    show_matching_products();
}

// A key filters the products read at the last refill; a key that leaves the text as it was
// (an arrow, a modifier) changes nothing, and before the first read has come back the read's
// arrival applies the text.
void QuickInvoicePage::filter_quick_products() {
    if (m_read_once && m_search_entry->text() != m_shown_search) show_matching_products();
}

void QuickInvoicePage::show_matching_products() {
    m_shown_search = m_search_entry->text();
    m_grid->set_products(m_search.matching(m_shown_search));
}

void QuickInvoicePage::increase_product_quantity(qint64 product_id, const QString& product_name,
                                                 double unit_price) {
    QuickLines lines = m_lines;
    lines.increase(product_id, product_name, unit_price);
    if (!amounts_finite(lines.lines())) {
        m_context.dialogs.error(ui::kErrorTitle, kAmountTooLarge);
        return;
    }
    m_lines = std::move(lines);
    update_quick_invoice_tree();
}

void QuickInvoicePage::decrease_product_quantity(qint64 product_id, const QString&, double) {
    m_lines.decrease(product_id);
    update_quick_invoice_tree();
}

void QuickInvoicePage::update_quick_invoice_tree() {
    fill_line_rows(m_invoice_tree, m_lines.lines(), kRowHeight);
    m_total_label->setText(quick_total_text(lines_total(m_lines.lines())));
    m_payment->set_total(lines_total(m_lines.lines()).value_or(0.0));
    m_grid->refresh_quantities();
}

void QuickInvoicePage::remove_quick_invoice_item() {
    const QList<QTreeWidgetItem*> selected = m_invoice_tree->selectedItems();
    if (selected.isEmpty()) return;
    QTreeWidgetItem* first = selected.front();
    for (QTreeWidgetItem* item : selected) {
        if (m_invoice_tree->indexOfTopLevelItem(item) <
            m_invoice_tree->indexOfTopLevelItem(first)) {
            first = item;
        }
    }
    m_lines.remove_named(first->text(0));
    update_quick_invoice_tree();
}

void QuickInvoicePage::clear_quick_invoice() {
    m_lines.clear();
    m_unconfirmed_number.clear();
    m_payment->reset();
    update_quick_invoice_tree();
    m_customer_name->setText(store::kGeneralCustomer);
    m_customer_name->setFocus();
}

void QuickInvoicePage::save_quick_invoice() {
    if (m_lines.empty()) {
        m_context.dialogs.error(ui::kErrorTitle, kEmptyInvoice);
        return;
    }
    const std::variant<Payment, QString> payment = m_payment->payment();
    if (const auto* refusal = std::get_if<QString>(&payment)) {
        m_context.dialogs.error(ui::kErrorTitle, *refusal);
        return;
    }
    const double total_amount = lines_total(m_lines.lines()).value_or(0.0);
    const QString typed_name = m_customer_name->text();
    const QString customer_name = store::general_customer_name(typed_name);
    try {
        const StoredInvoice stored = store_invoice(
            m_context.db, m_context.session.current_user, m_context.clock, m_context.session.till,
            QStringLiteral("QINV-"), customer_name, std::nullopt, m_lines.lines(), total_amount,
            std::get<Payment>(payment), m_unconfirmed_number);
        m_unconfirmed_number.clear();
        confirm_saved(m_context, stored, total_amount, customer_name);
        // The printer dialog does not wait, so the screen is cleared from its outcome (printed,
        // cancelled or failed), or at once after no: the lines stay on show until then.
        const QPointer<QuickInvoicePage> page(this);
        offer_printing(m_context, m_printers, stored, [page] {
            if (page) page->clear_quick_invoice();
        });
    } catch (const SaleRefused& refusal) {
        m_context.dialogs.error(ui::kErrorTitle, refusal.text());
    } catch (const SaleUnconfirmed& unconfirmed) {
        m_unconfirmed_number = unconfirmed.invoice_number();
        m_context.dialogs.error(ui::kErrorTitle, kSaveErrorLead + failure_message(unconfirmed));
    } catch (const std::exception& failure) {
        m_context.dialogs.error(ui::kErrorTitle, kSaveErrorLead + failure_message(failure));
    }
}

bool QuickInvoicePage::confirm_leaving() {
    return may_discard_lines(m_context.dialogs, m_lines.lines());
}

void QuickInvoicePage::leave() {
    if (confirm_leaving()) Q_EMIT main_menu_requested();
}

bool QuickInvoicePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search_entry && event->type() == QEvent::KeyRelease) {
        filter_quick_products();
    } else if (watched == m_invoice_tree->viewport() &&
               event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The double-click's first press has already selected the row under the pointer.
        remove_quick_invoice_item();
    } else if (event->type() == QEvent::Wheel) {
        return scroll_products_by_wheel(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}

bool QuickInvoicePage::scroll_products_by_wheel(QObject* watched, QEvent* event) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || !isVisible() || (target != this && !isAncestorOf(target))) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    // A wheel event that the widget under the pointer ignores travels on to its parents; it
    // scrolls the product area only once.
    const bool repeated = wheel->timestamp() == m_last_wheel_timestamp && wheel->timestamp() != 0;
    m_last_wheel_timestamp = wheel->timestamp();
    if (!repeated) {
        const int units = -wheel->angleDelta().y() / 120;
        const int unit = m_canvas->viewport()->height() / 10;
        QScrollBar* bar = m_canvas->verticalScrollBar();
        bar->setValue(bar->value() + units * unit);
    }
    // The invoice table keeps its own wheel scrolling; everywhere else the product area alone
    // answers the wheel.
    const bool over_table = target == m_invoice_tree || m_invoice_tree->isAncestorOf(target);
    return !over_table;
}

}  // namespace sales
