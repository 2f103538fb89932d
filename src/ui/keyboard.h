// SPDX-License-Identifier: GPL-3.0-or-later
// How the keyboard meets a screen: where the focus starts, and Return on a focused button.
#pragma once

class QWidget;

namespace ui {

// Makes Return (and the keypad's Enter) press the push or tool button that has the keyboard
// focus, as Space does, anywhere in the application; once per run. Outside dialogs Qt's buttons
// ignore Return, so a cashier moving with Tab could reach "ثبت فاکتور" and not press it.
void install_return_presses_focused_button();

// Gives `entry` the keyboard focus when its screen is first shown, so what the user types first
// goes into it rather than being lost. Later shows (the window restored) leave the focus where
// the user put it.
void focus_when_first_shown(QWidget* entry);

}  // namespace ui
