// SPDX-License-Identifier: GPL-3.0-or-later
// The program run through QProcess with the display taken away.
#include "support/console_run.h"

#include <QProcess>

namespace test_support {

// Copies the test's own environment without its two display variables, and runs a program under a
// time bound, in that environment unless the caller gives another.
QProcessEnvironment console_environment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces an inherited value, such as the offscreen platform the tests set for themselves,
    // under which a program would start with no display at all.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

ConsoleRun run_console(const QString& program, const QStringList& arguments, int bound_ms,
                       const std::function<void()>& in_child,
                       const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (in_child) process.setChildProcessModifier(in_child);
    process.start(program, arguments);
    ConsoleRun run;
    if (!process.waitForFinished(bound_ms)) {
        process.kill();
        process.waitForFinished();
        // The defaults go back, -1 and two empty texts, whatever was printed before the bound. A
        // program that could not be started ends here too.
        return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace test_support
