// SPDX-License-Identifier: GPL-3.0-or-later
// Who may use the administration screens and rules: administrators only.
#pragma once

#include "store/cafe_settings.h"
#include "store/stored_user.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace administration {

// The text a refusing rule returns for the user; nothing when the change was made.
using Refusal = std::optional<QString>;

inline const QString kNoAccess = store::kNoAccess;

// Refuses everyone but a logged-in administrator, as the session knows them: the gate of a
// screen, which changes nothing.
inline Refusal require_admin(const std::optional<store::CurrentUser>& user) {
    if (!user || !user->admin()) return kNoAccess;
    return std::nullopt;
}

// Refuses everyone whose stored row is not an administrator's now; an account deleted on
// another copy of the program is refused although its session still says administrator. For
// rules, inside the transaction of their change. Throws SqlError.
inline Refusal require_stored_admin(const QSqlDatabase& db,
                                    const std::optional<store::CurrentUser>& user) {
    return require_admin(store::stored_user(db, user));
}

}  // namespace administration
