// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a workbook of one titled sheet: rows of text and number cells, saved once.
#pragma once

#include "workbook/workbook_error.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace workbook {

class WorkbookWriter {
  public:
    explicit WorkbookWriter(QString sheet_title);

    // Appends a row. A QString value becomes a text cell, a number (double or integer) a number
    // cell, a null value an empty cell.
    void append_row(const QList<QVariant>& values);

    // Writes the workbook to `path`. Throws WorkbookError when it cannot; nothing is left at
    // the path then (the file is written beside it and renamed into place).
    void save(const QString& path) const;

  private:
    QString m_sheet_title;
    QList<QList<QVariant>> m_rows;
};

}  // namespace workbook
