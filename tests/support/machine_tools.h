// SPDX-License-Identifier: GPL-3.0-or-later
// Tests that need a tool of the machine (an X server, a driver for it): skipped on a developer's
// machine without it, failed under CI (CI=true), where scripts/install-deps --tests installs it.
#pragma once

#include <QTest>

namespace test_support {

inline bool running_under_ci() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

}  // namespace test_support

#define CAFE_SKIP_OR_FAIL_UNDER_CI(reason)                   \
    do {                                                     \
        if (test_support::running_under_ci()) QFAIL(reason); \
        QSKIP(reason);                                       \
    } while (false)
