// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the cafe's details.
#include "administration/cafe_details.h"

#include "store/sql.h"
#include "store/transaction.h"

namespace administration {
namespace {

const QString kSaveSettings = QStringLiteral(R"(
    INSERT INTO cafe_settings (id, cafe_name, cafe_address, instagram_id, phone_number, logo_path)
    VALUES (1, ?, ?, ?, ?, ?)
    ON CONFLICT (id) DO UPDATE SET
        cafe_name = excluded.cafe_name, cafe_address = excluded.cafe_address,
        instagram_id = excluded.instagram_id, phone_number = excluded.phone_number,
        logo_path = excluded.logo_path)");

// An empty field is stored as empty text, never as NULL (QtSql binds a null QString as NULL).
QString text_of(const QString& field) { return field.isNull() ? QStringLiteral("") : field; }

}  // namespace

Refusal CafeDetails::save(const store::CafeSettings& settings,
                          const std::optional<store::CurrentUser>& acting) const {
    store::Transaction transaction(m_db);
    if (Refusal refusal = require_stored_admin(m_db, acting)) return refusal;
    if (settings.cafe_name.isEmpty()) return kMissingCafeName;
    store::run_query(m_db, kSaveSettings,
                     {text_of(settings.cafe_name), text_of(settings.cafe_address),
                      text_of(settings.instagram_id), text_of(settings.phone_number),
                      text_of(settings.logo_path)});
    transaction.commit();
    return std::nullopt;
}

}  // namespace administration
