// SPDX-License-Identifier: GPL-3.0-or-later
// The products offered on the sales screens: reading them, their drop-down entry texts and the
// quick screen's search.
#pragma once

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace sales {

struct SaleProduct {
    qint64 id = 0;
    QString name;
    double price = 0.0;
};

// Every product, ordered by name in Persian alphabetical order. Throws store::SqlError.
QList<SaleProduct> read_products(const QSqlDatabase& db);

// "{name} - {price} تومان", the price with its own decimals (150,000.0).
QString product_entry_text(const SaleProduct& product);

// The drop-down entries of the standard screen. Products whose entry texts are identical share
// one entry, at the place of the first of them, standing for the last one read.
class ProductEntries {
  public:
    explicit ProductEntries(const QList<SaleProduct>& products);
    const QStringList& texts() const { return m_texts; }
    // The product of an exact entry text; nothing for any other text.
    std::optional<SaleProduct> find(const QString& text) const;

  private:
    QStringList m_texts;
    QHash<QString, SaleProduct> m_products;
};

// The quick screen's search over a list of products, with each name's search form
// (store::search_key: letter case, the Arabic and Persian yeh and kaf, joining marks) made once
// when the list is read rather than at every key.
class ProductSearch {
  public:
    explicit ProductSearch(QList<SaleProduct> products = {});
    // The products whose names contain the search text, trimmed, compared in their search
    // forms; all of them when the trimmed text is empty. The order is kept.
    QList<SaleProduct> matching(const QString& search) const;

  private:
    QList<SaleProduct> m_products;
    QStringList m_keys;  // the search form of each product's name, at the same place
};

}  // namespace sales
