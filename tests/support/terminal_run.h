// SPDX-License-Identifier: GPL-3.0-or-later
// Running a program on a terminal of its own (a pseudo-terminal), answering what it asks there,
// as a user at the console would.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace test_support {

struct TerminalRun {
    bool finished = false;  // false: still running at the bound, and killed
    int exit_code = -1;
    QByteArray shown;  // everything the terminal showed
};

// Starts `program` with `arguments` on a new terminal, without a display, with `environment`
// ("NAME=value") added; types `answer` and a newline once the terminal shows `prompt`, then
// waits for the program to end, at most `bound_ms` in all.
TerminalRun run_on_terminal(const QString& program, const QStringList& arguments,
                            const QStringList& environment, const QByteArray& prompt,
                            const QByteArray& answer, int bound_ms);

}  // namespace test_support
