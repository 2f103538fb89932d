// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces the refusals of the reader and the writer share, in Persian, with what comes from
// the file isolated.
#pragma once

#include <QString>

namespace workbook {

// "فایل اکسل خوانا نیست: {detail}": the file is damaged or no workbook at all.
QString unreadable(const QString& detail);
// The refusal of a workbook locked with a password.
QString encrypted_text();
// "بخش xl/worksheets/sheet1.xml", the part's name isolated left to right.
QString part_text(const QString& part);
// A text taken from the file (a sheet title, a cell's value, a reference), between guillemets;
// isolated, so its own letters decide its direction.
QString quoted(const QString& text);
// A library's or the system's own message (libzip, expat, the file system), as it comes,
// isolated.
QString isolated_message(const QString& text);

}  // namespace workbook
