// SPDX-License-Identifier: GPL-3.0-or-later
// The period report's statement and texts.
#include "reports/period_report.h"

#include "reports/pair_places.h"
#include "reports/report_names.h"
#include "reports/row_visitor.h"
#include "store/number_text.h"
#include "store/transaction.h"
#include "ui/bidi_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// What every line of a group adds to; the group's creator and name are kept apart (GroupKey), so
// the sums of thousands of groups take less of the cache the walk goes through.
struct Group {
    qint64 quantity = 0;
    double sales = 0;
    qint64 invoices = 0;
    qint64 last_invoice = 0;  // of the last invoice counted, once invoices > 0
};

struct GroupKey {
    int creator_slot = 0;  // in PeriodGroups::m_creators
    int name_place = 0;    // in ProductNames::names
};

constexpr int kLeftOut = -1;

// A whole number whose order is that of the sums, largest first (equal sums, 0 and -0 among
// them, give equal numbers; a sum is never NaN, which the engine stores as NULL).
std::uint64_t largest_first(double sales) {
    const auto bits = std::bit_cast<std::uint64_t>(sales + 0.0);
    constexpr std::uint64_t kSign = std::uint64_t(1) << 63;
    const std::uint64_t ascending = (bits & kSign) ? ~bits : bits | kSign;
    return ~ascending;
}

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
        const qint64 creator = line.integer(kCreator);
        // The lines of one invoice, one after the other, share their creator.
        if (m_creator_slot < 0 || m_creators[size_t(m_creator_slot)] != creator)
            m_creator_slot = slot_of_creator(creator);
        const qint64 product = line.integer(kProduct);
        int place = m_group_of_product.find(m_creator_slot, product);
        if (place == PairPlaces::kAbsent) {
            place = group_for(product);
            m_group_of_product.insert(m_creator_slot, product, place);
        }
        if (place == kLeftOut) return;
        Group& group = m_groups[static_cast<size_t>(place)];
        group.quantity += line.integer(kQuantity);
        group.sales += line.real(kTotalPrice);
        const qint64 invoice = line.integer(kInvoice);
        if (group.invoices == 0 || group.last_invoice != invoice) {
            group.last_invoice = invoice;
            ++group.invoices;
        }
    }

    // The groups of creators still in users, by username in code-point order, then by sales,
    // largest first, then by product name.
    QList<PeriodRow> rows(const QHash<qint64, QString>& usernames) const {
        // The order of the few names by code point, worked out once, so the groups sort by
        // whole numbers.
        std::vector<QString> creator_names;
        std::vector<size_t> named_creators;
        for (size_t slot = 0; slot < m_creators.size(); ++slot) {
            const auto name = usernames.constFind(m_creators[slot]);
            if (name == usernames.cend()) continue;
            creator_names.push_back(*name);
            named_creators.push_back(slot);
        }
        std::vector<int> user_rank(m_creators.size(), kLeftOut);
        const std::vector<int> ranks = code_point_ranks(creator_names);
        for (size_t i = 0; i < named_creators.size(); ++i) user_rank[named_creators[i]] = ranks[i];
        const std::vector<int> name_rank = ranks_of_names();

        // Everything the order compares in one key of two whole numbers, compared as they
        // stand: the user's rank, the sales largest first, the name's rank. No two groups share
        // a key, since a user's groups have different names.
        struct Sorted {
            std::uint64_t high;
            std::uint64_t low;
            size_t group;
            bool operator<(const Sorted& other) const {
                return high != other.high ? high < other.high : low < other.low;
            }
        };
        std::vector<Sorted> sorted;
        sorted.reserve(m_groups.size());
        for (size_t group = 0; group < m_groups.size(); ++group) {
            const GroupKey& key = m_keys[group];
            const int user = user_rank[size_t(key.creator_slot)];
            if (user == kLeftOut) continue;
            const std::uint64_t sales = largest_first(m_groups[group].sales);
            sorted.push_back({std::uint64_t(user) << 32 | sales >> 32,
                              sales << 32 | std::uint32_t(name_rank[size_t(key.name_place)]),
                              group});
        }
        std::sort(sorted.begin(), sorted.end());
        std::vector<QString> username_of_slot(m_creators.size());
        for (size_t i = 0; i < named_creators.size(); ++i)
            username_of_slot[named_creators[i]] = creator_names[i];
        QList<PeriodRow> rows;
        rows.reserve(static_cast<qsizetype>(sorted.size()));
        for (const Sorted& entry : sorted) {
            const Group& group = m_groups[entry.group];
            const GroupKey& key = m_keys[entry.group];
            rows.append(PeriodRow{username_of_slot[size_t(key.creator_slot)],
                                  m_products.names[key.name_place], group.quantity, group.sales,
                                  group.invoices});
        }
        return rows;
    }

  private:
    int slot_of_creator(qint64 creator) {
        auto slot = m_slot_of_creator.constFind(creator);
        if (slot == m_slot_of_creator.cend()) {
            slot = m_slot_of_creator.insert(creator, static_cast<int>(m_creators.size()));
            m_creators.push_back(creator);
        }
        return *slot;
    }

    // The group of the current creator and `product`'s name, made when it is the first.
    int group_for(qint64 product) {
        const auto found = m_products.place_by_id.constFind(product);
        if (found == m_products.place_by_id.cend()) return kLeftOut;
        const int name = *found;
        // The only product of its name, met for the first time with this creator: so is its name.
        if (m_products.products_of_name[size_t(name)] == 1) return new_group(name);
        int group = m_group_of_name.find(m_creator_slot, name);
        if (group == PairPlaces::kAbsent) {
            group = new_group(name);
            m_group_of_name.insert(m_creator_slot, name, group);
        }
        return group;
    }

    int new_group(int name) {
        m_groups.push_back(Group{});
        m_keys.push_back(GroupKey{m_creator_slot, name});
        return static_cast<int>(m_groups.size()) - 1;
    }

    // The code-point place of every product name some group has; the others are not ranked.
    std::vector<int> ranks_of_names() const {
        std::vector<int> rank_of_name(size_t(m_products.names.size()), kLeftOut);
        std::vector<int> used;
        for (const GroupKey& key : m_keys) {
            int& rank = rank_of_name[size_t(key.name_place)];
            if (rank != kLeftOut) continue;
            rank = 0;
            used.push_back(key.name_place);
        }
        std::vector<QString> texts;
        texts.reserve(used.size());
        for (const int name : used) texts.push_back(m_products.names[name]);
        const std::vector<int> ranks = code_point_ranks(texts);
        for (size_t i = 0; i < used.size(); ++i) rank_of_name[size_t(used[i])] = ranks[i];
        return rank_of_name;
    }

    ProductNames m_products;
    std::vector<qint64> m_creators;  // each creator met, by slot
    QHash<qint64, int> m_slot_of_creator;
    int m_creator_slot = -1;        // the slot of the last line's creator
    PairPlaces m_group_of_product;  // (creator slot, product id) -> group or kLeftOut
    PairPlaces m_group_of_name;     // (creator slot, place of a shared name) -> group
    std::vector<Group> m_groups;
    std::vector<GroupKey> m_keys;  // of each group, by the same place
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
    // Appended one by one, so the texts made here are moved in, not copied.
    QStringList cells;
    cells.reserve(5);
    cells.append(row.username);
    cells.append(row.product_name);
    cells.append(QString::number(row.quantity));
    cells.append(store::group_decimal(row.total_sales) + QStringLiteral(" تومان"));
    cells.append(QString::number(row.invoice_count));
    return cells;
}

QString period_summary_text(const QVariant& total) {
    return QStringLiteral("جمع درآمد کل در این بازه: %1 تومان")
        .arg(ui::isolate_number(store::group_decimal(total)));
}

}  // namespace reports
