// SPDX-License-Identifier: GPL-3.0-or-later
// The test program run again as a child with a bound.
#include "support/child_run.h"

#include <QCoreApplication>
#include <QProcess>

namespace test_support {

// Starts the running executable again with the mode as its first argument, the place where
// child_arguments looks for it in the child, then gathers how it ended. A child that does not
// start leaves the ChildRun defaults: not finished, exit code -1, no texts.
ChildRun run_this_program(const QString& mode, const QStringList& arguments, int bound_ms,
                          const QString& working_folder) {
    QProcess child;
    if (!working_folder.isEmpty()) child.setWorkingDirectory(working_folder);
    child.start(QCoreApplication::applicationFilePath(), QStringList{mode} + arguments);
    ChildRun run;
    if (!child.waitForStarted(bound_ms)) return run;
    run.finished = child.waitForFinished(bound_ms);
    if (!run.finished) {
        child.kill();
        // Waits for the killed process to be gone, so that its exit status and what it wrote until
        // then can be read below.
        child.waitForFinished(bound_ms);
    }
    run.exit_code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    run.errors = QString::fromUtf8(child.readAllStandardError());
    return run;
}

std::optional<QStringList> child_arguments(const QString& mode) {
    const QStringList all = QCoreApplication::arguments();
    if (all.size() < 2 || all[1] != mode) return std::nullopt;
    // A mode with nothing after it gives an empty list, which differs from nullopt.
    return all.mid(2);
}

}  // namespace test_support
