// SPDX-License-Identifier: GPL-3.0-or-later
// Jalali calendar arithmetic: days are counted from Jalali 1/01/01 and tied to the Gregorian
// calendar through the anchor day, so both directions follow from the same count.
#include "store/jalali.h"

#include <array>

namespace store {
namespace {

constexpr std::array<int, 8> kLeapRemainders{1, 5, 9, 13, 17, 22, 26, 30};
constexpr int kYearsPerCycle = 33;
constexpr int kLeapYearsPerCycle = 8;

// Leap years among the years 1..n (n >= 0).
qint64 leap_years_through(qint64 n) {
    qint64 leaps = (n / kYearsPerCycle) * kLeapYearsPerCycle;
    const qint64 rest = n % kYearsPerCycle;
    for (int r : kLeapRemainders) {
        if (r <= rest) ++leaps;
    }
    return leaps;
}

// Days from Jalali 1/01/01 to the first day of the year.
qint64 days_before_year(qint64 year) { return 365 * (year - 1) + leap_years_through(year - 1); }

int days_before_month(int month) { return month <= 7 ? 31 * (month - 1) : 186 + 30 * (month - 7); }

qint64 day_count(const JalaliDate& date) {
    return days_before_year(date.year) + days_before_month(date.month) + date.day - 1;
}

// Julian day number of Jalali 1/01/01, derived from the anchor 1404/01/01 = 2025-03-21.
const qint64 kEpochJulianDay = QDate(2025, 3, 21).toJulianDay() - day_count(JalaliDate{1404, 1, 1});

}  // namespace

bool is_jalali_leap_year(int year) {
    int rest = year % kYearsPerCycle;
    if (rest < 0) rest += kYearsPerCycle;
    for (int r : kLeapRemainders) {
        if (r == rest) return true;
    }
    return false;
}

int jalali_month_length(int year, int month) {
    if (month <= 6) return 31;
    if (month <= 11) return 30;
    return is_jalali_leap_year(year) ? 30 : 29;
}

JalaliDate to_jalali(const QDate& gregorian) {
    const qint64 days = gregorian.toJulianDay() - kEpochJulianDay;
    // A first guess from the mean year length, then corrected by at most a year either way.
    qint64 year = days * kYearsPerCycle / (365 * kYearsPerCycle + kLeapYearsPerCycle) + 1;
    while (year > 1 && days_before_year(year) > days) --year;
    while (days_before_year(year + 1) <= days) ++year;
    int day_of_year = static_cast<int>(days - days_before_year(year));
    int month = 1;
    while (month < 12 && day_of_year >= days_before_month(month + 1)) ++month;
    return JalaliDate{static_cast<int>(year), month, day_of_year - days_before_month(month) + 1};
}

std::optional<QDate> to_gregorian(const JalaliDate& jalali) {
    if (jalali.year < 1 || jalali.month < 1 || jalali.month > 12 || jalali.day < 1 ||
        jalali.day > jalali_month_length(jalali.year, jalali.month)) {
        return std::nullopt;
    }
    return QDate::fromJulianDay(kEpochJulianDay + day_count(jalali));
}

}  // namespace store
