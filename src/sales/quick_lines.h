// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of a quick invoice: at most one per product, raised and lowered a unit at a time.
#pragma once

#include "sales/invoice_store.h"

namespace sales {

class QuickLines {
  public:
    const QList<InvoiceLine>& lines() const { return m_lines; }
    bool empty() const { return m_lines.isEmpty(); }

    // One more unit of the product: a new line at the end, or one more on its line.
    void increase(qint64 product_id, const QString& product_name, double unit_price);
    // One unit less; the line goes when its last unit goes. Nothing for a product without a line.
    void decrease(qint64 product_id);
    // Removes the first line of that product name, whatever its quantity.
    void remove_named(const QString& product_name);
    void clear() { m_lines.clear(); }
    // The quantity on the product's line, 0 without one.
    qint64 quantity_of(qint64 product_id) const;

  private:
    qsizetype index_of(qint64 product_id) const;

    QList<InvoiceLine> m_lines;
};

}  // namespace sales
