// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the catalogue table: every product's id known, the texts of the rows read a page at
// a time around the ones on screen, so a large catalogue costs what a few screens of it cost.
#pragma once

#include "catalog/catalog.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

namespace catalog {

class ProductsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { kId, kName, kPrice, kCreator, kCreatedDate, kColumnCount };
    // The price cell's text without its isolates, as the edit dialog shows it.
    static constexpr int kPlainTextRole = Qt::UserRole;
    static constexpr int kPageRows = 128;

    explicit ProductsModel(const Catalog& catalog, QObject* parent = nullptr);

    // Reads the product ids again and forgets every page read. Throws store::SqlError.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    qint64 product_id(int row) const { return m_ids.at(row); }

  private:
    // One row as the table shows it.
    struct ShownRow {
        QString cells[kColumnCount];
        QString plain_price;
    };
    using Page = QList<ShownRow>;

    // The page holding `row`, read when it is not held; a product gone since the ids were read
    // leaves its row blank.
    const ShownRow& shown_row(int row) const;

    const Catalog& m_catalog;
    QList<qint64> m_ids;
    mutable QHash<int, Page> m_pages;
    mutable QList<int> m_page_use;  // the pages held, the most recently used last
};

}  // namespace catalog
