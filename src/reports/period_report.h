// SPDX-License-Identifier: GPL-3.0-or-later
// The period sales report: the lines of the invoices in a range, summed per creator and product
// name, and the cell texts of its table.
#pragma once

#include "reports/report_periods.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

namespace reports {

struct PeriodRow {
    QString username;
    QString product_name;
    qint64 quantity = 0;
    QVariant total_sales;  // the sum of total_price as the database gives it (a REAL)
    qint64 invoice_count = 0;
};

struct PeriodReport {
    QList<PeriodRow> rows;
    // The whole number 0 plus the sales of every row: the integer 0 when there is no row.
    QVariant total = qint64(0);
};

// The walk of the range's lines the report sums (through visit_rows, see row_visitor.h); its
// two values are the bounds of a StoredRange.
extern const QString kPeriodReportSql;
// The same walk on a server, led by the values of its order (see RowWalk in row_visitor.h).
extern const QString kPeriodReportServerSql;

// The groups of one creator and one product name among the lines whose invoice lies in the
// range (lines of deleted products and invoices of deleted users are left out), ordered by
// username in code-point order, then by sales, largest first. Throws store::SqlError.
PeriodReport read_period_report(const QSqlDatabase& db, const StoredRange& range);

// The period table's headings and the cells of one row, from left to right.
QStringList period_headings();
QList<int> period_widths();
QStringList period_cells(const PeriodRow& row);
// The columns whose cells begin with a number: quantity, sales, invoice count.
QList<int> period_number_columns();

// "جمع درآمد کل در این بازه: {total} تومان", as the screen shows it (a signed total isolated).
QString period_summary_text(const QVariant& total);

}  // namespace reports
