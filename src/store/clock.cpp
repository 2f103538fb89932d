// SPDX-License-Identifier: GPL-3.0-or-later
// Local time from the system clock.
#include "store/clock.h"

#include <QDateTime>
#include <chrono>

namespace store {

// Builds and shifts local times from parts stored as given, without range checks, and reads the
// system clock once so that date, time and fraction belong to one instant.
LocalDateTime LocalDateTime::at(const QDate& date, int hour, int minute, int second,
                                int microsecond) {
    return LocalDateTime{date, hour, minute, second, microsecond};
}

LocalDateTime LocalDateTime::plus_days(int days) const {
    // Only the date moves: 23:30 on 31 January plus 1 is 23:30 on 1 February.
    LocalDateTime moved = *this;
    moved.date = date.addDays(days);
    return moved;
}

LocalDateTime SystemClock::now() const {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since_epoch).count();
    // Split into whole seconds and a remainder: 12'345'678 gives 12 seconds and 345'678
    // microseconds.
    const qint64 seconds = micros / 1'000'000;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    const QTime time = local.time();
    return LocalDateTime{local.date(), time.hour(), time.minute(), time.second(),
                         static_cast<int>(micros % 1'000'000)};
}

}  // namespace store
