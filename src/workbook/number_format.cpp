// SPDX-License-Identifier: GPL-3.0-or-later
// Telling date and time number formats from plain number formats.
#include "workbook/number_format.h"

namespace workbook {

namespace {

bool is_date_letter(char c) {
    switch (c) {
        case 'd':
        case 'D':
        case 'm':
        case 'M':
        case 'y':
        case 'Y':
        case 'h':
        case 'H':
        case 's':
        case 'S':
            return true;
        default:
            return false;
    }
}

// "[h]", "[mm]", "[ss]": elapsed time, shown by durations and by times past 24 hours.
bool is_elapsed_time(std::string_view inside) {
    if (inside.empty()) return false;
    const char first = inside.front();
    if (first != 'h' && first != 'H' && first != 'm' && first != 'M' && first != 's' &&
        first != 'S') {
        return false;
    }
    for (char c : inside) {
        if (c != first) return false;
    }
    return true;
}

}  // namespace

bool is_builtin_date_format(std::size_t id) {
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

bool is_date_format_code(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (c == '[') {
            const std::size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) return false;
            if (is_elapsed_time(code.substr(i + 1, end - i - 1))) return true;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            // The next character is shown literally (or only sets a width or a fill).
            ++i;
        } else if (is_date_letter(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace workbook
