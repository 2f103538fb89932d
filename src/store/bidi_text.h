// SPDX-License-Identifier: GPL-3.0-or-later
// Left-to-right runs (a path, a signed number, a phone number, a date with its time, an English
// error) inside right-to-left text: the isolates, for the layers below the widgets.
//
// In a right-to-left paragraph the Unicode bidirectional algorithm moves the neutral
// characters at the edges of a left-to-right run: -5000.0 shows as 5000.0-, /home/cafe/x.xlsx
// as home/cafe/x.xlsx/, "+98 21 1234" with its plus at the wrong end, and the full stop of an
// English error lands at its left. Wrapping such a run in a Unicode isolate (U+2066..U+2069)
// lays it out on its own, in its own order, as one block inside the Persian text.
//
// Use these only on a text made to be SHOWN (a widget's text, a message box, the text of a
// refusal or failure): never on what is stored, written to a workbook or printed, and never on a
// text that is read back as a value. The isolate characters are invisible; they do count in
// QString::size().
#pragma once

#include <QString>

namespace store {

inline constexpr QChar kLeftToRightIsolate = QChar(0x2066);
inline constexpr QChar kFirstStrongIsolate = QChar(0x2068);
inline constexpr QChar kPopDirectionalIsolate = QChar(0x2069);

// A run that always reads left to right: a number with a sign or an exponent, a file path, a
// phone number, a date with its time.
inline QString left_to_right(const QString& run) {
    return kLeftToRightIsolate + run + kPopDirectionalIsolate;
}

// A text whose direction is not known beforehand, such as the message of a failure from the
// database, the file system or a library, English or Persian: its own first strong letter
// decides. An empty text stays empty.
inline QString isolate_auto(const QString& text) {
    if (text.isEmpty()) return text;
    return kFirstStrongIsolate + text + kPopDirectionalIsolate;
}

}  // namespace store
