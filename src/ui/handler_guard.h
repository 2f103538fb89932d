// SPDX-License-Identifier: GPL-3.0-or-later
// Handlers that report only the refusals they expect let any other failure end the handler;
// the failure is written to standard error and the screen keeps what it had.
#pragma once

#include <QString>
#include <functional>

namespace ui {

// Runs `body`; an exception that escapes it is written to standard error as
// "Exception in {operation}: {what}" and goes no further.
void run_unguarded(const char* operation, const std::function<void()>& body);

// Writes a failure that came back from elsewhere (a worker's read) as run_unguarded does.
void report_unguarded(const char* operation, const QString& failure);

}  // namespace ui
