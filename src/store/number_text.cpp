// SPDX-License-Identifier: GPL-3.0-or-later
// Number texts built on std::to_chars, which gives the shortest text that reads back exactly.
#include "store/number_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace store {
namespace {

std::string chars(double x, std::chars_format format) {
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, format);
    return std::string(buffer, result.ptr);
}

std::string exact_whole(double whole) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

QString non_finite(double x) {
    if (std::isnan(x)) return QStringLiteral("nan");
    return x < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}

// Inserts "," between groups of three in the integer digits of a text such as "-1234.5". The
// text is ASCII, written straight into the string: the reports make thousands of these.
QString grouped(std::string_view number) {
    const std::size_t begin = number[0] == '-' ? 1 : 0;
    std::size_t end = number.find('.');
    if (end == std::string_view::npos) end = number.size();
    const std::size_t digits = end - begin;
    const std::size_t commas = digits > 0 ? (digits - 1) / 3 : 0;
    QString out(qsizetype(number.size() + commas), Qt::Uninitialized);
    QChar* write = out.data();
    for (std::size_t i = 0; i < begin; ++i) *write++ = QLatin1Char(number[i]);
    for (std::size_t i = begin; i < end; ++i) {
        if (i > begin && (end - i) % 3 == 0) *write++ = QLatin1Char(',');
        *write++ = QLatin1Char(number[i]);
    }
    for (std::size_t i = end; i < number.size(); ++i) *write++ = QLatin1Char(number[i]);
    return out;
}

bool needs_exponent(double x) {
    const double magnitude = std::fabs(x);
    return (magnitude != 0.0 && magnitude < 1e-4) || magnitude >= 1e16;
}

std::string positional(double x) {
    std::string text = chars(x, std::chars_format::fixed);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace

QString group_whole(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    std::string text = exact_whole(std::trunc(x));
    if (text == "-0") text = "0";
    return grouped(text);
}

QString group_whole(qint64 x) { return grouped(std::to_string(x)); }

QString group_decimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    if (needs_exponent(x)) return QString::fromStdString(chars(x, std::chars_format::scientific));
    return grouped(positional(x));
}

QString group_decimal(qint64 x) { return group_whole(x); }

QString group_decimal(const QVariant& x) {
    if (x.typeId() == QMetaType::Double || x.typeId() == QMetaType::Float) {
        return group_decimal(x.toDouble());
    }
    return group_decimal(x.toLongLong());
}

QString plain_decimal(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    if (needs_exponent(x)) return QString::fromStdString(chars(x, std::chars_format::scientific));
    return QString::fromStdString(positional(x));
}

QString group_rounded(double x) {
    if (!std::isfinite(x)) return non_finite(x);
    // nearbyint rounds in the current mode, which is to-nearest with ties to even.
    return grouped(exact_whole(std::nearbyint(x)));
}

}  // namespace store
