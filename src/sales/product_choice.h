// SPDX-License-Identifier: GPL-3.0-or-later
// The products of an invoice form's drop-down, read and put in order on a worker with a
// connection of its own, so the screen opens at once however large the catalogue is.
#pragma once

#include "sales/product_read.h"
#include "sales/sale_products.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QSqlDatabase>
#include <memory>

class QComboBox;

namespace sales {

class ProductChoice : public QObject {
    Q_OBJECT
  public:
    // The read of the products ready to be sold; they are put in the drop-down, which is left
    // with no text, when they arrive. A catalogue that cannot be read leaves the drop-down empty
    // (every typed text is then refused) rather than ending the program; the failure goes to
    // standard error under `operation`. The choice belongs to the drop-down.
    ProductChoice(const QSqlDatabase& db, QComboBox* combo, const char* operation);

    // The drop-down's entries. Asked for before the read has ended (a line added the moment the
    // screen opened), it waits for the read.
    const ProductEntries& entries();
    bool is_loaded() const { return m_entries != nullptr; }

  Q_SIGNALS:
    void loaded();

  private:
    void take(const ProductRead<ProductEntries>& read);

    QComboBox* m_combo;
    QByteArray m_operation;
    QFutureWatcher<ProductRead<ProductEntries>> m_watcher;
    std::shared_ptr<const ProductEntries> m_entries;
};

}  // namespace sales
