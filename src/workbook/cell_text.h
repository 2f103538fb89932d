// SPDX-License-Identifier: GPL-3.0-or-later
// Collecting the text of a cell from the XML as it comes, within Excel's length of a cell.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace workbook {

class CellText {
  public:
    void clear() { m_bytes.clear(); }
    // Adds text; false (and nothing added) once it is plainly longer than a cell may hold.
    bool append(std::string_view text);
    const std::string& bytes() const { return m_bytes; }
    // The text, with the "_xHHHH_" escapes of workbook strings decoded; false when it is longer
    // than a cell may hold.
    bool take(QString& text) const;

  private:
    std::string m_bytes;
};

// Decodes the "_xHHHH_" escapes by which workbooks store control characters ("_x000D_").
QString decode_escapes(const QString& text);

// The reason given when a cell's text is too long, after `where` (cell_name()).
QString too_long_text(const QString& where);

}  // namespace workbook
