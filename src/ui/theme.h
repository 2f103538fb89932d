// SPDX-License-Identifier: GPL-3.0-or-later
// The flat light-grey widget theme and the program's palette colours.
#pragma once

#include <QString>

class QWidget;

namespace ui {

namespace colors {
inline const QString kDarkSlate = QStringLiteral("#2c3e50");
inline const QString kHeaderBox = QStringLiteral("#34495e");
inline const QString kMainBackground = QStringLiteral("#ecf0f1");
inline const QString kStartBackground = QStringLiteral("#f5f5f5");
inline const QString kBlue = QStringLiteral("#3498db");
inline const QString kDarkBlue = QStringLiteral("#2980b9");
inline const QString kGreen = QStringLiteral("#2ecc71");
inline const QString kDarkGreen = QStringLiteral("#27ae60");
inline const QString kRed = QStringLiteral("#e74c3c");
inline const QString kDarkRed = QStringLiteral("#c0392b");
inline const QString kPurple = QStringLiteral("#9b59b6");
inline const QString kOrange = QStringLiteral("#e67e22");
inline const QString kPanel = QStringLiteral("#f8f9fa");
inline const QString kGrey = QStringLiteral("#7f8c8d");
inline const QString kLightGrey = QStringLiteral("#95a5a6");
inline const QString kWhite = QStringLiteral("#ffffff");
// The theme's own background, which frames and boxes without a colour of their own show.
inline const QString kThemeBackground = QStringLiteral("#dcdcdc");
// The outer ring of a focused button's frame (its inner ring is white).
inline const QString kFocusFrame = kDarkSlate;
}  // namespace colors

// The width in pixels of the frame a focused button shows along its edge.
constexpr int kFocusFrameWidth = 3;

// Selects the Fusion style (masked entries showing "*", a focused button framed plainly) with a
// light-grey palette and right-to-left layout for the whole application, and makes Return press
// the focused button, once per run: later calls change nothing. Start-up calls it before the
// first window or dialog is built, so every screen, the first included, looks and answers the
// keys the same way.
void setup_styles();

// Sets a widget's background colour (its own area, not its children's) through a style sheet.
void set_background(QWidget* widget, const QString& color);

}  // namespace ui
