// SPDX-License-Identifier: GPL-3.0-or-later
// The unguarded-handler wrapper.
#include "ui/handler_guard.h"

#include <exception>
#include <iostream>

namespace ui {

void run_unguarded(const char* operation, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& failure) {
        std::cerr << "Exception in " << operation << ": " << failure.what() << std::endl;
    }
}

}  // namespace ui
