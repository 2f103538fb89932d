// SPDX-License-Identifier: GPL-3.0-or-later
// The period report's statement and texts.
#include "reports/period_report.h"

#include "reports/report_names.h"
#include "reports/row_visitor.h"
#include "store/number_text.h"
#include "store/transaction.h"
#include "ui/bidi_text.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace reports {

// Walks the invoices of the range on idx_invoices_created_date and their lines on
// idx_invoice_items_invoice_id (CROSS JOIN keeps that order however wide the range), so the
// lines of one invoice come one after the other. They are summed per creator and product name
// in read_period_report; the names join afterwards, for the few groups.
const QString kPeriodReportSql = QStringLiteral(R"(
SELECT visit_rows(i.id, i.created_by, ii.product_id, ii.quantity, ii.total_price)
FROM invoices i
CROSS JOIN invoice_items ii ON ii.invoice_id = i.id
WHERE i.created_date BETWEEN ? AND ?
)");

// The server's twin: the same rows, led by the values of their order (see RowWalk), which is
// also the order the sums are taken in.
const QString kPeriodReportServerSql = QStringLiteral(R"(
SELECT i.created_date, i.id, ii.id, i.id, i.created_by, ii.product_id, ii.quantity, ii.total_price
FROM invoices i
JOIN invoice_items ii ON ii.invoice_id = i.id
WHERE i.created_date BETWEEN ? AND ?
ORDER BY i.created_date
)");

namespace {

enum LineColumn { kInvoice, kCreator, kProduct, kQuantity, kTotalPrice };

struct Group {
    qint64 creator = 0;
    int name_place = 0;
    qint64 quantity = 0;
    double sales = 0;
    qint64 invoices = 0;
    qint64 last_invoice = 0;
    bool counted_any = false;
};

struct CreatorProduct {
    qint64 creator;
    qint64 product;
    bool operator==(const CreatorProduct&) const = default;
};

struct CreatorProductHash {
    size_t operator()(const CreatorProduct& key) const noexcept {
        return std::hash<qint64>{}(key.creator * 1'000'003 ^ key.product);
    }
};

constexpr int kLeftOut = -1;

// The groups of one creator and one product name. Lines of a deleted product, and at the end
// the groups of creators who are gone, are left out, as inner joins with their tables would. An
// invoice is counted once in a group however many of its lines fall there, products of one name
// together: its lines arrive one after the other.
class PeriodGroups {
  public:
    explicit PeriodGroups(ProductNames products) : m_products(std::move(products)) {}

    bool empty() const { return m_groups.empty(); }

    void add(const VisitedRow& line) {
        if (line.is_null(kCreator) || line.is_null(kProduct)) return;
        const CreatorProduct key{line.integer(kCreator), line.integer(kProduct)};
        auto found = m_group_of.find(key);
        if (found == m_group_of.end()) found = m_group_of.emplace(key, group_for(key)).first;
        if (found->second == kLeftOut) return;
        Group& group = m_groups[static_cast<size_t>(found->second)];
        group.quantity += line.integer(kQuantity);
        group.sales += line.real(kTotalPrice);
        const qint64 invoice = line.integer(kInvoice);
        if (!group.counted_any || group.last_invoice != invoice) {
            group.counted_any = true;
            group.last_invoice = invoice;
            ++group.invoices;
        }
    }

    // The groups of creators still in users, by username in code-point order, then by sales,
    // largest first, then by product name.
    QList<PeriodRow> rows(const QHash<qint64, QString>& usernames) const {
        // The order of the few names by code point, worked out once, so the groups sort by
        // whole numbers.
        std::map<qint64, int> user_rank;
        std::map<int, int> name_rank;
        for (const Group& group : m_groups) {
            if (usernames.contains(group.creator)) user_rank[group.creator] = 0;
            name_rank[group.name_place] = 0;
        }
        rank_by_code_point(user_rank, [&](qint64 creator) { return usernames[creator]; });
        rank_by_code_point(name_rank, [&](int place) { return m_products.names[place]; });
        struct Sorted {
            int user;
            int name;
            const Group* group;
        };
        std::vector<Sorted> sorted;
        sorted.reserve(m_groups.size());
        for (const Group& group : m_groups) {
            const auto user = user_rank.find(group.creator);
            if (user == user_rank.end()) continue;
            sorted.push_back({user->second, name_rank[group.name_place], &group});
        }
        std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
            if (a.user != b.user) return a.user < b.user;
            if (a.group->sales != b.group->sales) return a.group->sales > b.group->sales;
            return a.name < b.name;
        });
        QList<PeriodRow> rows;
        rows.reserve(static_cast<qsizetype>(sorted.size()));
        for (const Sorted& entry : sorted) {
            const Group& group = *entry.group;
            rows.append(PeriodRow{usernames[group.creator], m_products.names[group.name_place],
                                  group.quantity, group.sales, group.invoices});
        }
        return rows;
    }

  private:
    int group_for(const CreatorProduct& key) {
        const auto place = m_products.place_by_id.constFind(key.product);
        if (place == m_products.place_by_id.cend()) return kLeftOut;
        const std::pair<qint64, int> name_key{key.creator, *place};
        auto group = m_group_of_name.find(name_key);
        if (group == m_group_of_name.end()) {
            group = m_group_of_name.emplace(name_key, static_cast<int>(m_groups.size())).first;
            m_groups.push_back(Group{key.creator, *place});
        }
        return group->second;
    }

    ProductNames m_products;
    std::unordered_map<CreatorProduct, int, CreatorProductHash> m_group_of;
    std::map<std::pair<qint64, int>, int> m_group_of_name;
    std::vector<Group> m_groups;
};

}  // namespace

PeriodReport read_period_report(const QSqlDatabase& db, const StoredRange& range) {
    // One snapshot for the names and the lines.
    store::Transaction snapshot(db);
    store::read_one_snapshot(db);
    PeriodGroups groups(product_names(db));
    visit_rows(db, {kPeriodReportSql, kPeriodReportServerSql}, {range.start, range.end},
               [&groups](const VisitedRow& line) { groups.add(line); });
    PeriodReport report;
    if (!groups.empty()) report.rows = groups.rows(usernames_by_id(db));
    snapshot.commit();
    double total = 0;
    for (const PeriodRow& row : report.rows) total += row.total_sales.toDouble();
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
