// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user sales report: per creator, the counted invoices of a range, their items, their
// sales and the average per invoice, and the texts of its table and summary line.
#pragma once

#include "reports/report_periods.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

namespace reports {

struct UserSalesRow {
    QString username;
    qint64 invoice_count = 0;
    qint64 total_items = 0;
    double total_sales = 0;  // the sum of total_amount, one term per invoice
};

struct UserSalesReport {
    QList<UserSalesRow> rows;
    QVariant total = qint64(0);  // the whole number 0 plus every row's sales
    qint64 invoices = 0;
    qint64 items = 0;
};

extern const QString kUserSalesReportSql;
// The same walk on a server, led by the values of its order (see RowWalk in row_visitor.h).
extern const QString kUserSalesReportServerSql;

// One row per user with a counted invoice in the range (one with at least one line and a
// creator in users), ordered by sales, largest first. Throws store::SqlError.
UserSalesReport read_user_sales_report(const QSqlDatabase& db, const StoredRange& range);

QStringList user_sales_headings();
QList<int> user_sales_widths();
// "{n} فاکتور", "{n} قلم", "{sales} تومان" ("0" for exactly zero), "{average} تومان".
QStringList user_sales_cells(const UserSalesRow& row);
// The columns whose cells begin with a number: all but the user's name.
QList<int> user_sales_number_columns();

// "گزارش {period} | جمع درآمد کل: ..." when the revenue is above 0, otherwise the no-sales line;
// as the screen shows it (a signed figure isolated).
QString user_sales_summary_text(const UserSalesReport& report, const QString& period_name);

// The period name of a typed range: "از {start} تا {end}", the texts as typed with every "-"
// turned into "/".
QString typed_period_name(const QString& start_text, const QString& end_text);

}  // namespace reports
