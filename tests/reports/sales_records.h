// SPDX-License-Identifier: GPL-3.0-or-later
// Invoices written straight into a test database at a chosen stored (UTC) time, for the report
// and dashboard tests.
#pragma once

#include "store/dialect.h"
#include "store/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace test_support {

struct SaleLine {
    qint64 product_id = 0;
    qint64 quantity = 1;
    double total_price = 0;
};

// Stores one invoice by `creator` with `created_date` exactly as given ("2025-10-22 21:30:00"),
// its lines, and a total_amount of `total` (the sum of the lines when not given).
inline qint64 add_sale(const QSqlDatabase& db, qint64 creator, const QString& created_date,
                       const QList<SaleLine>& lines, std::optional<double> total = std::nullopt) {
    static int number = 0;
    double sum = 0;
    for (const SaleLine& line : lines) sum += line.total_price;
    const qint64 id = store::insert_returning_id(
        db,
        QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, customer_phone, "
                       "total_amount, created_by, created_date) VALUES (?, 'مشتری', '', ?, ?, ?)"),
        {QStringLiteral("T-%1").arg(++number), total.value_or(sum), creator, created_date});
    for (const SaleLine& line : lines) {
        store::run_query(
            db,
            QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, "
                           "quantity, unit_price, total_price) VALUES (?, ?, ?, ?, ?)"),
            {id, line.product_id, line.quantity,
             line.quantity != 0 ? line.total_price / static_cast<double>(line.quantity) : 0.0,
             line.total_price});
    }
    return id;
}

// Makes every read of the names in `table` (users.username or products.name) take minutes, as
// a read over a very large database would, until it is stopped: the table is renamed and a view
// of its id and name takes its place, each name waiting on a count to five hundred million (on
// a server, a sleep of ten minutes).
inline void make_name_reads_slow(const QSqlDatabase& db, const QString& table,
                                 const QString& name) {
    const QString stored = QStringLiteral("stored_") + table;
    store::run_unprepared(db, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, stored));
    const QString slow_empty_text =
        store::Dialect::of(db).engine() == store::Engine::Postgres
            ? QStringLiteral("(SELECT '' FROM pg_sleep(600) WHERE %1.id > 0)").arg(stored)
            : QStringLiteral(
                  "substr((WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                  "FROM n WHERE x < 500000000) SELECT count(*) FROM n WHERE %1.id > "
                  "0), 1, 0)")
                  .arg(stored);
    store::run_unprepared(db, QStringLiteral("CREATE VIEW %1 AS SELECT id, %2 || %3 AS %2 FROM %4")
                                  .arg(table, name, slow_empty_text, stored));
}

}  // namespace test_support
