// SPDX-License-Identifier: GPL-3.0-or-later
// Raising, lowering and removing quick invoice lines.
#include "sales/quick_lines.h"

namespace sales {

// Keeps the invoice lines in a plain list, new ones at the end, and finds them by scanning for the
// product id. Raising and lowering both start from this lookup: on -1 the one appends a line and
// the other does nothing. No line stays at quantity 0.
qsizetype QuickLines::index_of(qint64 product_id) const {
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].product_id == product_id) return i;
    }
    return -1;
}

void QuickLines::increase(qint64 product_id, const QString& product_name, double unit_price) {
    const qsizetype i = index_of(product_id);
    if (i < 0) {
        m_lines.append({product_id, product_name, 1, unit_price, unit_price});
        return;
    }
    InvoiceLine& line = m_lines[i];
    line.quantity += 1;
    // Uses the price stored when the line was added, not the one passed now, so a line never mixes
    // two prices: a third unit at 2500 gives 7500.
    line.total_price = static_cast<double>(line.quantity) * line.unit_price;
}

void QuickLines::decrease(qint64 product_id) {
    const qsizetype i = index_of(product_id);
    if (i < 0) return;
    InvoiceLine& line = m_lines[i];
    if (line.quantity > 1) {
        line.quantity -= 1;
        line.total_price = static_cast<double>(line.quantity) * line.unit_price;
    } else {
        // `line` refers into the list, so it must not be used after this.
        m_lines.removeAt(i);
    }
}

void QuickLines::remove_named(const QString& product_name) {
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].product_name == product_name) {
            m_lines.removeAt(i);
            return;
        }
    }
}

qint64 QuickLines::quantity_of(qint64 product_id) const {
    const qsizetype i = index_of(product_id);
    return i < 0 ? 0 : m_lines[i].quantity;
}

}  // namespace sales
