// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook's shared string table, read as its XML comes: the text of each item, rich text
// runs joined, phonetic guides left out.
#pragma once

#include "workbook/cell_text.h"
#include "workbook/xml_reader.h"

#include <QList>
#include <QString>

namespace workbook {

class SharedStringsHandler final : public XmlHandler {
  public:
    explicit SharedStringsHandler(QList<QString>& strings) : m_strings(strings) {}

    void start_element(std::string_view name, const XmlAttributes&) override;
    void end_element(std::string_view name) override;
    void characters(std::string_view text) override;

  private:
    QList<QString>& m_strings;
    CellText m_text;
    int m_phonetic = 0;
    bool m_collecting = false;
};

}  // namespace workbook
