// SPDX-License-Identifier: GPL-3.0-or-later
// Typed whole numbers.
#include "store/typed_number.h"

#include <QChar>
#include <QList>
#include <limits>

namespace store {

std::optional<qint64> parse_typed_whole(const QString& text, Sign sign) {
    const QList<uint> points = text.toUcs4();
    qsizetype at = 0;
    qsizetype end = points.size();
    while (at < end && QChar::isSpace(points[at])) ++at;
    while (end > at && QChar::isSpace(points[end - 1])) --end;
    bool negative = false;
    if (sign == Sign::Allowed && at < end && (points[at] == '+' || points[at] == '-')) {
        negative = points[at] == '-';
        ++at;
    }
    if (at == end) return std::nullopt;
    qint64 value = 0;
    for (; at < end; ++at) {
        if (QChar::category(points[at]) != QChar::Number_DecimalDigit) return std::nullopt;
        const int digit = QChar::digitValue(points[at]);
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace store
