// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the active sheet of an XLSX workbook, cell by cell.
#pragma once

#include "workbook/workbook_error.h"

#include <QList>
#include <QString>
#include <memory>

namespace workbook {

struct Cell {
    enum class Kind { Empty, Text, Number, DateTime, Other };
    Kind kind = Kind::Empty;
    // For Text, exactly as stored (not trimmed); for Other, how Excel shows the value
    // ("TRUE", "FALSE", "#DIV/0!"...).
    QString text;
    // For Number and DateTime, the stored number (a date's serial day number); for a boolean,
    // 1 or 0.
    double number = 0;
};

// The cells of one row, from column A to the sheet's last used column.
using Row = QList<Cell>;

// The whole active sheet, read at once (in one streaming pass, see SheetStream) and kept by
// row. Large sheets are better read row by row with SheetStream, which keeps nothing.
class SheetReader {
  public:
    // Opens the workbook and reads its active sheet. Throws WorkbookError when the file cannot
    // be read or is not an XLSX workbook (an old .xls file, a renamed text file, a broken zip),
    // and std::bad_alloc when memory runs out.
    explicit SheetReader(const QString& path);
    ~SheetReader();
    SheetReader(SheetReader&&) noexcept;
    SheetReader& operator=(SheetReader&&) noexcept;

    // Rows up to the sheet's last used row, and columns up to its last used column.
    int row_count() const;
    int column_count() const;
    // The active sheet's title.
    QString sheet_title() const;
    // Row `index`, counted from 0 (the sheet's first row). A formula cell gives its last
    // computed value; a number whose format is a date or time format is a DateTime. Throws
    // WorkbookError for an index outside 0..row_count()-1.
    Row row(int index) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace workbook
