// SPDX-License-Identifier: GPL-3.0-or-later
// Left-to-right runs (a path, a signed number, a phone number, a date with its time, an English
// error) shown inside right-to-left text.
//
// In a right-to-left paragraph the Unicode bidirectional algorithm moves the neutral
// characters at the edges of a left-to-right run: -5000.0 shows as 5000.0-, /home/cafe/x.xlsx
// as home/cafe/x.xlsx/, "+98 21 1234" with its plus at the wrong end, and the full stop of an
// English error lands at its left. Wrapping such a run in a Unicode isolate (U+2066..U+2069)
// lays it out on its own, in its own order, as one block inside the Persian text.
//
// Use these only on the text a widget or a message box SHOWS: never on what is stored, written to
// a workbook or printed, and never on a text that is read back as a value (keep that value
// beside the shown text, for example in an item's Qt::UserRole). The isolate characters are
// invisible; they do count in QString::size().
#pragma once

#include "store/bidi_text.h"

#include <QString>

namespace ui {

// The isolates themselves live in store, so that the rules' texts can use them too.
using store::isolate_auto;
using store::kFirstStrongIsolate;
using store::kLeftToRightIsolate;
using store::kPopDirectionalIsolate;
using store::left_to_right;

// A number text shown inside right-to-left text ("-5,000 تومان"): isolated when it carries a
// sign or an exponent, the only characters of a number that the layout can move; digits with
// group separators and a decimal point already keep their order and are returned unchanged.
inline QString isolate_number(const QString& number) {
    for (const QChar c : number) {
        if (c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('e') ||
            c == QLatin1Char('E')) {
            return left_to_right(number);
        }
    }
    return number;
}

}  // namespace ui
