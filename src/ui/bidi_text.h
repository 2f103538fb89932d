// SPDX-License-Identifier: GPL-3.0-or-later
// Left-to-right runs (a date with its time, a path, an English error) inside Persian text.
#pragma once

#include <QString>

namespace ui {

// `text` between a left-to-right isolate and its closing mark (U+2066 ... U+2069), so it keeps
// its own order inside a right-to-left line and does not reorder the words around it. Only for
// text that is shown, never for text that is stored.
inline QString left_to_right(const QString& text) { return QChar(0x2066) + text + QChar(0x2069); }

}  // namespace ui
