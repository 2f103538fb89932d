// SPDX-License-Identifier: GPL-3.0-or-later
// Date texts. Digits in typed dates may be any Unicode decimal digits, so Persian and
// Arabic-Indic digits read as their values.
#include "store/date_text.h"

#include "store/typed_number.h"

#include <QChar>
#include <QStringList>

namespace store {
namespace {

// Turns stored Gregorian texts into Jalali dates for display and typed Jalali dates into local
// time bounds, and writes the timestamp, file and invoice texts. Stored dates go through a strict
// ASCII reader, typed ones through the wider number parser. A text that is no date is handed back
// unchanged on the display path and refused with nullopt on the typed path. The writers pad with
// zeros to fixed widths, which hold for years up to 9999.
QString two(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
QString four(int value) { return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0')); }

// Reads "digits" with an optional run of ASCII digits; used for the stored Gregorian dates.
std::optional<int> ascii_number(QStringView text, int min_digits, int max_digits) {
    // The length limit also keeps value from overflowing, as the callers allow at most four
    // digits; "08" gives 0, then 8.
    if (text.size() < min_digits || text.size() > max_digits) return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<QDate> typed_jalali_date(const QString& text) {
    QString normalized = text;
    normalized.replace(QLatin1Char('-'), QLatin1Char('/'));
    // Empty pieces keep their place, so in "1404//08/01" the 08 does not move up to become the
    // month.
    const QStringList pieces = normalized.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (pieces.size() < 3) return std::nullopt;
    std::optional<qint64> numbers[3];
    for (qsizetype i = 0; i < 3; ++i) {
        numbers[i] = parse_typed_whole(pieces[i], Sign::Refused);
        if (!numbers[i]) return std::nullopt;
    }
    // Later pieces must be whole numbers too, but their values, however large, do not count.
    for (qsizetype i = 3; i < pieces.size(); ++i) {
        if (!is_typed_whole(pieces[i], Sign::Refused)) return std::nullopt;
    }
    // These bounds must come before the narrowing to int: 4294968700 would wrap to 1404 and pass
    // for a year.
    if (*numbers[0] > 100000 || *numbers[1] > 12 || *numbers[2] > 31) return std::nullopt;
    const auto date =
        to_gregorian(JalaliDate{static_cast<int>(*numbers[0]), static_cast<int>(*numbers[1]),
                                static_cast<int>(*numbers[2])});
    // A five-digit year would break the fixed width that lets timestamp texts compare in time
    // order.
    if (!date || date->year() > 9999) return std::nullopt;
    return date;
}

}  // namespace

QString to_shamsi(const QString& value) {
    const qsizetype blank = value.indexOf(QLatin1Char(' '));
    // Without a blank the whole text is the date part, so "2025-10-23T15:30" comes back unchanged:
    // its third piece is longer than two characters.
    const QStringView date_part = blank < 0 ? QStringView(value) : QStringView(value).left(blank);
    const auto parts = date_part.split(QLatin1Char('-'));
    if (parts.size() != 3) return value;
    const auto year = ascii_number(parts[0], 4, 4);
    const auto month = ascii_number(parts[1], 1, 2);
    const auto day = ascii_number(parts[2], 1, 2);
    if (!year || !month || !day || *year < 1) return value;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) return value;
    // Days before Jalali 1/01/01 lie outside the calendar, like any other date it cannot show.
    if (date < *to_gregorian(JalaliDate{1, 1, 1})) return value;
    const JalaliDate jalali = to_jalali(date);
    return jalali_date_text(jalali);
}

QVariant to_shamsi(const QVariant& value) {
    if (value.isNull() || value.typeId() != QMetaType::QString) return value;
    return to_shamsi(value.toString());
}

QString jalali_date_text(const JalaliDate& date) {
    return four(date.year) + QLatin1Char('/') + two(date.month) + QLatin1Char('/') + two(date.day);
}

QString timestamp_text(const LocalDateTime& moment) {
    QString text = four(moment.date.year()) + QLatin1Char('-') + two(moment.date.month()) +
                   QLatin1Char('-') + two(moment.date.day()) + QLatin1Char(' ') + two(moment.hour) +
                   QLatin1Char(':') + two(moment.minute) + QLatin1Char(':') + two(moment.second);
    // Leaving out a zero fraction keeps the text order: "15:30:45" is a prefix of
    // "15:30:45.000500" and sorts before it.
    if (moment.microsecond != 0) {
        text += QStringLiteral(".%1").arg(moment.microsecond, 6, 10, QLatin1Char('0'));
    }
    return text;
}

QString file_stamp(const LocalDateTime& moment) {
    return four(moment.date.year()) + two(moment.date.month()) + two(moment.date.day()) +
           QLatin1Char('_') + two(moment.hour) + two(moment.minute) + two(moment.second);
}

QString make_invoice_number(const QString& prefix, const LocalDateTime& moment, int till) {
    const JalaliDate date = to_jalali(moment.date);
    const QString till_part = till == 0 ? QString() : QString::number(till) + QLatin1Char('-');
    // Padding keeps the time at exactly six characters, 09:05:03 as 090503, which is the tail that
    // idx_invoices_number_tail covers.
    return prefix + till_part + four(date.year) + two(date.month) + two(date.day) +
           QLatin1Char('-') + two(moment.hour) + two(moment.minute) + two(moment.second);
}

std::optional<DateRange> parse_jalali_range(const QString& start_text, const QString& end_text) {
    const auto start = typed_jalali_date(start_text);
    const auto end = typed_jalali_date(end_text);
    if (!start || !end) return std::nullopt;
    // The order of the two dates is not checked: a start after the end gives a range that holds no
    // moment, while the same day twice spans that whole day.
    return DateRange{LocalDateTime::at(*start, 0, 0, 0, 0),
                     LocalDateTime::at(*end, 23, 59, 59, 999'999)};
}

}  // namespace store
