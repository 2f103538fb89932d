// SPDX-License-Identifier: GPL-3.0-or-later
// Work started once a window is on screen, so that it does not delay the window's first paint.
#pragma once

#include <functional>

class QWidget;

namespace ui {

// Runs `then` once, from the event loop, right after `widget` is first painted (its paint
// event has been handled and the frame handed to the screen).
void after_first_paint(QWidget* widget, std::function<void()> then);

}  // namespace ui
