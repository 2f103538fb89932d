// SPDX-License-Identifier: GPL-3.0-or-later
// The active sheet of an XLSX workbook read row by row in one pass: the archive through libzip
// and the XML through expat, chunk by chunk, so neither is ever held whole in memory.
#pragma once

#include "workbook/read_limits.h"
#include "workbook/sheet_reader.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace workbook {

struct SheetRow {
    int index = 0;  // counted from 0 (the sheet's first row)
    // From column A to the row's last cell that holds a value.
    Row cells;
};

class SheetStream {
  public:
    // Opens the workbook at `path` (or held in `bytes`), finds its active sheet and reads the
    // sheet up to its rows. Throws WorkbookError when the file cannot be read or is not an XLSX
    // workbook, std::bad_alloc when memory runs out.
    explicit SheetStream(const QString& path, ReadLimits limits = {});
    static SheetStream from_bytes(QByteArray bytes, ReadLimits limits = {});
    ~SheetStream();
    SheetStream(SheetStream&&) noexcept;
    SheetStream& operator=(SheetStream&&) noexcept;

    QString sheet_title() const;
    // The number of rows the sheet states for itself (its dimension), 0 when it states none.
    // A hint for progress only: writers may leave it out or get it wrong.
    int stated_row_count() const;

    enum class Read { Row, More, End };
    // Reads on. Row: `row` holds the next row that has a value, in sheet order. More: a chunk
    // was read without finishing a row (the shared strings come first); call again. End: the
    // sheet is done. Returns often, so the caller can tell its progress and stop between calls.
    // Throws as the constructor does.
    Read read(SheetRow& row);

    // Bytes of XML inflated so far and the size the archive states for all that is read
    // (the shared strings and the sheet), for progress.
    qint64 bytes_read() const;
    qint64 bytes_total() const;

  private:
    struct Impl;
    explicit SheetStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace workbook
