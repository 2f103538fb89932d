// SPDX-License-Identifier: GPL-3.0-or-later
// The seed password: from the environment, or asked once on the first start.
#include "app/seed_password.h"

#include <QtGlobal>

namespace app {
namespace {

const QString kPromptTitle = QStringLiteral("رمز عبور مدیر سیستم");
const QString kFirstPrompt = QStringLiteral("رمز عبور حساب admin را وارد کنید:");
const QString kSecondPrompt = QStringLiteral("رمز عبور را دوباره وارد کنید:");

}  // namespace

std::optional<QString> seed_password(const std::optional<QString>& environment_value,
                                     ui::Dialogs& dialogs) {
    if (environment_value && !environment_value->isEmpty()) return environment_value;
    for (;;) {
        const auto first = dialogs.masked_prompt(kPromptTitle, kFirstPrompt);
        if (!first) return std::nullopt;
        if (first->isEmpty()) {
            // The login screen refuses empty passwords, so an empty one would lock everyone out.
            dialogs.error(ui::kErrorTitle,
                          QStringLiteral("رمز عبور نمی‌تواند خالی باشد"));
            continue;
        }
        const auto second = dialogs.masked_prompt(kPromptTitle, kSecondPrompt);
        if (!second) return std::nullopt;
        if (*first == *second) return first;
        dialogs.error(ui::kErrorTitle, QStringLiteral("دو رمز عبور وارد شده یکسان نیستند"));
    }
}

std::optional<QString> admin_password_from_environment() {
    if (!qEnvironmentVariableIsSet(kAdminPasswordVariable)) return std::nullopt;
    return qEnvironmentVariable(kAdminPasswordVariable);
}

}  // namespace app
