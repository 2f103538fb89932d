// SPDX-License-Identifier: GPL-3.0-or-later
// The main screen's menu bar; administrators see two more cascades.
#pragma once

#include <QString>
#include <functional>

class QMenuBar;
class QFont;

namespace app {

// What the menu entries run, one callback per screen or action.
struct MenuActions {
    std::function<void()> quick_invoice;
    std::function<void()> new_invoice;
    std::function<void()> invoices_list;
    std::function<void()> products;
    std::function<void(const QString& report_type)> reports;
    std::function<void()> users;
    std::function<void()> cafe_settings;
    std::function<void()> about;
    std::function<void()> logout;
};

void fill_main_menu_bar(QMenuBar* bar, const QFont& font, bool administrator,
                        const MenuActions& actions);

}  // namespace app
