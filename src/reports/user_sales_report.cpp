// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user report's statement and texts.
#include "reports/user_sales_report.h"

#include "reports/report_names.h"
#include "reports/row_visitor.h"
#include "store/number_text.h"
#include "store/transaction.h"
#include "ui/bidi_text.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace reports {

// The invoices of the range come from idx_invoices_created_date and their lines from
// idx_invoice_items_invoice_id, one invoice's lines one after the other; the inner join leaves
// out invoices without lines. read_user_sales_report sums them per creator.
const QString kUserSalesReportSql = QStringLiteral(R"(
SELECT visit_rows(i.id, i.created_by, i.total_amount, ii.quantity)
FROM invoices i
CROSS JOIN invoice_items ii ON ii.invoice_id = i.id
WHERE i.created_date BETWEEN ? AND ?
)");

// The server's twin: the same rows, led by the values of their order (see RowWalk), which is
// also the order the sums are taken in.
const QString kUserSalesReportServerSql = QStringLiteral(R"(
SELECT i.created_date, i.id, ii.id, i.id, i.created_by, i.total_amount, ii.quantity
FROM invoices i
JOIN invoice_items ii ON ii.invoice_id = i.id
WHERE i.created_date BETWEEN ? AND ?
ORDER BY i.created_date
)");

namespace {

enum LineColumn { kInvoice, kCreator, kTotalAmount, kQuantity };

struct CreatorSums {
    qint64 invoices = 0;
    qint64 items = 0;
    double sales = 0;
    qint64 last_invoice = 0;
};

// Per creator: each invoice counted once with its total_amount, every line's quantity summed.
class CreatorTotals {
  public:
    void add(const VisitedRow& line) {
        if (line.is_null(kCreator)) return;
        const qint64 creator = line.integer(kCreator);
        if (!m_current || m_current_creator != creator) {
            m_current = &m_sums[creator];
            m_current_creator = creator;
        }
        CreatorSums& sums = *m_current;
        const qint64 invoice = line.integer(kInvoice);
        if (sums.invoices == 0 || sums.last_invoice != invoice) {
            sums.last_invoice = invoice;
            ++sums.invoices;
            sums.sales += line.real(kTotalAmount);
        }
        sums.items += line.integer(kQuantity);
    }

    // The creators still in users, by sales, largest first, then by username in code-point
    // order.
    QList<UserSalesRow> rows(const QHash<qint64, QString>& usernames) const {
        std::vector<std::pair<QByteArray, UserSalesRow>> sorted;
        for (const auto& [creator, sums] : m_sums) {
            const auto username = usernames.constFind(creator);
            if (username == usernames.cend()) continue;
            sorted.push_back({code_point_key(*username),
                              UserSalesRow{*username, sums.invoices, sums.items, sums.sales}});
        }
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            if (a.second.total_sales != b.second.total_sales) {
                return a.second.total_sales > b.second.total_sales;
            }
            return a.first < b.first;
        });
        QList<UserSalesRow> rows;
        rows.reserve(static_cast<qsizetype>(sorted.size()));
        for (auto& entry : sorted) rows.append(std::move(entry.second));
        return rows;
    }

    bool empty() const { return m_sums.empty(); }

  private:
    std::unordered_map<qint64, CreatorSums> m_sums;  // node-based: m_current stays valid
    CreatorSums* m_current = nullptr;
    qint64 m_current_creator = 0;
};

}  // namespace

UserSalesReport read_user_sales_report(const QSqlDatabase& db, const StoredRange& range) {
    // One snapshot for the names and the lines.
    store::Transaction snapshot(db);
    store::read_one_snapshot(db);
    CreatorTotals totals;
    visit_rows(db, {kUserSalesReportSql, kUserSalesReportServerSql}, {range.start, range.end},
               [&totals](const VisitedRow& line) { totals.add(line); });
    UserSalesReport report;
    if (!totals.empty()) report.rows = totals.rows(usernames_by_id(db));
    snapshot.commit();
    double total = 0;
    for (const UserSalesRow& row : report.rows) {
        total += row.total_sales;
        report.invoices += row.invoice_count;
        report.items += row.total_items;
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
