// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic Solar Hijri (Jalali) calendar by the 33-year leap rule, anchored at 1404/01/01 =
// 2025-03-21.
#pragma once

#include <QDate>
#include <optional>

namespace store {

struct JalaliDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const JalaliDate&, const JalaliDate&) = default;
};

bool is_jalali_leap_year(int year);
int jalali_month_length(int year, int month);

// The Jalali date of a Gregorian date; the date must be valid and fall in Jalali year 1 or later.
JalaliDate to_jalali(const QDate& gregorian);

// The Gregorian date of a Jalali date, or nothing when the Jalali date does not exist
// (year below 1, month outside 1..12, day outside the month).
std::optional<QDate> to_gregorian(const JalaliDate& jalali);

}  // namespace store
