// SPDX-License-Identifier: GPL-3.0-or-later
// The active sheet of an XLSX workbook read row by row, through the workbook module.
#include "workbook/sheet_stream.h"

#include "workbook/workbook_files.h"

namespace workbook {

// Passes each call on to a SheetSource, which workbook_files() opens from a path or from bytes and
// which does the actual reading. Position and progress live in that source, so a stream can be
// moved but not copied.
struct SheetStream::Impl {
    std::unique_ptr<SheetSource> source;
};

SheetStream::SheetStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SheetStream::SheetStream(const QString& path, ReadLimits limits)
    : m_impl(std::make_unique<Impl>(Impl{workbook_files().open_sheet(path, limits)})) {}

SheetStream SheetStream::from_bytes(QByteArray bytes, ReadLimits limits) {
    return SheetStream(
        std::make_unique<Impl>(Impl{workbook_files().open_sheet(std::move(bytes), limits)}));
}

// Defined here, where Impl is complete, because unique_ptr needs that to delete it.
SheetStream::~SheetStream() = default;
// The moved-from stream has a null m_impl; it may only be destroyed or assigned to.
SheetStream::SheetStream(SheetStream&&) noexcept = default;
SheetStream& SheetStream::operator=(SheetStream&&) noexcept = default;

QString SheetStream::sheet_title() const { return m_impl->source->sheet_title(); }

int SheetStream::stated_row_count() const { return m_impl->source->stated_row_count(); }

SheetStream::Read SheetStream::read(SheetRow& row) { return m_impl->source->read(row); }

qint64 SheetStream::bytes_read() const { return m_impl->source->bytes_read(); }

qint64 SheetStream::bytes_total() const { return m_impl->source->bytes_total(); }

}  // namespace workbook
