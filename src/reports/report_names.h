// SPDX-License-Identifier: GPL-3.0-or-later
// The names the reports join to their groups once these are summed by id, and the code-point
// order the reports list them in.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace reports {

// Every user's name by id. Throws store::SqlError.
QHash<qint64, QString> usernames_by_id(const QSqlDatabase& db);

// The product names, each distinct name once, and for every product id the place of its name
// in that list: two products of one name share a place.
struct ProductNames {
    QList<QString> names;
    QHash<qint64, int> place_by_id;
};
ProductNames product_names(const QSqlDatabase& db);  // throws store::SqlError

// The key that orders texts as the database compares them by default: by code point, which is
// the byte order of their UTF-8 form.
inline QByteArray code_point_key(const QString& text) { return text.toUtf8(); }

// Sets each value of `ranks` to the place of its key's text (`text_of(key)`) in code-point
// order; equal texts share a place.
template <typename Key, typename TextOf>
void rank_by_code_point(std::map<Key, int>& ranks, TextOf&& text_of) {
    std::vector<std::pair<QByteArray, Key>> keyed;
    keyed.reserve(ranks.size());
    for (const auto& [key, rank] : ranks) keyed.push_back({code_point_key(text_of(key)), key});
    std::sort(keyed.begin(), keyed.end());
    int place = 0;
    for (size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0 && keyed[i].first != keyed[i - 1].first) ++place;
        ranks[keyed[i].second] = place;
    }
}

}  // namespace reports
