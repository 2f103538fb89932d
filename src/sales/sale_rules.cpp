// SPDX-License-Identifier: GPL-3.0-or-later
// The quantity, card name and card width rules.
#include "sales/sale_rules.h"

#include <QChar>
#include <QList>
#include <algorithm>
#include <limits>

namespace sales {

std::optional<qint64> parse_quantity(const QString& text) {
    const QList<uint> chars = text.trimmed().toUcs4();
    qsizetype i = 0;
    bool negative = false;
    if (i < chars.size() && (chars[i] == '+' || chars[i] == '-')) {
        negative = chars[i] == '-';
        ++i;
    }
    if (i == chars.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (QChar::category(c) != QChar::Number_DecimalDigit) return std::nullopt;
        const int digit = QChar::digitValue(c);
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative || value <= 0) return std::nullopt;
    return value;
}

QString card_name_text(const QString& name) {
    const QList<uint> chars = name.toUcs4();
    if (chars.size() <= 20) return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 18) +
           QStringLiteral("...");
}

int card_width(int area_width) { return (std::max(300, area_width - 20) - 40) / 3; }

}  // namespace sales
