// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the products for sale in the background (store::start_in_background), and building
// there what a screen makes of them, so a large catalogue never holds the screen's thread.
#pragma once

#include "sales/sale_products.h"
#include "store/background_query.h"

#include <QFuture>
#include <QSqlDatabase>
#include <memory>

namespace sales {

// What a screen makes of the products, built on the worker; no value when the read failed.
template <typename T>
using ProductRead = store::Outcome<std::shared_ptr<const T>>;

// Reads the products (read_products) and builds a T from them, both on a worker with its own
// connection; the future holds the outcome.
template <typename T>
QFuture<ProductRead<T>> read_products_apart(const QSqlDatabase& db) {
    return store::start_in_background<std::shared_ptr<const T>>(db, [](const QSqlDatabase& copy) {
        return std::make_shared<const T>(read_products(copy));
    });
}

}  // namespace sales
