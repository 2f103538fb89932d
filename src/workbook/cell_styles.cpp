// SPDX-License-Identifier: GPL-3.0-or-later
// Which cell formats of a workbook show numbers as dates or times.
#include "workbook/cell_styles.h"

#include "workbook/number_format.h"
#include "workbook/xml_reader.h"

#include <charconv>
#include <cstring>
#include <string>
#include <unordered_map>

namespace workbook {
namespace {

long to_id(const char* value) {
    if (!value) return 0;
    long number = 0;
    const auto [at, error] = std::from_chars(value, value + std::strlen(value), number);
    return error == std::errc() ? number : -1;
}

class StylesHandler final : public XmlHandler {
  public:
    std::unordered_map<long, bool> custom_formats;  // numFmtId -> shows a date
    std::vector<long> cell_format_ids;              // numFmtId of each cellXfs entry

    void start_element(std::string_view name, const XmlAttributes& a) override {
        if (name == "numFmt") {
            const char* code = a.value("formatCode");
            custom_formats[to_id(a.value("numFmtId"))] = code && is_date_format_code(code);
        } else if (name == "cellXfs") {
            m_in_cell_formats = true;
        } else if (name == "xf" && m_in_cell_formats) {
            cell_format_ids.push_back(to_id(a.value("numFmtId")));
        }
    }
    void end_element(std::string_view name) override {
        if (name == "cellXfs") m_in_cell_formats = false;
    }

  private:
    bool m_in_cell_formats = false;
};

}  // namespace

std::vector<bool> read_date_styles(ZipArchive& archive, const QString& styles_part) {
    if (styles_part.isEmpty() || !archive.contains(styles_part)) return {};
    StylesHandler handler;
    XmlReader reader(archive.open(styles_part), handler);
    reader.read_to_end();
    std::vector<bool> dates;
    dates.reserve(handler.cell_format_ids.size());
    for (const long id : handler.cell_format_ids) {
        // A workbook may give its own code even for a built-in id; the code then decides.
        const auto custom = handler.custom_formats.find(id);
        dates.push_back(custom != handler.custom_formats.end()
                            ? custom->second
                            : id >= 0 && is_builtin_date_format(std::size_t(id)));
    }
    return dates;
}

}  // namespace workbook
