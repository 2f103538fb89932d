// SPDX-License-Identifier: GPL-3.0-or-later
// The dashboard's statements. Days are bucketed by the stored forms of the local midnights, so
// the query stays on idx_invoices_created_date and each invoice lands in the bar of its local
// date rather than of its UTC date.
#include "reports/dashboard_figures.h"

#include "store/date_text.h"
#include "store/dialect.h"
#include "store/jalali.h"
#include "store/local_time.h"
#include "store/sql.h"

namespace reports {
namespace {

constexpr int kDays = 7;
constexpr int kTopProductsWindowDays = 30;

QString day_label(const QDate& day) {
    const store::JalaliDate jalali = store::to_jalali(day);
    return QStringLiteral("%1/%2")
        .arg(jalali.month, 2, 10, QLatin1Char('0'))
        .arg(jalali.day, 2, 10, QLatin1Char('0'));
}

store::LocalDateTime midnight(const QDate& day) { return store::LocalDateTime::at(day, 0, 0, 0); }

}  // namespace

// The invoices of the seven days in the date index's order, ties by id: read_daily_sales sums
// them into their days in that order on either engine, so the bars agree to the last digit.
const QString kDailySalesSql = QStringLiteral(R"(
SELECT created_date, total_amount
FROM invoices
WHERE created_date BETWEEN ? AND ?
ORDER BY created_date, id
)");

// With only a lower bound SQLite would rather scan every line; CROSS JOIN keeps the invoices of
// the window (from idx_invoices_created_date) as the outer loop. The lines are summed per
// product id first, so only the few products, not every line, are grouped by name.
const QString kTopProductsSql = QStringLiteral(R"(
SELECT p.name, SUM(t.quantity) AS total_quantity
FROM (SELECT ii.product_id AS product_id, SUM(ii.quantity) AS quantity
      FROM invoices i
      CROSS JOIN invoice_items ii ON ii.invoice_id = i.id
      WHERE i.created_date >= ?
      GROUP BY ii.product_id) t
JOIN products p ON p.id = t.product_id
GROUP BY p.name
ORDER BY total_quantity DESC, p.name
LIMIT 5
)");

// The server's twin: the same sums with a plain join (the server orders its loops by itself),
// the quantities summed as whole numbers.
const QString kTopProductsServerSql = QStringLiteral(R"(
SELECT p.name, SUM(t.quantity)::bigint AS total_quantity
FROM (SELECT ii.product_id AS product_id, SUM(ii.quantity) AS quantity
      FROM invoices i
      JOIN invoice_items ii ON ii.invoice_id = i.id
      WHERE i.created_date >= ?
      GROUP BY ii.product_id) t
JOIN products p ON p.id = t.product_id
GROUP BY p.name
ORDER BY total_quantity DESC, p.name
LIMIT 5
)");

QVariantList daily_sales_values(const store::LocalDateTime& now) {
    const store::LocalDateTime start = now.plus_days(-(kDays - 1));
    return {store::local_to_stored(start), store::local_to_stored(now)};
}

QList<DayBucket> read_daily_sales(const QSqlDatabase& db, const store::LocalDateTime& now) {
    QList<DayBucket> buckets;
    const QDate first = now.date.addDays(-(kDays - 1));
    // The stored forms of the six local midnights that part the seven days.
    QStringList day_ends;
    for (int i = 0; i < kDays; ++i) {
        const QDate day = first.addDays(i);
        buckets.append(DayBucket{day_label(day), day, 0});
        if (i > 0) day_ends << store::local_to_stored(midnight(day));
    }
    QSqlQuery query = store::run_query(db, kDailySalesSql, daily_sales_values(now));
    int index = 0;
    while (query.next()) {
        const QString created = query.value(0).toString();
        while (index < kDays - 1 && created >= day_ends[index]) ++index;
        buckets[index].amount += query.value(1).toDouble();
    }
    return buckets;
}

QString top_products_start(const store::LocalDateTime& now) {
    return store::local_to_stored(midnight(now.date.addDays(-kTopProductsWindowDays)));
}

QList<ProductTotal> read_top_products(const QSqlDatabase& db, const store::LocalDateTime& now) {
    const bool server = store::Dialect::of(db).engine() == store::Engine::Postgres;
    QSqlQuery query = store::run_query(db, server ? kTopProductsServerSql : kTopProductsSql,
                                       {top_products_start(now)});
    QList<ProductTotal> rows;
    while (query.next()) {
        rows.append(ProductTotal{query.value(0).toString(), query.value(1).toLongLong()});
    }
    return rows;
}

}  // namespace reports
