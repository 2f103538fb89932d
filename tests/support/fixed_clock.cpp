// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the tests' fixed clock.
#include "support/fixed_clock.h"

#include <QDateTime>

namespace test_support {

// Adds the seconds through QDateTime, so that they carry into minute, hour and date: 23:59:50
// moved by 20 becomes 00:00:10 on the next day.
void FixedClock::advance_seconds(int seconds) {
    QDateTime moved(m_moment.date, QTime(m_moment.hour, m_moment.minute, m_moment.second));
    moved = moved.addSecs(seconds);
    m_moment.date = moved.date();
    m_moment.hour = moved.time().hour();
    m_moment.minute = moved.time().minute();
    m_moment.second = moved.time().second();
}

}  // namespace test_support
