// SPDX-License-Identifier: GPL-3.0-or-later
// Every test program runs in the same surroundings however it is started (CTest, an IDE, a
// shell): the fixed zone UTC+3:30 without daylight saving, the offscreen platform, UTF-8, the
// program's modules found in the build, and no settings file of the user's.
#include <QtGlobal>
#include <cstdlib>
#include <ctime>

namespace {

// Runs before main, so before anything reads the zone or picks a platform.
void pin_test_environment() {
    ::setenv("TZ", "<+0330>-3:30", 1);
    ::tzset();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    // The program's modules (printing, charts) are built beside the program, not beside the
    // tests; Qt's library paths are where the program looks after its own folder.
    ::setenv("QT_PLUGIN_PATH", CAFE_MODULE_DIR, 1);
    // A settings file naming a server would send every program the tests start to it; the
    // tests that want one write their own.
    ::setenv("XDG_CONFIG_HOME", CAFE_MODULE_DIR "/no-test-settings", 1);
}

}  // namespace

Q_CONSTRUCTOR_FUNCTION(pin_test_environment)
