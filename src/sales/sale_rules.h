// SPDX-License-Identifier: GPL-3.0-or-later
// Small rules of the sales screens: the typed quantity, the card name and the card width.
#pragma once

#include <QString>
#include <optional>

namespace sales {

// A quantity typed as a whole decimal number above 0, blanks around it allowed, in any script's
// decimal digits ("3", " ۳ ", "٣"). Nothing for anything else, and for a number too large to
// hold.
std::optional<qint64> parse_quantity(const QString& text);

// The name as a card shows it: whole up to 20 characters, otherwise its first 18 and "...".
QString card_name_text(const QString& name);

// The width of one card for a product area of the given width: three cards and their margins
// share the area less 20 px, never less than 300 px.
int card_width(int area_width);

}  // namespace sales
