// SPDX-License-Identifier: GPL-3.0-or-later
// One product card of the quick invoice grid, and the row strip of three that holds it. Cards
// are kept and bound to other products as the grid is refilled or scrolled.
#pragma once

#include "sales/sale_products.h"

#include <QFrame>
#include <array>

class QLabel;
class QPushButton;

namespace sales {

class ProductCard : public QFrame {
    Q_OBJECT
  public:
    explicit ProductCard(QWidget* parent = nullptr);

    void bind(const SaleProduct& product, qint64 quantity);
    // The counter and the current quantity follow the product's invoice line.
    void set_quantity(qint64 quantity);
    // The card's least width; the name wraps 20 px inside it.
    void set_card_width(int width);

    qint64 product_id() const { return m_product.id; }
    qint64 current_quantity() const { return m_current_quantity; }

  Q_SIGNALS:
    void increase_requested(qint64 product_id, const QString& product_name, double unit_price);
    void decrease_requested(qint64 product_id, const QString& product_name, double unit_price);

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void paint_fill(const QString& color);
    void fit_name();

    SaleProduct m_product;
    qint64 m_current_quantity = 0;
    int m_card_width = -1;
    QLabel* m_name_label = nullptr;
    QLabel* m_price_label = nullptr;
    QLabel* m_quantity_label = nullptr;
};

// A white strip of the grid: three card places from the left, and the empty boxes that keep a
// short last row's cards as wide as those of full rows.
class CardRow : public QWidget {
    Q_OBJECT
  public:
    explicit CardRow(QWidget* parent = nullptr);

    ProductCard* card(int i) const { return m_cards[i]; }
    // Shows `cards` cards (1 to 3) and the empty boxes after them.
    void show_cards(int cards);
    void set_card_width(int width);

  private:
    std::array<ProductCard*, 3> m_cards{};
    std::array<QFrame*, 2> m_blanks{};
};

}  // namespace sales
