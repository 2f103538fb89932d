// SPDX-License-Identifier: GPL-3.0-or-later
// The report types and their names, the named periods and the stored (UTC) bounds of a range.
#pragma once

#include "store/clock.h"
#include "store/date_text.h"

#include <QString>
#include <optional>

namespace reports {

// The Persian name of a report type ("daily" is "روزانه"), "نامشخص" for an unknown one.
QString get_report_type_name(const QString& report_type);

// A range as the texts compared with created_date: both ends are local moments turned into the
// stored UTC form, inclusive at both ends.
struct StoredRange {
    QString start;
    QString end;
};

StoredRange stored_range(const store::LocalDateTime& start, const store::LocalDateTime& end);
StoredRange stored_range(const store::DateRange& range);

// The local start of a named period at `now`: today, the Monday of this week, the 1st of this
// month or 1 January at 00:00:00, or for "30days" (and any other name) the day 30 days before
// today at 00:00:00.
store::LocalDateTime period_start(const QString& period_type, const store::LocalDateTime& now);

// The range of a named period: from its start to now.
StoredRange period_range(const QString& period_type, const store::LocalDateTime& now);

// How the per-user report's summary names a period: "امروز", "هفته جاری", "ماه جاری",
// "سال جاری", otherwise "۳۰ روز اخیر".
QString period_name(const QString& period_type);

}  // namespace reports
