// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the user and product names the reports join to their groups.
#include "reports/report_names.h"

#include "store/sql.h"

#include <algorithm>
#include <utility>

namespace reports {

QHash<qint64, QString> usernames_by_id(const QSqlDatabase& db) {
    QSqlQuery query = store::run_query(db, QStringLiteral("SELECT id, username FROM users"));
    QHash<qint64, QString> names;
    while (query.next()) names.insert(query.value(0).toLongLong(), query.value(1).toString());
    return names;
}

ProductNames product_names(const QSqlDatabase& db) {
    QSqlQuery query = store::run_query(db, QStringLiteral("SELECT id, name FROM products"));
    ProductNames products;
    QHash<QString, int> place_by_name;
    while (query.next()) {
        const QString name = query.value(1).toString();
        auto place = place_by_name.constFind(name);
        if (place == place_by_name.cend()) {
            place = place_by_name.insert(name, static_cast<int>(products.names.size()));
            products.names.append(name);
        }
        products.place_by_id.insert(query.value(0).toLongLong(), *place);
    }
    return products;
}

std::vector<int> code_point_ranks(const std::vector<QString>& texts) {
    std::vector<std::pair<QByteArray, size_t>> keyed;
    keyed.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) keyed.push_back({code_point_key(texts[i]), i});
    std::sort(keyed.begin(), keyed.end());
    std::vector<int> ranks(texts.size());
    int place = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i].first != keyed[i - 1].first) ++place;
        ranks[keyed[i].second] = place;
    }
    return ranks;
}

}  // namespace reports
