// SPDX-License-Identifier: GPL-3.0-or-later
// Whole numbers as users type them: blanks around, digits of any script.
#pragma once

#include <QString>
#include <optional>

namespace store {

enum class Sign { Refused, Allowed };

// The value of a whole decimal number typed with white space around it allowed and any
// Unicode decimal digits ("3", " ۳ ", "٣", mixed); with Sign::Allowed, one "+" or "-" may stand
// before the digits. Nothing for anything else and for a value too large for 64 bits.
std::optional<qint64> parse_typed_whole(const QString& text, Sign sign);

// Whether the text has the form parse_typed_whole reads, whatever the size of the number.
bool is_typed_whole(const QString& text, Sign sign);

}  // namespace store
