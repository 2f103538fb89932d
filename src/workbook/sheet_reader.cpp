// SPDX-License-Identifier: GPL-3.0-or-later
// The active sheet of an XLSX workbook read whole, in one streaming pass, and kept by row.
#include "workbook/sheet_reader.h"

#include "workbook/sheet_stream.h"

#include <QMap>

#include <algorithm>

namespace workbook {

// Drains a SheetStream in the constructor and keeps its rows in a map by index, so rows the sheet
// leaves out take no space. The counts grow with the rows as they arrive, and row() uses them to
// check its index and to give every row the same width.
struct SheetReader::Impl {
    QString title;
    QMap<int, Row> rows;
    int row_count = 0;
    int column_count = 0;
};

SheetReader::SheetReader(const QString& path) : m_impl(std::make_unique<Impl>()) {
    SheetStream stream(path);
    m_impl->title = stream.sheet_title();
    SheetRow row;
    for (;;) {
        const SheetStream::Read read = stream.read(row);
        if (read == SheetStream::Read::End) break;
        // More only says that a chunk was read; `row` holds nothing new then.
        if (read != SheetStream::Read::Row) continue;
        m_impl->row_count = std::max(m_impl->row_count, row.index + 1);
        m_impl->column_count = std::max(m_impl->column_count, int(row.cells.size()));
        m_impl->rows.insert(row.index, row.cells);
    }
}

SheetReader::~SheetReader() = default;
SheetReader::SheetReader(SheetReader&&) noexcept = default;
SheetReader& SheetReader::operator=(SheetReader&&) noexcept = default;

int SheetReader::row_count() const { return m_impl->row_count; }

int SheetReader::column_count() const { return m_impl->column_count; }

QString SheetReader::sheet_title() const { return m_impl->title; }

Row SheetReader::row(int index) const {
    if (index < 0 || index >= m_impl->row_count) {
        throw WorkbookError(QStringLiteral("ردیف %1 بیرون از برگه است، که %2 ردیف دارد")
                                .arg(index + 1)
                                .arg(m_impl->row_count));
    }
    // A row missing from the map comes back empty, and resize then fills it up with Empty cells.
    Row cells = m_impl->rows.value(index);
    cells.resize(m_impl->column_count);
    return cells;
}

}  // namespace workbook
