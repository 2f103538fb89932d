// SPDX-License-Identifier: GPL-3.0-or-later
// The acting user as the users table holds them at the moment of a change.
#pragma once

#include "store/cafe_settings.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace store {

// The refusal of a change the acting user has no right to make.
inline const QString kNoAccess = QStringLiteral("شما دسترسی به این بخش را ندارید");

// The logged-in user as stored now: their row's id, name and administrator flag, or nothing
// when nobody is logged in or the account no longer exists. The session keeps what the login
// read, and another copy of the program on the same file may since have deleted the account,
// so a rule that checks the acting user reads this inside the transaction of its change.
// Throws SqlError.
std::optional<CurrentUser> stored_user(const QSqlDatabase& db,
                                       const std::optional<CurrentUser>& session_user);

}  // namespace store
