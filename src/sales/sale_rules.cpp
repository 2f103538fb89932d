// SPDX-License-Identifier: GPL-3.0-or-later
// The quantity, card name and card width rules.
#include "sales/sale_rules.h"

#include "store/typed_number.h"

#include <QList>
#include <algorithm>

namespace sales {

// Turns typed text, a product name and an area width into values for the sales screens, keeping no
// state; 0 and negative quantities are refused after parsing.
std::optional<qint64> parse_quantity(const QString& text) {
    const std::optional<qint64> value = store::parse_typed_whole(text, store::Sign::Allowed);
    if (!value || *value <= 0) return std::nullopt;
    return value;
}

QString card_name_text(const QString& name) {
    // Counts code points, so the cut never splits a surrogate pair.
    const QList<uint> chars = name.toUcs4();
    if (chars.size() <= 20) return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 18) +
           QStringLiteral("...");
}

// An area of 800 gives (780 - 40) / 3 = 246; at 320 or less it stays 260 / 3 = 86.
int card_width(int area_width) { return (std::max(300, area_width - 20) - 40) / 3; }

}  // namespace sales
