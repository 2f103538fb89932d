// SPDX-License-Identifier: GPL-3.0-or-later
// Input workbooks for the reader tests, written directly with libxlsxwriter.
#pragma once

#include <QDate>
#include <QString>

namespace fixtures {

// The date, time and texts that the mixed workbook holds, so the tests can compare.
inline const QDate kDate{2024, 3, 20};
inline const QString kPersian = QStringLiteral("قهوه ترک");
inline const QString kBlanks = QStringLiteral("  چای سبز ");

// Three sheets, the second one ("دوم") active, with every kind of cell:
//   row 1: "نام" | "قیمت" | "تاریخ" | "ساعت" | "جمع" | "موجود"
//   row 2: kPersian | 25000 as "#,##0" | kDate as "yyyy-mm-dd" | 0.75 as "[$-409]h:mm AM/PM" |
//          =B2*2 with the result 50000 | TRUE
//   row 3: kBlanks | (empty) | (empty) | 3.5 as "0.00" | ="x"&"y" with the result "xy" |
//          kDate as built-in format 14
//   row 4: only column A, the number 7
// The first and third sheets hold other texts.
void write_mixed(const QString& path);

// One sheet whose only cell holds `value` with the number format `code` (or, when `code` is
// empty, the built-in format `builtin_id`).
void write_formatted_number(const QString& path, double value, const QString& code, int builtin_id);

// One sheet using column A only, `rows` rows of text, written in constant-memory mode, which
// stores its texts inline instead of in the shared string table.
void write_single_column_inline(const QString& path, int rows);

// Constant-memory mode again, two sheets with the second ("فروش") active:
//   row 1: "نام" | 5 | " x "
//   row 2: (nothing)
//   row 3: "  " | (empty) | "آخر"
void write_streamed_second_sheet(const QString& path);

}  // namespace fixtures
