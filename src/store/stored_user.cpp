// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the acting user's stored row.
#include "store/stored_user.h"

#include "store/sql.h"

namespace store {
namespace {

// Takes only the id from the session and reads the name and flag from the users table.
const QString kFindUser = QStringLiteral("SELECT id, username, is_admin FROM users WHERE id = ?");

}  // namespace

std::optional<CurrentUser> stored_user(const QSqlDatabase& db,
                                       const std::optional<CurrentUser>& session_user) {
    if (!session_user) return std::nullopt;
    QSqlQuery query = run_query(db, kFindUser, {session_user->id});
    // No row means the account is gone, and the caller gets the same empty answer as when nobody
    // is logged in.
    if (!query.next()) return std::nullopt;
    return CurrentUser{query.value(0).toLongLong(), query.value(1).toString(),
                       query.value(2).toLongLong()};
}

}  // namespace store
