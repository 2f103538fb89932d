// SPDX-License-Identifier: GPL-3.0-or-later
// The unguarded-handler wrapper.
#include "ui/handler_guard.h"

#include <exception>
#include <iostream>

namespace ui {

// Runs a handler's body and turns a std::exception escaping it into one line on standard error; a
// thrown value of any other type still reaches the caller.
void run_unguarded(const char* operation, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& failure) {
        report_unguarded(operation, QString::fromUtf8(failure.what()));
    }
}

void report_unguarded(const char* operation, const QString& failure) {
    std::cerr << "Exception in " << operation << ": " << failure.toStdString() << std::endl;
}

}  // namespace ui
