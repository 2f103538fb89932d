// SPDX-License-Identifier: GPL-3.0-or-later
// Entries sized in characters, the way the forms give their widths.
#pragma once

#include <QFontMetrics>
#include <QLineEdit>

namespace catalog {

// Gives the entry its font and a width of `characters` digit widths plus its frame.
inline void size_entry(QLineEdit* entry, const QFont& font, int characters) {
    entry->setFont(font);
    const int digit = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    entry->setFixedWidth(digit * characters + 12);
}

}  // namespace catalog
