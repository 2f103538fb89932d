// SPDX-License-Identifier: GPL-3.0-or-later
// The failure of reading or writing a workbook, with a text the user can read.
#pragma once

#include <QString>
#include <stdexcept>

namespace workbook {

class WorkbookError : public std::runtime_error {
  public:
    explicit WorkbookError(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

  private:
    QString m_text;
};

}  // namespace workbook
