// SPDX-License-Identifier: GPL-3.0-or-later
// The program's maker, named on the login screen, on every receipt and in the about window.
#pragma once

#include <QString>

namespace ui::maker {

inline const QString kWebAddress = QStringLiteral("https://vermalin.ir");
inline const QString kDeveloper = QStringLiteral("تیم توسعه ورمالین");
inline const QString kCompany = QStringLiteral("ورمالین");
inline const QString kSupportPhone = QStringLiteral("02100000000");

}  // namespace ui::maker
