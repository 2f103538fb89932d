// SPDX-License-Identifier: GPL-3.0-or-later
// The keys that choose how a sale is paid, on every screen that shows a payment box.
#pragma once

#include <QKeyCombination>

namespace sales {

// In the order of the choices: "نقدی", "کارت", "ترکیبی". The menu's keys leave them free
// (app/menu_entries.h checks it), and the README's table of keys lists them.
inline constexpr QKeyCombination kPaymentKeys[] = {
    Qt::CTRL | Qt::Key_1,
    Qt::CTRL | Qt::Key_2,
    Qt::CTRL | Qt::Key_3,
};

}  // namespace sales
