// SPDX-License-Identifier: GPL-3.0-or-later
// Running the test program itself again as a child, for steps that may hang: the child is
// killed after a bound, so the test ends within its own time whatever the step does.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <optional>

namespace test_support {

struct ChildRun {
    bool finished = false;  // false: the child was still running at the bound and was killed
    int exit_code = -1;
    QString output;  // standard output
    QString errors;  // standard error
};

// Starts this test program with `mode` and `arguments` in `working_folder` (the current folder
// when empty) and waits for it at most `bound_ms`.
ChildRun run_this_program(const QString& mode, const QStringList& arguments, int bound_ms,
                          const QString& working_folder = QString());

// The arguments after `mode` when this program was started by run_this_program with it,
// otherwise nothing; call it from main, after the application object exists.
std::optional<QStringList> child_arguments(const QString& mode);

// The main of a test program that is also its own child: runs `child` with the arguments after
// `mode` when started with it, the test cases of `Test` otherwise.
template <typename Test, typename Application = QApplication>
int run_tests_or_child(int argc, char** argv, const QString& mode,
                       int (*child)(const QStringList&)) {
    Application application(argc, argv);
    if (const auto arguments = child_arguments(mode)) return child(*arguments);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_support
