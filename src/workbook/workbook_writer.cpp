// SPDX-License-Identifier: GPL-3.0-or-later
// Collecting a one-sheet workbook's rows, saved through the workbook module.
#include "workbook/workbook_writer.h"

#include "workbook/workbook_files.h"

#include <utility>

namespace workbook {

WorkbookWriter::WorkbookWriter(QString sheet_title) : m_sheet_title(std::move(sheet_title)) {}

void WorkbookWriter::append_row(const QList<QVariant>& values) { m_rows.append(values); }

void WorkbookWriter::save(const QString& path) const {
    workbook_files().save(m_sheet_title, m_rows, path);
}

}  // namespace workbook
