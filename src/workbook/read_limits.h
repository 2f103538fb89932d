// SPDX-License-Identifier: GPL-3.0-or-later
// How much a workbook may inflate to before the reader stops, so a zip bomb ends quickly.
#pragma once

#include <QtGlobal>

namespace workbook {

struct ReadLimits {
    // The most any one part may inflate to; a part that states more is refused before it is
    // read. A sheet of a million rows of several columns stays well below.
    qint64 max_part_bytes = qint64(2) << 30;
    // The most all parts read from one workbook may inflate to together.
    qint64 max_total_bytes = qint64(3) << 30;
    // XML packs about 5 to 50 times; a part that inflates past this many times its packed size
    // is a zip bomb. Checked only once a part has given `ratio_after_bytes`, so a small part of
    // repeated text is never refused.
    qint64 max_ratio = 500;
    qint64 ratio_after_bytes = qint64(32) << 20;
};

// The longest text one cell holds in Excel (UTF-16 units).
inline constexpr qsizetype kMaxCellText = 32767;

}  // namespace workbook
