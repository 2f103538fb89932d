// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the values and references a sheet's XML writes as text.
#include "workbook/cell_values.h"

#include "store/bidi_text.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace workbook {
namespace {

QString column_name(int column) {
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26) {
        name.prepend(QChar(u'A' + (c - 1) % 26));
    }
    return name;
}

}  // namespace

QString cell_name(int row, int column) {
    return QStringLiteral("سلول %1").arg(
        store::left_to_right(column_name(column) + QString::number(row + 1)));
}

WorkbookError sheet_error(const QString& text) {
    return WorkbookError(QStringLiteral("برگه خوانده نمی‌شود: %1").arg(text));
}

bool parse_reference(const char* reference, int& column, int& row) {
    int c = 0;
    const char* p = reference;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        c = c * 26 + ((*p & ~0x20) - 'A' + 1);
        if (c > kMaxColumns) return false;
    }
    if (c == 0) return false;
    int r = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > kMaxRows) return false;
    }
    if (*p != '\0') return false;
    column = c - 1;
    row = r - 1;
    return true;
}

std::optional<int> parse_int(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> parse_number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '+')) text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    double value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || at != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parse_iso_date(const QString& text) {
    QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid()) return std::nullopt;
        moment = QDateTime(date, QTime(0, 0));
    }
    const QDate epoch(1899, 12, 30);
    const qint64 milliseconds = moment.time().msecsSinceStartOfDay();
    return double(epoch.daysTo(moment.date())) + double(milliseconds) / 86400000.0;
}

}  // namespace workbook
