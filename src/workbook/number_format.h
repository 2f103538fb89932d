// SPDX-License-Identifier: GPL-3.0-or-later
// Telling date and time number formats from plain number formats.
#pragma once

#include <cstddef>
#include <string_view>

namespace workbook {

// Whether one of Excel's built-in number formats (ids below 164) shows a date or a time.
bool is_builtin_date_format(std::size_t id);

// Whether a number format code shows a date or a time: it uses a day, month, year, hour or
// second letter outside quoted text, escapes and bracketed parts ("[Red]", "[$-409]"), or an
// elapsed-time part such as "[h]".
bool is_date_format_code(std::string_view code);

}  // namespace workbook
