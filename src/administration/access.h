// SPDX-License-Identifier: GPL-3.0-or-later
// Who may use the administration screens and rules: administrators only.
#pragma once

#include "store/cafe_settings.h"

#include <QString>
#include <optional>

namespace administration {

// The text a refusing rule returns for the user; nothing when the change was made.
using Refusal = std::optional<QString>;

inline const QString kNoAccess = QStringLiteral("شما دسترسی به این بخش را ندارید");

// Refuses everyone but a logged-in administrator.
inline Refusal require_admin(const std::optional<store::CurrentUser>& user) {
    if (!user || !user->admin()) return kNoAccess;
    return std::nullopt;
}

}  // namespace administration
