// SPDX-License-Identifier: GPL-3.0-or-later
// The period report's statement and texts.
#include "reports/period_report.h"

#include "store/number_text.h"
#include "store/sql.h"
#include "ui/bidi_text.h"

namespace reports {

// Walks the invoices of the range on idx_invoices_created_date and their lines on
// idx_invoice_items_invoice_id (CROSS JOIN keeps that order however wide the range). The inner
// joins leave out lines of deleted products and invoices whose creator is gone. The username
// tie-break keeps one user's rows together.
const QString kPeriodReportSql = QStringLiteral(R"(
SELECT u.username, p.name, SUM(ii.quantity), SUM(ii.total_price), COUNT(DISTINCT i.id)
FROM invoices i
CROSS JOIN invoice_items ii ON ii.invoice_id = i.id
JOIN products p ON p.id = ii.product_id
JOIN users u ON u.id = i.created_by
WHERE i.created_date BETWEEN ? AND ?
GROUP BY u.username, p.name
ORDER BY u.username, SUM(ii.total_price) DESC, p.name
)");

PeriodReport read_period_report(const QSqlDatabase& db, const StoredRange& range) {
    QSqlQuery query = store::run_query(db, kPeriodReportSql, {range.start, range.end});
    PeriodReport report;
    double total = 0;
    while (query.next()) {
        PeriodRow row{query.value(0).toString(), query.value(1).toString(),
                      query.value(2).toLongLong(), query.value(3), query.value(4).toLongLong()};
        total += row.total_sales.toDouble();
        report.rows.append(std::move(row));
    }
    if (!report.rows.isEmpty()) report.total = total;
    return report;
}

QStringList period_headings() {
    return {QStringLiteral("کاربر"), QStringLiteral("محصول"), QStringLiteral("تعداد فروش"),
            QStringLiteral("جمع فروش"), QStringLiteral("تعداد فاکتور")};
}

QList<int> period_widths() { return {150, 200, 100, 150, 100}; }

QList<int> period_number_columns() { return {2, 3, 4}; }

QStringList period_cells(const PeriodRow& row) {
    return {row.username, row.product_name, QString::number(row.quantity),
            store::group_decimal(row.total_sales) + QStringLiteral(" تومان"),
            QString::number(row.invoice_count)};
}

QString period_summary_text(const QVariant& total) {
    return QStringLiteral("جمع درآمد کل در این بازه: %1 تومان")
        .arg(ui::isolate_number(store::group_decimal(total)));
}

}  // namespace reports
