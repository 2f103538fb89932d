// SPDX-License-Identifier: GPL-3.0-or-later
// Date texts: stored timestamps shown as Jalali dates, local moments as comparable timestamps,
// invoice numbers and typed Jalali date ranges. All digits written are ASCII.
#pragma once

#include "store/clock.h"
#include "store/jalali.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace store {

// A stored timestamp ("2025-10-23 15:30:45") as its Jalali date "1404/08/01". A null value,
// a non-text value, an empty text or a text that does not start with an existing Gregorian
// date comes back unchanged.
QVariant to_shamsi(const QVariant& value);
QString to_shamsi(const QString& value);

// A Jalali date as YYYY/MM/DD.
QString jalali_date_text(const JalaliDate& date);

// YYYY-MM-DD HH:MM:SS, followed by .ffffff only when the microseconds are not zero.
QString timestamp_text(const LocalDateTime& moment);

// The local Gregorian moment as YYYYMMDD_HHMMSS, the stamp in suggested export file names.
QString file_stamp(const LocalDateTime& moment);

// The prefix, then the moment's Jalali date and time as YYYYMMDD-HHMMSS. A till code (1-99, for
// several tills on one server) comes between them with its own "-" ("INV-3-14040801-153045"),
// so that tills selling in the same second never share a number; 0 means no till code. The last
// six characters are the time in either form.
QString make_invoice_number(const QString& prefix, const LocalDateTime& moment, int till = 0);

struct DateRange {
    LocalDateTime start;  // first instant of the start day
    LocalDateTime end;    // last instant (23:59:59.999999) of the end day
};

// Two typed Jalali dates ("1404/08/01", "۱۴۰۴-۸-۱") as local bounds, or nothing when either
// text is not an existing Jalali date whose Gregorian year has at most four digits.
std::optional<DateRange> parse_jalali_range(const QString& start_text, const QString& end_text);

// The message shown when parse_jalali_range refuses a range.
inline const QString kJalaliFormatError =
    QStringLiteral("فرمت تاریخ شمسی صحیح نیست. لطفاً از فرمت YYYY/MM/DD استفاده کنید.");

}  // namespace store
