// SPDX-License-Identifier: GPL-3.0-or-later
// Sizing and centring windows on the screen; dialogs become modal over the main window.
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace ui {

// The top-left corner that centres a W by H window on a screen of the given size:
// (screen width div 2 - W div 2, screen height div 2 - H div 2), without clamping.
QPoint centred_position(const QSize& screen, int width, int height);

// Gives the window the size W by H at the centred position of its screen. A dialog is also
// made window-modal over its parent (the main window).
void center_on_screen(QWidget* window, int width, int height);

// Whether a W by H window, with the title bar and borders a window manager adds, would run past
// the screen's free area; such a window is shown maximised instead, so no screen loses its
// bottom row of buttons on a screen of exactly its size.
bool overhangs_screen(const QSize& available, int width, int height);

// Shows the main window: at its own size when it fits the free area of its screen, maximised
// when it does not.
void show_main_window(QWidget* window);

}  // namespace ui
