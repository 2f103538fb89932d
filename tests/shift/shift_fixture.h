// SPDX-License-Identifier: GPL-3.0-or-later
// Sales with their payment rows, written as the sale screens store them, for the drawer's tests.
#pragma once

#include "shift/shift_tables.h"
#include "store/sql.h"
#include "support/test_environment.h"

#include <QSqlQuery>
#include <QVariant>

namespace shift_test {

// Writes an invoice of one line for `cash + card` tomans created by `created_by`, with a
// payment row per method that has an amount, at `till`; returns the invoice's id. Without
// payment rows when `with_payments` is false, as an older program wrote it.
inline qint64 sell(test_support::TestEnvironment& env, double cash, double card, qint64 created_by,
                   int till = 0, bool with_payments = true) {
    static int serial = 0;
    const double total = cash + card;
    const qint64 id = env.sql(QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, "
                                             "customer_phone, total_amount, created_by) "
                                             "VALUES (?, 'مشتری', '', ?, ?)"),
                              {QStringLiteral("T-%1").arg(++serial), total, created_by})
                          .lastInsertId()
                          .toLongLong();
    env.sql(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                           "unit_price, total_price) VALUES (?, 1, 1, ?, ?)"),
            {id, total, total});
    if (!with_payments) return id;
    shift::ensure_shift_tables(env.db);
    for (const auto& [method, amount] :
         {std::pair{QStringLiteral("cash"), cash}, std::pair{QStringLiteral("card"), card}}) {
        if (amount == 0) continue;
        env.sql(QStringLiteral("INSERT INTO invoice_payments (invoice_id, till, method, amount) "
                               "VALUES (?, ?, ?, ?)"),
                {id, till, method, amount});
    }
    return id;
}

}  // namespace shift_test
