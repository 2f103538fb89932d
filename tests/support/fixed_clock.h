// SPDX-License-Identifier: GPL-3.0-or-later
// A clock for tests that stands still until the test moves it.
#pragma once

#include "store/clock.h"

namespace test_support {

class FixedClock final : public store::Clock {
  public:
    explicit FixedClock(store::LocalDateTime moment) : m_moment(moment) {}
    store::LocalDateTime now() const override { return m_moment; }
    void set(store::LocalDateTime moment) { m_moment = moment; }
    void advance_seconds(int seconds);

  private:
    store::LocalDateTime m_moment;
};

}  // namespace test_support
