// SPDX-License-Identifier: GPL-3.0-or-later
// The quick screen's product area: rows of three cards in a scrollable canvas. Only the rows in
// view are built, from a small pool of row strips bound to the products as the view moves, so a
// refill costs the same with ten or ten thousand products.
#pragma once

#include "sales/product_card.h"
#include "sales/sale_products.h"

#include <QObject>
#include <functional>

class QLabel;
class QScrollArea;

namespace sales {

class ProductGrid : public QObject {
    Q_OBJECT
  public:
    // Row strips: 5 px above and below, the card and its own 5 px margins inside.
    static constexpr int kRowPitch = 140;

    using QuantityOf = std::function<qint64(qint64 product_id)>;

    ProductGrid(QScrollArea* canvas, QuantityOf quantity_of, QObject* parent = nullptr);

    QScrollArea* canvas() const { return m_canvas; }
    QWidget* content_frame() const { return m_frame; }
    const QList<SaleProduct>& products() const { return m_products; }

    void set_products(QList<SaleProduct> products);
    // Brings every card counter in view up to date with the invoice lines.
    void refresh_quantities();
    // Lays the rows out for the canvas width on show and binds the rows in view.
    void relayout();

  Q_SIGNALS:
    void increase_requested(qint64 product_id, const QString& product_name, double unit_price);
    void decrease_requested(qint64 product_id, const QString& product_name, double unit_price);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void bind_rows_in_view();
    CardRow* pooled_row(int slot);
    int row_count() const;

    QScrollArea* m_canvas;
    QWidget* m_frame;
    QLabel* m_no_match;
    QuantityOf m_quantity_of;
    QList<SaleProduct> m_products;
    QList<CardRow*> m_rows;
    int m_card_width = -1;
    bool m_filled = false;  // set_products has been called
};

}  // namespace sales
