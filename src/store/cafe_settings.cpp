// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the cafe's details.
#include "store/cafe_settings.h"

#include "store/sql.h"

namespace store {
namespace {

// Reads the one settings row into a CafeSettings by column position, so the order of columns here
// and the indexes in load_cafe_settings must change together.
const QString kSelectSettings = QStringLiteral(R"(
    SELECT cafe_name, cafe_address, instagram_id, phone_number, logo_path
    FROM cafe_settings WHERE id = 1)");

}  // namespace

CafeSettings load_cafe_settings(const QSqlDatabase& db) {
    QSqlQuery query = run_query(db, kSelectSettings);
    CafeSettings settings;
    // Without the row the struct's defaults stand; a row with a NULL name gives an empty name, not
    // kDefaultCafeName.
    if (query.next()) {
        settings.cafe_name = query.value(0).toString();
        settings.cafe_address = query.value(1).toString();
        settings.instagram_id = query.value(2).toString();
        settings.phone_number = query.value(3).toString();
        settings.logo_path = query.value(4).toString();
    }
    return settings;
}

}  // namespace store
