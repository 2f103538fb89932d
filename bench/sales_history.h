// SPDX-License-Identifier: GPL-3.0-or-later
// Ten years of a cafe's sales in a database, for the benchmarks of the lists, reports and backups.
#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QTimeZone>

namespace bench_support {

struct SalesHistory {
    int invoices = 1'000'000;
    int lines_per_invoice = 3;
    int users = 20;  // besides the seeded "admin"
    int products = 200;
    // The newest invoice is stored at this UTC moment; the oldest ten years (3,652 days) before.
    QDateTime newest_utc = QDateTime(QDate(2025, 10, 23), QTime(12, 0), QTimeZone::utc());
    int days = 3652;
};

// Adds the users, products and invoices of `history` to an initialised database, in one
// transaction with prepared statements; created_date is set explicitly, spread evenly over the
// days with the newest invoices last. Invoice numbers are "GEN-<n>". Throws store::SqlError.
void generate_sales_history(const QSqlDatabase& db, const SalesHistory& history);

// A database file with `history` at `path`, generated once and reused while it is there (the
// benchmarks of one run share it). The file is initialised like the program's own.
QString sales_history_file(const QString& path, const SalesHistory& history);

}  // namespace bench_support
