// SPDX-License-Identifier: GPL-3.0-or-later
// The local date and time with microseconds, and the clock that gives it.
#pragma once

#include <QDate>
#include <QTime>

namespace store {

// A local (wall-clock) moment. QTime keeps only milliseconds, so the fraction of the second
// is held separately, in microseconds.
struct LocalDateTime {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;

    static LocalDateTime at(const QDate& date, int hour, int minute, int second,
                            int microsecond = 0);
    // The same time of day, `days` calendar days later (earlier when negative).
    LocalDateTime plus_days(int days) const;
    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
};

// The computer's clock in the process's time zone.
class SystemClock final : public Clock {
  public:
    LocalDateTime now() const override;
};

}  // namespace store
