// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's own connection for reading the products.
#include "sales/product_read.h"

#include "store/sql.h"

#include <QSqlError>
#include <QUuid>

namespace sales::detail {

// Runs `work` on a clone of the source connection, under a unique name so that no two calls share
// one. A failed open becomes a SqlError.
void with_own_connection(const QString& source,
                         const std::function<void(const QSqlDatabase&)>& work) {
    const QString name = QStringLiteral("products-") + QUuid::createUuid().toString();
    std::exception_ptr failure;
    {
        QSqlDatabase copy = QSqlDatabase::cloneDatabase(source, name);
        try {
            if (!copy.open()) {
                const QSqlError error = copy.lastError();
                throw store::SqlError(error.databaseText().isEmpty() ? error.text()
                                                                     : error.databaseText());
            }
            work(copy);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The block above has ended, so `copy` is gone, as removeDatabase requires; the failure was
    // held back so that the name is removed on that path too.
    QSqlDatabase::removeDatabase(name);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace sales::detail
