// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the values and references a sheet's XML writes as text.
#pragma once

#include "workbook/workbook_error.h"

#include <QString>
#include <optional>
#include <string_view>

namespace workbook {

// The largest sheet Excel can hold.
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// "سلول B12" for row 11, column 1 (both counted from 0), the reference isolated.
QString cell_name(int row, int column);
// A failure of the sheet's contents, with its reason.
WorkbookError sheet_error(const QString& text);

// "B12" to its column and row, counted from 0 (row -1 when the reference has no digits);
// false when it is no reference inside Excel's largest sheet.
bool parse_reference(const char* reference, int& column, int& row);
// A whole number or a finite number as the XML writes it, blanks around allowed.
std::optional<int> parse_int(std::string_view text);
std::optional<double> parse_number(std::string_view text);
// An ISO 8601 date and time (cells of type "d") as Excel's serial day number.
std::optional<double> parse_iso_date(const QString& text);

}  // namespace workbook
