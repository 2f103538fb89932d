// SPDX-License-Identifier: GPL-3.0-or-later
// The figures behind the main screen's two charts: the sales of the last seven local days and
// the five products sold most over the last 30 local days.
#pragma once

#include "store/clock.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace reports {

struct DayBucket {
    QString label;  // the Jalali month and day, "07/25"
    QDate day;      // the local Gregorian day
    double amount = 0;
};

struct ProductTotal {
    QString name;
    qint64 quantity = 0;
};

extern const QString kDailySalesSql;
extern const QString kTopProductsSql;
extern const QString kTopProductsServerSql;

// The values kDailySalesSql is run with at `now`: the stored forms of the start bound (six days
// ago at the time of `now`) and of now.
QVariantList daily_sales_values(const store::LocalDateTime& now);

// Seven buckets, six days ago to today in local days; an invoice falls into the bucket of its
// local date, and the first one counts only from the time of day of `now` on.
// Throws store::SqlError.
QList<DayBucket> read_daily_sales(const QSqlDatabase& db, const store::LocalDateTime& now);

// The stored form of the start of the top products window: local midnight 30 days before today.
QString top_products_start(const store::LocalDateTime& now);

// At most five product names with their summed quantity since that start, largest first (equal
// totals by name). Throws store::SqlError.
QList<ProductTotal> read_top_products(const QSqlDatabase& db, const store::LocalDateTime& now);

}  // namespace reports
