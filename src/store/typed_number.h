// SPDX-License-Identifier: GPL-3.0-or-later
// Whole numbers as users type them: blanks around, digits of any script.
#pragma once

#include <QString>
#include <optional>

namespace store {

enum class Sign { Refused, Allowed };

// What may stand around the number: any white space (what a user types), or only blanks
// (U+0020), so a tab or a no-break space beside the digits makes the text no number.
enum class Padding { WhiteSpace, Blanks };

// The value of a whole decimal number typed with padding around it and any Unicode decimal
// digits ("3", " ۳ ", "٣", mixed); with Sign::Allowed, one "+" or "-" may stand before the
// digits. Nothing for anything else and for a value outside 64 bits (-9223372036854775808 fits).
std::optional<qint64> parse_typed_whole(const QString& text, Sign sign,
                                        Padding padding = Padding::WhiteSpace);

// Whether the text has the form parse_typed_whole reads, whatever the size of the number.
bool is_typed_whole(const QString& text, Sign sign, Padding padding = Padding::WhiteSpace);

}  // namespace store
