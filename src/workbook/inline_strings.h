// SPDX-License-Identifier: GPL-3.0-or-later
// The inline text cells of a sheet, which liborcus 0.17 passes over when it reads a workbook.
#pragma once

#include <QHash>
#include <QString>

namespace workbook {

// Text cells stored in the sheet itself rather than in the shared string table, as written by
// programs that stream their rows (libxlsxwriter's constant-memory mode, many exporters).
struct InlineStrings {
    QHash<quint64, QString> cells;
    // The extent of these cells: one past the last row and column that holds one.
    int rows = 0;
    int columns = 0;

    const QString* find(int row, int column) const;
};

// Reads the inline text cells of the sheet at `sheet_index` (in workbook order) of the XLSX file
// at `path`. A part that cannot be found or read gives no cells: liborcus has already read
// the rest of the file, and this only adds what it leaves out.
InlineStrings read_inline_strings(const QString& path, int sheet_index);

}  // namespace workbook
