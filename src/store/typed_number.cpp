// SPDX-License-Identifier: GPL-3.0-or-later
// Typed whole numbers.
#include "store/typed_number.h"

#include <QChar>
#include <QList>
#include <limits>

namespace store {

namespace {

struct Reading {
    bool well_formed = false;
    std::optional<qint64> value;  // nothing when malformed or too large
};

Reading read_whole(const QString& text, Sign sign) {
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
    if (at == end) return {};
    qint64 value = 0;
    bool overflow = false;
    for (; at < end; ++at) {
        if (QChar::category(points[at]) != QChar::Number_DecimalDigit) return {};
        const int digit = QChar::digitValue(points[at]);
        if (overflow || value > (std::numeric_limits<qint64>::max() - digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (overflow) return {true, std::nullopt};
    return {true, negative ? -value : value};
}

}  // namespace

std::optional<qint64> parse_typed_whole(const QString& text, Sign sign) {
    return read_whole(text, sign).value;
}

bool is_typed_whole(const QString& text, Sign sign) { return read_whole(text, sign).well_formed; }

}  // namespace store
