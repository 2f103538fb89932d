// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode isolates around shown runs.
#include "ui/bidi_text.h"

namespace ui {
namespace {

QString wrapped(QChar opening, const QString& text) {
    if (text.isEmpty()) return text;
    return opening + text + kPopDirectionalIsolate;
}

}  // namespace

QString isolate_ltr(const QString& run) { return wrapped(kLeftToRightIsolate, run); }

QString isolate_auto(const QString& text) { return wrapped(kFirstStrongIsolate, text); }

QString without_isolates(const QString& shown) {
    QString text = shown;
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

}  // namespace ui
