// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook's shared string table, read as its XML comes.
#include "workbook/shared_strings.h"

#include "workbook/cell_values.h"

namespace workbook {
namespace {

// Turns XML events into the shared string list: an si clears the buffer, characters of a t outside
// rPh fill it, and the end of si appends the text to the caller's list. Document order is kept,
// because cells refer to these strings by position. Text the buffer refuses throws, numbered by
// the list's size, the index of the unfinished item.
WorkbookError too_long(qsizetype index) {
    return sheet_error(too_long_text(QStringLiteral("رشته مشترک شماره %1").arg(index)));
}

}  // namespace

void SharedStringsHandler::start_element(std::string_view name, const XmlAttributes&) {
    if (name == "si") {
        m_text.clear();
        m_phonetic = 0;
    } else if (name == "rPh") {
        ++m_phonetic;
    } else if (name == "t" && m_phonetic == 0) {
        m_collecting = true;
    }
}

void SharedStringsHandler::end_element(std::string_view name) {
    if (name == "t") {
        m_collecting = false;
    } else if (name == "rPh") {
        --m_phonetic;
    } else if (name == "si") {
        QString text;
        if (!m_text.take(text)) throw too_long(m_strings.size());
        m_strings.append(std::move(text));
    }
}

void SharedStringsHandler::characters(std::string_view text) {
    if (m_collecting && !m_text.append(text)) throw too_long(m_strings.size());
}

}  // namespace workbook
