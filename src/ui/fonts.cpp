// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fonts with the Persian fallback.
#include "ui/fonts.h"

namespace ui {

QFont tahoma(int point_size, bool bold) {
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Noto Sans Arabic"));
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("Tahoma"), point_size);
    font.setBold(bold);
    return font;
}

Fonts setup_fonts() { return Fonts{tahoma(10), tahoma(10, true), tahoma(12, true)}; }

}  // namespace ui
