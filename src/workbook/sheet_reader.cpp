// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the active sheet of an XLSX workbook through liborcus's spreadsheet model.
#include "workbook/sheet_reader.h"

#include "workbook/inline_strings.h"
#include "workbook/number_format.h"

#include <QFile>
#include <QFileInfo>
#include <ixion/address.hpp>
#include <ixion/cell_access.hpp>
#include <ixion/model_context.hpp>
#include <ixion/types.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/sheet.hpp>
#include <orcus/spreadsheet/styles.hpp>
#include <orcus/spreadsheet/view.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace workbook {

namespace ss = orcus::spreadsheet;

namespace {

// The largest sheet Excel can hold; the model needs its size before reading.
constexpr ss::row_t kMaxRows = 1048576;
constexpr ss::col_t kMaxColumns = 16384;

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Refuses, with a text that says what the file is, anything that is plainly not an XLSX
// workbook; liborcus's own messages for these say little to a user.
void check_looks_like_xlsx(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw WorkbookError(QStringLiteral("File not found: %1").arg(path));
    if (info.isDir()) throw WorkbookError(QStringLiteral("Is a folder, not a file: %1").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw WorkbookError(
            QStringLiteral("Cannot open the file %1: %2").arg(path, file.errorString()));
    }
    const QByteArray head = file.read(8);
    if (head.isEmpty()) {
        throw WorkbookError(QStringLiteral("File is empty, not an XLSX workbook: %1").arg(path));
    }
    static const QByteArray kOle2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (head == kOle2) {
        throw WorkbookError(
            QStringLiteral(
                "File is an old-format Excel workbook (.xls), not an XLSX workbook; save it as "
                ".xlsx first: %1")
                .arg(path));
    }
    if (!head.startsWith("PK")) {
        throw WorkbookError(
            QStringLiteral("File is not a zip file, so not an XLSX workbook: %1").arg(path));
    }
}

// liborcus says nothing at all about some broken files (a truncated zip, an empty archive).
WorkbookError unreadable(const QString& path, const char* reason) {
    const QString text = from_utf8(reason).trimmed();
    return WorkbookError(
        QStringLiteral("not an XLSX workbook: %1")
            .arg(text.isEmpty() ? QStringLiteral("the file is damaged or incomplete (%1)").arg(path)
                                : text));
}

}  // namespace

struct SheetReader::Impl {
    ss::document document{ss::range_size_t{kMaxRows, kMaxColumns}};
    ss::view view{document};
    ss::sheet_t sheet_index = 0;
    const ss::sheet* sheet = nullptr;
    int rows = 0;
    int columns = 0;
    // Whether each cell format (by its index) shows numbers as dates or times.
    std::vector<bool> date_formats;
    InlineStrings inline_strings;

    void read(const QString& path) {
        ss::import_factory factory{document, view};
        orcus::orcus_xlsx loader{&factory};
        loader.read_file(QFile::encodeName(path).toStdString());
    }

    void take_active_sheet(const QString& path) {
        const std::size_t count = document.get_sheet_count();
        if (count == 0) {
            throw WorkbookError(
                QStringLiteral("not an XLSX workbook: no sheet found in %1").arg(path));
        }
        sheet_index = view.get_active_sheet();
        if (sheet_index < 0 || static_cast<std::size_t>(sheet_index) >= count) sheet_index = 0;
        sheet = document.get_sheet(sheet_index);
        if (!sheet) {
            throw WorkbookError(
                QStringLiteral("not an XLSX workbook: no sheet found in %1").arg(path));
        }
        const ixion::abs_range_t range = sheet->get_data_range();
        if (range.valid()) {
            rows = range.last.row + 1;
            columns = range.last.column + 1;
        }
        inline_strings = read_inline_strings(path, sheet_index);
        rows = std::max(rows, inline_strings.rows);
        columns = std::max(columns, inline_strings.columns);
    }

    void classify_formats() {
        const ss::styles& styles = document.get_styles();
        const std::size_t count = styles.get_cell_formats_count();
        date_formats.assign(count, false);
        for (std::size_t i = 0; i < count; ++i) {
            const ss::cell_format_t* format = styles.get_cell_format(i);
            if (format) date_formats[i] = is_date_number_format(format->number_format);
        }
    }

    // A workbook may give its own code even for a built-in id; the code then decides.
    bool is_date_number_format(std::size_t id) const {
        const ss::styles& styles = document.get_styles();
        for (std::size_t i = 0, n = styles.get_number_format_count(); i < n; ++i) {
            const ss::number_format_t* format = styles.get_number_format(i);
            if (format && format->identifier == id && !format->format_string.empty()) {
                return is_date_format_code(format->format_string);
            }
        }
        return is_builtin_date_format(id);
    }

    bool shows_date(ss::row_t row, ss::col_t column) const {
        const std::size_t index = sheet->get_cell_format(row, column);
        return index < date_formats.size() && date_formats[index];
    }

    Cell cell(ss::row_t row, ss::col_t column) const {
        const ixion::model_context& context = document.get_model_context();
        const ixion::cell_access access =
            context.get_cell_access(ixion::abs_address_t{sheet_index, row, column});
        Cell cell;
        switch (access.get_value_type()) {
            case ixion::cell_value_t::empty:
            case ixion::cell_value_t::unknown:
                if (const QString* text = inline_strings.find(row, column)) {
                    cell.kind = Cell::Kind::Text;
                    cell.text = *text;
                }
                break;
            case ixion::cell_value_t::string:
                cell.kind = Cell::Kind::Text;
                cell.text = from_utf8(access.get_string_value());
                break;
            case ixion::cell_value_t::numeric:
                cell.kind = shows_date(row, column) ? Cell::Kind::DateTime : Cell::Kind::Number;
                cell.number = access.get_numeric_value();
                break;
            case ixion::cell_value_t::boolean: {
                const bool value = access.get_boolean_value();
                cell.kind = Cell::Kind::Other;
                cell.text = value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                cell.number = value ? 1 : 0;
                break;
            }
            case ixion::cell_value_t::error:
                cell.kind = Cell::Kind::Other;
                cell.text = from_utf8(ixion::get_formula_error_name(access.get_error_value()));
                break;
        }
        return cell;
    }
};

SheetReader::SheetReader(const QString& path) : m_impl(std::make_unique<Impl>()) {
    check_looks_like_xlsx(path);
    // liborcus reports a broken file through exceptions of several families (zip, XML,
    // general, ixion's); every one of them is a file that cannot be read.
    try {
        m_impl->read(path);
    } catch (const std::exception& e) {
        throw unreadable(path, e.what());
    } catch (...) {
        throw unreadable(path, "");
    }
    try {
        m_impl->take_active_sheet(path);
        m_impl->classify_formats();
    } catch (const WorkbookError&) {
        throw;
    } catch (const std::exception& e) {
        throw unreadable(path, e.what());
    }
}

SheetReader::~SheetReader() = default;
SheetReader::SheetReader(SheetReader&&) noexcept = default;
SheetReader& SheetReader::operator=(SheetReader&&) noexcept = default;

int SheetReader::row_count() const { return m_impl->rows; }

int SheetReader::column_count() const { return m_impl->columns; }

QString SheetReader::sheet_title() const {
    return from_utf8(m_impl->document.get_sheet_name(m_impl->sheet_index));
}

Row SheetReader::row(int index) const {
    if (index < 0 || index >= m_impl->rows) {
        throw WorkbookError(QStringLiteral("Row %1 is outside the sheet, which has %2 rows")
                                .arg(index + 1)
                                .arg(m_impl->rows));
    }
    Row cells;
    cells.reserve(m_impl->columns);
    for (int column = 0; column < m_impl->columns; ++column) {
        // A formula cell whose result cannot be had (none was stored) reads as an other value
        // rather than ending the whole read.
        try {
            cells.append(m_impl->cell(index, column));
        } catch (const std::exception&) {
            Cell cell;
            cell.kind = Cell::Kind::Other;
            cells.append(cell);
        }
    }
    return cells;
}

}  // namespace workbook
