// SPDX-License-Identifier: GPL-3.0-or-later
// Telling files that are plainly no XLSX workbook (an old .xls, a password-protected workbook,
// a text file) by their first bytes.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace workbook {

// The head of what `device` holds (for a compound file, with its first directory sectors).
QByteArray read_head(QIODevice& device);

// The head of the file at `path` (for a compound file, with its first directory sectors).
// Throws WorkbookError when the file is missing, a folder or cannot be opened.
QByteArray file_head(const QString& path);

// Refuses, with a text that says what the file is, anything that is plainly not an XLSX
// workbook; libzip's own messages for these say little to a user. `what` names the file as it
// is shown (a path isolated left to right).
void check_signature(const QByteArray& head, const QString& what);

}  // namespace workbook
