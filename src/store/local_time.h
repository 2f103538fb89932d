// SPDX-License-Identifier: GPL-3.0-or-later
// The one crossing between stored timestamps and the program's local time. The database keeps
// created_date as UTC text (CURRENT_TIMESTAMP, "YYYY-MM-DD HH:MM:SS"); the program shows and
// counts in the process's local time zone.
#pragma once

#include "store/clock.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace store {

// A stored UTC timestamp ("2025-10-26 21:30:00", optionally with a fraction of the second) as
// the local moment, or nothing when the text is not such a timestamp. A date without a time
// is read as UTC midnight.
std::optional<LocalDateTime> stored_to_local(const QString& stored);

// A stored timestamp as the Jalali date of its local day ("1404/08/05"). A text that is not a
// stored timestamp is given to to_shamsi unchanged; a null or non-text value comes back as it is.
QString to_local_jalali(const QString& stored);
QVariant to_local_jalali(const QVariant& stored);

// Which occurrence of a local reading the clock shows twice (the hour repeated when clocks go
// back) a range bound stands for: a range's start takes the first, its end the last, so the
// range covers both.
enum class LocalBound { start, end };

// A local moment (a range bound) as the UTC text it is compared with in created_date: the
// form of timestamp_text, so an end bound of 23:59:59.999999 still covers the whole last second.
// A moment skipped when clocks go forward (a midnight that does not exist) stands for the first
// moment after it, the change itself.
QString local_to_stored(const LocalDateTime& local, LocalBound bound = LocalBound::start);

}  // namespace store
