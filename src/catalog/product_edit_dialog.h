// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog that changes one product's name and price.
#pragma once

#include "catalog/catalog.h"
#include "ui/context.h"

#include <QDialog>

class QLineEdit;

namespace catalog {

class ProductEditDialog : public QDialog {
    Q_OBJECT
  public:
    // Opens over the main window for the product `product_id`, with the name and the price
    // text as the table shows them. Deletes itself when closed.
    ProductEditDialog(ui::Context& context, qint64 product_id, const QString& name,
                      const QString& price_text);

    qint64 product_id() const { return m_product_id; }

  public Q_SLOTS:
    void save_edit();

  Q_SIGNALS:
    // The product was changed; the table should show it.
    void product_saved();

  private:
    ui::Context& m_context;
    Catalog m_catalog;
    qint64 m_product_id;
    QLineEdit* m_name_entry = nullptr;
    QLineEdit* m_price_entry = nullptr;
};

}  // namespace catalog
