// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and choosing the products for sale.
#include "sales/sale_products.h"

#include "store/number_text.h"
#include "store/persian_text.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <algorithm>

namespace sales {
namespace {

// Loads the products, sorts them by Persian collation and offers two ways to pick from them: by
// exact entry text through a hash, or by part of the name. Both classes hold their own copies, so
// a price changed in the database shows only after a new read.
const QString kSelectProducts =
    QStringLiteral("SELECT id, name, price FROM products ORDER BY name");

}  // namespace

QList<SaleProduct> read_products(const QSqlDatabase& db) {
    QSqlQuery query = store::run_query(db, kSelectProducts);
    QList<SaleProduct> products;
    while (query.next()) {
        products.append(
            {query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toDouble()});
    }
    // The database orders by code point, which puts پ, چ, ژ, گ and ی after every Arabic letter;
    // names the database holds as equal keep its order.
    const QCollator collator = store::persian_collator();
    std::stable_sort(products.begin(), products.end(),
                     [&](const SaleProduct& a, const SaleProduct& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    return products;
}

QString product_entry_text(const SaleProduct& product) {
    // One arg call fills both places, so a product name containing "%2" is not itself replaced by
    // the price.
    return QStringLiteral("%1 - %2 تومان").arg(product.name, store::group_decimal(product.price));
}

ProductEntries::ProductEntries(const QList<SaleProduct>& products) {
    for (const SaleProduct& product : products) {
        const QString text = product_entry_text(product);
        // The text is listed once, but the insert below replaces the product: if ids 4 and 9 share
        // name and price, find gives 9.
        if (!m_products.contains(text)) m_texts.append(text);
        m_products.insert(text, product);
    }
}

std::optional<SaleProduct> ProductEntries::find(const QString& text) const {
    const auto found = m_products.constFind(text);
    if (found == m_products.constEnd()) return std::nullopt;
    return *found;
}

// The keys are made from m_products because `products` has already been moved from. Key i must
// stay with product i, as matching pairs them by index.
ProductSearch::ProductSearch(QList<SaleProduct> products) : m_products(std::move(products)) {
    m_keys.reserve(m_products.size());
    for (const SaleProduct& product : m_products) m_keys.append(store::search_key(product.name));
}

QList<SaleProduct> ProductSearch::matching(const QString& search) const {
    // The term needs the same folding as the stored keys, or differently typed letters would not
    // match.
    const QString term = store::search_key(search.trimmed());
    if (term.isEmpty()) return m_products;
    QList<SaleProduct> kept;
    for (qsizetype i = 0; i < m_products.size(); ++i) {
        if (m_keys[i].contains(term)) kept.append(m_products[i]);
    }
    return kept;
}

}  // namespace sales
