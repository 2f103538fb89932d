// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode isolates around shown runs.
#include "ui/bidi_text.h"

namespace ui {
namespace {

// Puts the given opening isolate before a text and the closing one after it; empty text stays
// empty, so an isEmpty() test on the result still holds.
QString wrapped(QChar opening, const QString& text) {
    if (text.isEmpty()) return text;
    return opening + text + kPopDirectionalIsolate;
}

}  // namespace

QString isolate_ltr(const QString& run) { return wrapped(kLeftToRightIsolate, run); }

QString isolate_number(const QString& number) {
    // The sign may stand anywhere: 1e-5 is wrapped, 5,000.5 comes back unchanged.
    const bool can_move = number.contains(QLatin1Char('-')) || number.contains(QLatin1Char('+')) ||
                          number.contains(QLatin1Char('e')) || number.contains(QLatin1Char('E'));
    return can_move ? isolate_ltr(number) : number;
}

QString isolate_auto(const QString& text) { return wrapped(kFirstStrongIsolate, text); }

}  // namespace ui
