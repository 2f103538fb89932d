// SPDX-License-Identifier: GPL-3.0-or-later
// The administration screens (user accounts, cafe settings) and the about window.
#include "app/accounting_system.h"

#include "administration/about_dialog.h"
#include "administration/cafe_settings_page.h"
#include "administration/users_page.h"

namespace app {

void AccountingSystem::show_users_page() {
    // The screen on show stays when the role does not admit this user.
    if (const auto refusal = administration::require_admin(m_session.current_user)) {
        m_services.dialogs.error(ui::kErrorTitle, *refusal);
        return;
    }
    clear_window();
    show_screen(new administration::UsersPage(*m_context));
}

void AccountingSystem::show_cafe_settings_page() {
    if (const auto refusal = administration::require_admin(m_session.current_user)) {
        m_services.dialogs.error(ui::kErrorTitle, *refusal);
        return;
    }
    clear_window();
    show_screen(new administration::CafeSettingsPage(*m_context));
}

void AccountingSystem::show_about() {
    auto* dialog = new administration::AboutDialog(*m_context, m_root.get());
    dialog->open();
}

}  // namespace app
