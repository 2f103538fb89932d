// SPDX-License-Identifier: GPL-3.0-or-later
// Running the real program as the console runs it: no display to open, its output kept.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace test_support {

struct ConsoleRun {
    int exit_code = -1;  // -1: it crashed, or was still running at the bound and was killed
    QString out;
    QString err;
};

// An environment in which a program that needs a display fails: the platform is the X server's,
// and there is none.
QProcessEnvironment console_environment();

// Runs `program` with `arguments` in `environment` and waits for it at most `bound_ms`;
// `in_child` runs in the child before the program starts (for limits or another user).
ConsoleRun run_console(const QString& program, const QStringList& arguments, int bound_ms,
                       const std::function<void()>& in_child = {},
                       const QProcessEnvironment& environment = console_environment());

}  // namespace test_support
