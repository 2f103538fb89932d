// SPDX-License-Identifier: GPL-3.0-or-later
// The product card and its row strip.
#include "sales/product_card.h"

#include "sales/sale_rules.h"
#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/fonts.h"
#include "ui/screen_layout.h"
#include "ui/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace sales {
namespace {

const QString kCardFill = QStringLiteral("#f8f9fa");
const QString kHoverFill = QStringLiteral("#e8f4fd");
constexpr int kCardHeight = 120;

QPushButton* step_button(const QString& text, const QString& fill, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(ui::tahoma(8));
    button->setFixedWidth(ui::width_in_characters(button->font(), 3));
    button->setCursor(Qt::PointingHandCursor);
    // Borderless like the other coloured buttons, but the one that has the keyboard focus shows a
    // dark frame: without it a cashier using Tab cannot see which card Space would press.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: 2px solid %1; "
                       "padding: 0px; }"
                       "QPushButton:focus { border: 2px solid %2; }")
            .arg(fill, ui::colors::kDarkSlate));
    return button;
}

void size_box(QWidget* box, int width) {
    box->setMinimumWidth(width);
    box->setFixedHeight(kCardHeight);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

}  // namespace

ProductCard::ProductCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("product_card"));
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    // The spaces inside the card are a little tighter than 10 px above the name and 5 px below
    // the name and the price, so that a name of two lines still fits the 120 px card whole.
    layout->setContentsMargins(1, 6, 1, 0);
    layout->setSpacing(0);

    m_name_label = new QLabel(this);
    m_name_label->setObjectName(QStringLiteral("name_label"));
    m_name_label->setFont(ui::tahoma(10, true));
    m_name_label->setWordWrap(true);
    m_name_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_name_label, 0, Qt::AlignHCenter);
    layout->addSpacing(3);

    m_price_label = new QLabel(this);
    m_price_label->setObjectName(QStringLiteral("price_label"));
    m_price_label->setFont(ui::tahoma(9));
    layout->addWidget(m_price_label, 0, Qt::AlignHCenter);
    layout->addSpacing(3);

    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("card_controls"));
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    // Right to left: the counter first at the right, then plus, then minus.
    m_quantity_label = new QLabel(QStringLiteral("0"), controls);
    m_quantity_label->setObjectName(QStringLiteral("quantity_label"));
    m_quantity_label->setFont(ui::tahoma(10, true));
    m_quantity_label->setAlignment(Qt::AlignCenter);
    m_quantity_label->setFixedWidth(ui::width_in_characters(m_quantity_label->font(), 3));
    m_quantity_label->setStyleSheet(QStringLiteral("color: #e74c3c;"));
    auto* plus = step_button(QStringLiteral("➕"), ui::colors::kDarkGreen, controls);
    auto* minus = step_button(QStringLiteral("➖"), ui::colors::kRed, controls);
    row->addStretch(1);
    row->addSpacing(5);
    row->addWidget(m_quantity_label);
    row->addSpacing(7);
    row->addWidget(plus);
    row->addSpacing(4);
    row->addWidget(minus);
    row->addSpacing(2);
    row->addStretch(1);
    layout->addWidget(controls);
    layout->addStretch(1);

    connect(plus, &QPushButton::clicked, this,
            [this] { Q_EMIT increase_requested(m_product.id, m_product.name, m_product.price); });
    connect(minus, &QPushButton::clicked, this,
            [this] { Q_EMIT decrease_requested(m_product.id, m_product.name, m_product.price); });
    paint_fill(kCardFill);
}

void ProductCard::bind(const SaleProduct& product, qint64 quantity) {
    m_product = product;
    m_name_label->setText(card_name_text(product.name));
    fit_name();
    m_price_label->setText(
        QStringLiteral("%1 تومان").arg(ui::isolate_number(store::group_whole(product.price))));
    set_quantity(quantity);
}

void ProductCard::set_quantity(qint64 quantity) {
    m_current_quantity = quantity;
    m_quantity_label->setText(QString::number(quantity));
}

void ProductCard::set_card_width(int width) {
    if (width == m_card_width) return;
    m_card_width = width;
    size_box(this, width);
    fit_name();
}

void ProductCard::fit_name() {
    // The name wraps at the card width less 20 px; the label takes the width and height of its
    // wrapped lines and stands centred, its lines aligned right. A label that kept the height of
    // an earlier text or width would cut its letters at top and bottom.
    const int wrap = std::max(1, m_card_width - 20);
    const QRect lines = QFontMetrics(m_name_label->font())
                            .boundingRect(QRect(0, 0, wrap, kCardHeight * 10),
                                          Qt::TextWordWrap | Qt::AlignRight, m_name_label->text());
    m_name_label->setFixedSize(std::min(wrap, lines.width() + 2), lines.height());
}

void ProductCard::enterEvent(QEnterEvent* event) {
    paint_fill(kHoverFill);
    QFrame::enterEvent(event);
}

void ProductCard::leaveEvent(QEvent* event) {
    paint_fill(kCardFill);
    QFrame::leaveEvent(event);
}

void ProductCard::paint_fill(const QString& color) {
    // The controls row keeps the card's resting fill while the card itself is highlighted.
    setStyleSheet(QStringLiteral("#product_card { background: %1; border: 1px solid #c8ced3; }"
                                 "#name_label, #price_label { background: %1; }"
                                 "#price_label { color: #27ae60; }"
                                 "#card_controls { background: %2; }")
                      .arg(color, kCardFill));
}

CardRow::CardRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("product_row"));
    ui::set_background(this, ui::colors::kWhite);
    QHBoxLayout* layout = ui::left_to_right_row(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(10);
    for (auto& card : m_cards) {
        card = new ProductCard(this);
        layout->addWidget(card, 1);
    }
    for (auto& blank : m_blanks) {
        blank = new QFrame(this);
        blank->setObjectName(QStringLiteral("empty_card_box"));
        ui::set_background(blank, ui::colors::kWhite);
        layout->addWidget(blank, 1);
    }
}

void CardRow::show_cards(int cards) {
    for (int i = 0; i < 3; ++i) m_cards[i]->setVisible(i < cards);
    for (int i = 0; i < 2; ++i) m_blanks[i]->setVisible(cards + i < 3);
}

void CardRow::set_card_width(int width) {
    for (ProductCard* card : m_cards) card->set_card_width(width);
    for (QFrame* blank : m_blanks) size_box(blank, width);
}

}  // namespace sales
