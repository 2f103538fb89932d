// SPDX-License-Identifier: GPL-3.0-or-later
// Typed whole numbers.
#include "store/typed_number.h"

#include <QChar>
#include <QList>
#include <limits>

namespace store {

namespace {

// One reading serves both public functions: the first returns its value, the second only whether
// the form was right, so they cannot disagree on what a number looks like. Padding is trimmed from
// both ends, then a sign is taken if allowed, and each code point left must be a decimal digit.
struct Reading {
    bool well_formed = false;
    std::optional<qint64> value;  // nothing when malformed or too large
};

bool is_padding(uint point, Padding padding) {
    return padding == Padding::Blanks ? point == ' ' : QChar::isSpace(point);
}

Reading read_whole(const QString& text, Sign sign, Padding padding) {
    const QList<uint> points = text.toUcs4();
    qsizetype at = 0;
    qsizetype end = points.size();
    while (at < end && is_padding(points[at], padding)) ++at;
    while (end > at && is_padding(points[end - 1], padding)) --end;
    bool negative = false;
    if (sign == Sign::Allowed && at < end && (points[at] == '+' || points[at] == '-')) {
        negative = points[at] == '-';
        ++at;
    }
    // Empty text, padding alone or a lone sign has no digits and is malformed.
    if (at == end) return {};
    // The magnitude is gathered unsigned: the most negative value has no positive twin.
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    quint64 magnitude = 0;
    bool overflow = false;
    for (; at < end; ++at) {
        if (QChar::category(points[at]) != QChar::Number_DecimalDigit) return {};
        const auto digit = static_cast<quint64>(QChar::digitValue(points[at]));
        // Tested before multiplying, so magnitude never passes limit. After 922337203685477580 a
        // final 8 overflows without a minus, as (limit - 8) / 10 is 922337203685477579, but fits
        // with one.
        if (overflow || magnitude > (limit - digit) / 10) {
            overflow = true;
            // The later characters are still checked, so a stray letter makes even an oversized
            // number malformed.
            continue;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (overflow) return {true, std::nullopt};
    if (!negative) return {true, static_cast<qint64>(magnitude)};
    return {true, static_cast<qint64>(0 - magnitude)};
}

}  // namespace

std::optional<qint64> parse_typed_whole(const QString& text, Sign sign, Padding padding) {
    return read_whole(text, sign, padding).value;
}

bool is_typed_whole(const QString& text, Sign sign, Padding padding) {
    return read_whole(text, sign, padding).well_formed;
}

}  // namespace store
