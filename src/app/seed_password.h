// SPDX-License-Identifier: GPL-3.0-or-later
// Where the seed password of the "admin" account comes from at deployment.
#pragma once

#include "ui/dialogs.h"

#include <QString>
#include <optional>

namespace app {

inline constexpr const char* kAdminPasswordVariable = "CAFE_ADMIN_PASSWORD";

// The variable's value when it is set and not empty; otherwise a masked prompt, entered twice
// until both entries match and are not empty. Nothing when the user cancels the prompt.
std::optional<QString> seed_password(const std::optional<QString>& environment_value,
                                     ui::Dialogs& dialogs);

// The value of CAFE_ADMIN_PASSWORD, or nothing when it is not set.
std::optional<QString> admin_password_from_environment();

}  // namespace app
