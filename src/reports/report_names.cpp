// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the user and product names the reports join to their groups.
#include "reports/report_names.h"

#include "store/engine_handles.h"
#include "store/sql.h"

#include <sqlite3.h>
#include <QSqlQuery>

#include <algorithm>
#include <memory>
#include <utility>

namespace reports {

namespace {

struct FinishStatement {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// Hands `take` the id and the name of every row of `sql` (two values a row). A file's rows are
// read through the engine's own interface, without a Qt value for each: a short report reads
// all the names for a few thousand lines.
template <typename Take>
void read_names(const QSqlDatabase& db, const char* sql, Take&& take) {
    sqlite3* file = store::sqlite_handle(db);
    if (!file) {
        QSqlQuery query = store::run_query(db, QString::fromLatin1(sql));
        while (query.next()) take(query.value(0).toLongLong(), query.value(1).toString());
        return;
    }
    sqlite3_stmt* prepared = nullptr;
    int result = sqlite3_prepare_v2(file, sql, -1, &prepared, nullptr);
    const std::unique_ptr<sqlite3_stmt, FinishStatement> statement(prepared);
    while (result == SQLITE_OK && (result = sqlite3_step(prepared)) == SQLITE_ROW) {
        const auto* name = static_cast<const QChar*>(sqlite3_column_text16(prepared, 1));
        take(sqlite3_column_int64(prepared, 0),
             name ? QString(name, sqlite3_column_bytes16(prepared, 1) / 2) : QString());
        result = SQLITE_OK;
    }
    if (result != SQLITE_DONE) {
        throw store::SqlError(QString::fromUtf8(sqlite3_errmsg(file)),
                              QString::number(sqlite3_extended_errcode(file)));
    }
}

}  // namespace

QHash<qint64, QString> usernames_by_id(const QSqlDatabase& db) {
    QHash<qint64, QString> names;
    read_names(db, "SELECT id, username FROM users",
               [&names](qint64 id, QString name) { names.insert(id, std::move(name)); });
    return names;
}

ProductNames product_names(const QSqlDatabase& db) {
    ProductNames products;
    QHash<QString, int> place_by_name;
    read_names(db, "SELECT id, name FROM products", [&](qint64 id, QString name) {
        auto place = place_by_name.constFind(name);
        if (place == place_by_name.cend()) {
            place = place_by_name.insert(name, static_cast<int>(products.names.size()));
            products.names.append(std::move(name));
            products.products_of_name.push_back(0);
        }
        products.place_by_id.insert(id, *place);
        ++products.products_of_name[size_t(*place)];
    });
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
