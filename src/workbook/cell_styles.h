// SPDX-License-Identifier: GPL-3.0-or-later
// Which cell formats of a workbook show numbers as dates or times.
#pragma once

#include "workbook/zip_archive.h"

#include <vector>

namespace workbook {

// For each cell format (the `s` attribute of a cell), whether its number format is a date or
// time format. Empty when the workbook has no styles part.
std::vector<bool> read_date_styles(ZipArchive& archive, const QString& styles_part);

}  // namespace workbook
