// SPDX-License-Identifier: GPL-3.0-or-later
// The names the reports join to their groups once these are summed by id, and the code-point
// order the reports list them in.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace reports {

// Every user's name by id. Throws store::SqlError.
QHash<qint64, QString> usernames_by_id(const QSqlDatabase& db);

// The product names, each distinct name once, and for every product id the place of its name
// in that list: two products of one name share a place.
struct ProductNames {
    QList<QString> names;
    QHash<qint64, int> place_by_id;
    std::vector<int> products_of_name;  // how many products have each name, by its place
};
ProductNames product_names(const QSqlDatabase& db);  // throws store::SqlError

// The key that orders texts as the database compares them by default: by code point, which is
// the byte order of their UTF-8 form.
inline QByteArray code_point_key(const QString& text) { return text.toUtf8(); }

// The place of each text in code-point order, in the order the texts are given; equal texts
// share a place.
std::vector<int> code_point_ranks(const std::vector<QString>& texts);

}  // namespace reports
