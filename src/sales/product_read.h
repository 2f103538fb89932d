// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the products for sale on a worker with a database connection of its own, and building
// there what a screen makes of them, so a large catalogue never holds the screen's thread.
#pragma once

#include "sales/sale_products.h"
#include "store/background_query.h"

#include <QFuture>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>

namespace sales {

template <typename T>
struct ProductRead {
    std::shared_ptr<const T> value;  // nothing when the read failed
    std::exception_ptr failure;
};

// Reads the products (read_products) on the global thread pool and builds a T from them there;
// the future holds the outcome. The read only reads, so an outcome nobody waits for any more is
// simply dropped.
template <typename T>
QFuture<ProductRead<T>> read_products_apart(const QSqlDatabase& db) {
    auto promise = std::make_shared<QPromise<ProductRead<T>>>();
    QFuture<ProductRead<T>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, source = db.connectionName()] {
        ProductRead<T> read;
        try {
            store::with_own_connection(source, [&](const QSqlDatabase& copy) {
                read.value = std::make_shared<const T>(read_products(copy));
            });
        } catch (...) {
            read.failure = std::current_exception();
        }
        promise->addResult(std::move(read));
        promise->finish();
    });
    return future;
}

}  // namespace sales
