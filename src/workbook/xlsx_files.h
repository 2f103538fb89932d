// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing XLSX files with libzip, expat and libxlsxwriter: what the workbook module
// holds, and what the workbook's own tests and fuzz target call directly.
#pragma once

#include "workbook/workbook_files.h"

namespace workbook {

// The active sheet of the workbook at `path` (or held in `bytes`), read up to its rows. Throws
// WorkbookError when the file cannot be read or is not an XLSX workbook, std::bad_alloc when
// memory runs out.
std::unique_ptr<SheetSource> open_xlsx_sheet(const QString& path, ReadLimits limits);
std::unique_ptr<SheetSource> open_xlsx_sheet(QByteArray bytes, ReadLimits limits);

// Writes a workbook of one sheet titled `sheet_title` holding `rows` to `path`, through a
// temporary file beside it (see WorkbookWriter::save). Throws WorkbookError.
void save_xlsx(const QString& sheet_title, const QList<QList<QVariant>>& rows, const QString& path);

}  // namespace workbook
