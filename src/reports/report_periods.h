// SPDX-License-Identifier: GPL-3.0-or-later
// The report kinds and their names, the named periods and the stored (UTC) bounds of a range.
#pragma once

#include "store/clock.h"
#include "store/date_text.h"

#include <QString>
#include <optional>

namespace reports {

// The seven report screens.
enum class ReportKind { Daily, Weekly, Monthly, Yearly, Custom, UserSales, UserSalesCustom };

// The named periods a report covers, each from its start to now.
enum class Period { Daily, Weekly, Monthly, Yearly, ThirtyDays };

// The kind a menu entry names by its type ("daily", "user_sales_custom", ...), nothing for
// another text.
std::optional<ReportKind> report_kind_named(const QString& report_type);

// The Persian name of a report kind ("روزانه" for the daily report).
QString get_report_type_name(ReportKind kind);

// The named period that the daily, weekly, monthly and yearly reports run; nothing for the
// others.
std::optional<Period> report_period(ReportKind kind);
// Whether the screen has the two date entries of a typed range.
bool has_date_range(ReportKind kind);
// Whether the screen shows the per-user table (otherwise the period table).
bool is_per_user(ReportKind kind);

// A range as the texts compared with created_date: both ends are local moments turned into the
// stored UTC form, inclusive at both ends.
struct StoredRange {
    QString start;
    QString end;
};

StoredRange stored_range(const store::LocalDateTime& start, const store::LocalDateTime& end);
StoredRange stored_range(const store::DateRange& range);

// The local start of a named period at `now`, at local midnight, by the Persian calendar: today,
// the Saturday that begins this week, the 1st of this Jalali month, 1 Farvardin of this Jalali
// year, or the day 30 days before today.
store::LocalDateTime period_start(Period period, const store::LocalDateTime& now);

// The range of a named period: from its start to now.
StoredRange period_range(Period period, const store::LocalDateTime& now);

// How the per-user report's summary names a period: "امروز", "هفته جاری", "ماه جاری",
// "سال جاری", "۳۰ روز اخیر".
QString period_name(Period period);

}  // namespace reports
