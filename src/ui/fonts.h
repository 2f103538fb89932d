// SPDX-License-Identifier: GPL-3.0-or-later
// The program's three shared fonts.
#pragma once

#include <QFont>

namespace ui {

struct Fonts {
    QFont farsi_font;        // Tahoma 10
    QFont farsi_font_bold;   // Tahoma 10 bold
    QFont farsi_font_large;  // Tahoma 12 bold
};

// A Tahoma font of the given point size; where Tahoma is not installed the font system
// substitutes Noto Sans Arabic, which carries the Persian glyphs.
QFont tahoma(int point_size, bool bold = false);

// Registers the substitute and returns the three shared fonts.
Fonts setup_fonts();

}  // namespace ui
