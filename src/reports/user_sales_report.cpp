// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user report's statement and texts.
#include "reports/user_sales_report.h"

#include "store/number_text.h"
#include "store/sql.h"
#include "ui/bidi_text.h"

namespace reports {

// The invoices of the range come from idx_invoices_created_date and each one's item count from
// idx_invoice_items_invoice_id. MATERIALIZED keeps the item count computed once per invoice:
// without it SQLite repeats the subquery for the filter and again for the sum.
const QString kUserSalesReportSql = QStringLiteral(R"(
WITH counted AS MATERIALIZED (
    SELECT i.created_by AS created_by, i.total_amount AS total_amount,
           (SELECT SUM(ii.quantity) FROM invoice_items ii WHERE ii.invoice_id = i.id) AS items
    FROM invoices i
    WHERE i.created_date BETWEEN ? AND ?
)
SELECT u.username, COUNT(*), SUM(c.items), SUM(c.total_amount)
FROM counted c
JOIN users u ON u.id = c.created_by
WHERE c.items IS NOT NULL
GROUP BY u.id
ORDER BY SUM(c.total_amount) DESC, u.username
)");

UserSalesReport read_user_sales_report(const QSqlDatabase& db, const StoredRange& range) {
    QSqlQuery query = store::run_query(db, kUserSalesReportSql, {range.start, range.end});
    UserSalesReport report;
    double total = 0;
    while (query.next()) {
        UserSalesRow row{query.value(0).toString(), query.value(1).toLongLong(),
                         query.value(2).toLongLong(), query.value(3).toDouble()};
        total += row.total_sales;
        report.invoices += row.invoice_count;
        report.items += row.total_items;
        report.rows.append(std::move(row));
    }
    if (!report.rows.isEmpty()) report.total = total;
    return report;
}

QStringList user_sales_headings() {
    return {QStringLiteral("کاربر"), QStringLiteral("تعداد فاکتور"), QStringLiteral("تعداد آیتم"),
            QStringLiteral("جمع فروش"), QStringLiteral("میانگین هر فاکتور")};
}

QList<int> user_sales_widths() { return {150, 120, 120, 150, 150}; }

QList<int> user_sales_number_columns() { return {1, 2, 3, 4}; }

QStringList user_sales_cells(const UserSalesRow& row) {
    const QString sales =
        row.total_sales == 0 ? QStringLiteral("0") : store::group_decimal(row.total_sales);
    const double average = row.total_sales / static_cast<double>(row.invoice_count);
    return {row.username, QStringLiteral("%1 فاکتور").arg(row.invoice_count),
            QStringLiteral("%1 قلم").arg(row.total_items), sales + QStringLiteral(" تومان"),
            store::group_rounded(average) + QStringLiteral(" تومان")};
}

QString user_sales_summary_text(const UserSalesReport& report, const QString& period_name) {
    if (report.total.toDouble() > 0) {
        return QStringLiteral(
                   "گزارش %1 | جمع درآمد کل: %2 تومان | تعداد فاکتورها: %3 | "
                   "تعداد آیتم‌ها: %4")
            .arg(period_name, ui::isolate_number(store::group_decimal(report.total)),
                 QString::number(report.invoices),
                 ui::isolate_number(QString::number(report.items)));
    }
    return QStringLiteral("در بازه %1 هیچ فروشی ثبت نشده است").arg(period_name);
}

QString typed_period_name(const QString& start_text, const QString& end_text) {
    QString start = start_text;
    QString end = end_text;
    start.replace(QLatin1Char('-'), QLatin1Char('/'));
    end.replace(QLatin1Char('-'), QLatin1Char('/'));
    return QStringLiteral("از %1 تا %2").arg(start, end);
}

}  // namespace reports
