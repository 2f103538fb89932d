// SPDX-License-Identifier: GPL-3.0-or-later
// The active sheet of an XLSX workbook read row by row in one pass over libzip and expat.
#include "workbook/xlsx_files.h"

#include "workbook/cell_styles.h"
#include "workbook/cell_text.h"
#include "workbook/cell_values.h"
#include "workbook/file_signature.h"
#include "workbook/package.h"
#include "workbook/refusal_texts.h"
#include "workbook/shared_strings.h"
#include "workbook/workbook_error.h"
#include "workbook/xml_reader.h"
#include "workbook/zip_archive.h"

#include "store/bidi_text.h"

#include <QBuffer>

#include <cstring>
#include <vector>

namespace workbook {
namespace {

// Pulls rows out of a sheet part while it is being inflated, holding one row at a time.
// XlsxSheet's constructor advances the XML as far as `sheetData`, so the title and stated row
// count are known before any row. Its `read` then loads the shared strings in steps and only
// afterwards resumes the sheet, because a shared cell becomes text the moment it ends.
// SheetHandler turns XML events into cells and pauses the parser after a row that holds some;
// XlsxSheet must take that row before advancing again, since the next row clears it.
class SheetHandler final : public XmlHandler {
  public:
    SheetHandler(const QList<QString>& strings, const std::vector<bool>& date_styles)
        : m_strings(strings), m_date_styles(date_styles) {}

    // These public fields are the exchange with XlsxSheet, which looks at them between advances.
    // It clears `row_ready` and swaps `row` out itself; `in_prologue` and `data_done` each change
    // once and never go back.
    bool in_prologue = true;
    int stated_rows = 0;
    bool data_done = false;
    bool row_ready = false;
    int row_index = -1;
    Row row;

    void start_element(std::string_view name, const XmlAttributes& a) override {
        if (in_prologue) {
            if (name == "dimension") read_dimension(a.value("ref"));
            if (name == "sheetData") {
                // Cleared before the pause because expat can still report the end of an empty
                // `<sheetData/>` after being stopped. That event then sets `data_done` instead of
                // being dropped as prologue.
                in_prologue = false;
                pause();
            }
            return;
        }
        if (data_done) return;
        if (name == "row") {
            begin_row(a);
        } else if (name == "c") {
            begin_cell(a);
        } else if (!m_in_cell) {
            return;
        } else if (name == "v") {
            m_collecting = Collecting::Value;
        } else if (name == "is") {
            m_in_inline = true;
            m_has_inline = true;
        } else if (name == "rPh") {
            // Text inside `rPh` is a reading aid, not cell content, so `t` is collected only while
            // this count is zero.
            ++m_phonetic;
        } else if (name == "t" && m_in_inline && m_phonetic == 0) {
            m_collecting = Collecting::Inline;
        } else if (name == "f") {
            m_has_formula = true;
        }
    }

    void end_element(std::string_view name) override {
        if (in_prologue || data_done) return;
        if (name == "v" || name == "t") {
            m_collecting = Collecting::None;
        } else if (name == "rPh") {
            --m_phonetic;
        } else if (name == "is") {
            m_in_inline = false;
        } else if (name == "c") {
            if (m_in_cell) finish_cell();
        } else if (name == "row") {
            // Remembered for empty rows too, so that an unnumbered row after them still gets the
            // right index.
            m_last_row = row_index;
            m_in_row = false;
            // A row without placed cells is not handed out; the reader of the rows sees the gap
            // through the next row's index.
            if (!row.isEmpty()) {
                row_ready = true;
                pause();
            }
        } else if (name == "sheetData") {
            data_done = true;
            pause();
        }
    }

    void characters(std::string_view text) override {
        if (m_collecting == Collecting::None) return;
        // Expat may deliver one text in several pieces, so each piece is appended. The exception
        // thrown on overlong text is caught by XmlReader's callback and rethrown from `advance`.
        CellText& target = m_collecting == Collecting::Value ? m_value : m_inline;
        if (!target.append(text)) throw sheet_error(too_long_text(cell_name(row_index, m_column)));
    }

  private:
    enum class Collecting { None, Value, Inline };
    enum class Type { Number, Shared, Inline, FormulaText, Boolean, Error, Date };

    void read_dimension(const char* ref) {
        if (!ref) return;
        // Only the last corner of the range matters: for "A1:C10" this parses "C10", whose
        // zero-based row 9 gives 10 stated rows. A lone "A1" is parsed whole, and an unreadable
        // reference leaves the count at its earlier value.
        const char* last = std::strrchr(ref, ':');
        int column = 0, row_number = -1;
        if (parse_reference(last ? last + 1 : ref, column, row_number)) {
            stated_rows = row_number + 1;
        }
    }

    void begin_row(const XmlAttributes& a) {
        row.clear();
        m_in_row = true;
        // A row written inside a cell leaves that cell behind: its end must not place it.
        m_in_cell = false;
        m_collecting = Collecting::None;
        // One before the first column, so a first cell without a reference lands in column 0.
        m_column = -1;
        m_row_stated = false;
        // The default when the row has no number: one after the previous row. After a row with
        // r="5" (index 4), an unnumbered row gets index 5.
        row_index = m_last_row + 1;
        if (const char* r = a.value("r")) {
            const auto number = parse_int(r);
            if (!number || *number < 1 || *number > kMaxRows) {
                throw sheet_error(QStringLiteral("شماره ردیف %1 ردیفی از برگه نیست")
                                      .arg(quoted(QString::fromUtf8(r))));
            }
            row_index = *number - 1;
            m_row_stated = true;
        }
        // A stated number was already checked above, so this catches rows counted past the limit.
        if (row_index >= kMaxRows) {
            throw sheet_error(QStringLiteral("برگه بیش از %1 ردیف دارد").arg(kMaxRows));
        }
    }

    void begin_cell(const XmlAttributes& a) {
        if (!m_in_row) return;  // a cell outside any row belongs nowhere
        // Everything collected for the previous cell is reset here, including the phonetic depth,
        // so unbalanced or misplaced elements cannot affect the next cell.
        m_has_formula = m_has_inline = m_in_inline = false;
        m_phonetic = 0;
        m_collecting = Collecting::None;
        m_value.clear();
        m_inline.clear();
        // Cells without a reference follow the previous cell, even one that was left empty. After
        // a cell in column C (2), the next one defaults to 3; a reference replaces the default.
        int column = m_column + 1;
        if (const char* r = a.value("r")) {
            int cell_row = -1;
            if (!parse_reference(r, column, cell_row)) {
                throw sheet_error(QStringLiteral("%1 نشانی سلولی از برگه نیست")
                                      .arg(quoted(QString::fromUtf8(r))));
            }
            // A row that does not number itself takes the number of its first cell.
            if (!m_row_stated && cell_row >= 0) row_index = cell_row;
            // The row's number is settled by now, so the row part of later references in this row
            // is ignored.
            m_row_stated = true;
        }
        if (column >= kMaxColumns) {
            throw sheet_error(QStringLiteral("برگه بیش از %1 ستون دارد").arg(kMaxColumns));
        }
        // Set before `type_of`, whose error message names the cell by this column.
        m_column = column;
        m_type = type_of(a.value("t"));
        m_in_cell = true;
        m_style = 0;
        // A missing style means style 0, which may itself be a date style. An unreadable one
        // becomes -1, which `shows_date` treats as not a date.
        if (const char* s = a.value("s")) m_style = parse_int(s).value_or(-1);
    }

    Type type_of(const char* t) const {
        if (!t || std::strcmp(t, "n") == 0) return Type::Number;
        if (std::strcmp(t, "s") == 0) return Type::Shared;
        if (std::strcmp(t, "inlineStr") == 0) return Type::Inline;
        if (std::strcmp(t, "str") == 0) return Type::FormulaText;
        if (std::strcmp(t, "b") == 0) return Type::Boolean;
        if (std::strcmp(t, "e") == 0) return Type::Error;
        if (std::strcmp(t, "d") == 0) return Type::Date;
        throw sheet_error(QStringLiteral("%1 نوع ناشناخته %2 را دارد")
                              .arg(cell_name(row_index, m_column), quoted(QString::fromUtf8(t))));
    }

    bool shows_date() const {
        // The sign is tested before the cast, since -1 as `size_t` would be a huge index. Styles
        // beyond the list count as plain numbers.
        return m_style >= 0 && std::size_t(m_style) < m_date_styles.size() &&
               m_date_styles[std::size_t(m_style)];
    }

    QString text_of(const CellText& text) const {
        QString value;
        if (!text.take(value)) throw sheet_error(too_long_text(cell_name(row_index, m_column)));
        return value;
    }

    // Quotes at most the first 40 bytes of the value, so a long one does not swamp the message.
    WorkbookError unreadable_value(const QString& what) const {
        return sheet_error(QStringLiteral("%1 مقدار %2 را دارد، که %3 نیست")
                               .arg(cell_name(row_index, m_column),
                                    quoted(QString::fromStdString(m_value.bytes().substr(0, 40))),
                                    what));
    }

    // Converts the collected text according to the cell's type and places it in the row. An early
    // return places nothing: the column stays a default cell if a later one extends the row, and a
    // row of nothing but such cells stays empty and is skipped.
    void finish_cell() {
        m_in_cell = false;
        Cell cell;
        const std::string& value = m_value.bytes();
        switch (m_type) {
            case Type::Number:
                if (value.empty()) {
                    // A formula with no stored result has no value that can be read.
                    if (!m_has_formula) return;
                    // Kept as a cell of kind Other, so that the formula without a result is
                    // distinguishable from an empty cell.
                    cell.kind = Cell::Kind::Other;
                    break;
                }
                if (const auto number = parse_number(value)) {
                    // Dates are stored as ordinary numbers, and only the cell's style tells them
                    // apart; the number itself is passed on unchanged.
                    cell.kind = shows_date() ? Cell::Kind::DateTime : Cell::Kind::Number;
                    cell.number = *number;
                } else {
                    throw unreadable_value(QStringLiteral("عدد"));
                }
                break;
            case Type::Shared: {
                if (value.empty()) return;
                const auto index = parse_int(value);
                // The list is complete by now, because `read` finishes the shared strings before
                // resuming the sheet. With 3 strings, indexes 0 to 2 are accepted; if the workbook
                // has no strings part, every index is refused.
                if (!index || *index < 0 || *index >= m_strings.size()) {
                    throw unreadable_value(QStringLiteral(
                        "شماره یکی از رشته‌های مشترک کارپوشه"));
                }
                cell.kind = Cell::Kind::Text;
                cell.text = m_strings[*index];
                break;
            }
            case Type::Inline:
                cell.kind = Cell::Kind::Text;
                // An inline cell without an `is` element falls back to its `v` text.
                cell.text = m_has_inline ? text_of(m_inline) : text_of(m_value);
                break;
            case Type::FormulaText:
                cell.kind = Cell::Kind::Text;
                cell.text = text_of(m_value);
                break;
            case Type::Boolean: {
                if (value.empty()) return;
                const bool truth = value == "1" || value == "true";
                if (!truth && value != "0" && value != "false")
                    throw unreadable_value(QStringLiteral("درست یا نادرست"));
                cell.kind = Cell::Kind::Other;
                cell.text = truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                cell.number = truth ? 1 : 0;
                break;
            }
            case Type::Error:
                cell.kind = Cell::Kind::Other;
                cell.text = text_of(m_value);
                break;
            case Type::Date: {
                if (value.empty()) return;
                const auto serial = parse_iso_date(text_of(m_value));
                if (!serial) throw unreadable_value(QStringLiteral("تاریخ"));
                cell.kind = Cell::Kind::DateTime;
                cell.number = *serial;
                break;
            }
        }
        // Grows the row only when needed, filling skipped columns with default cells: a first cell
        // in column C gives size 3. References may go backwards, and a repeated column replaces
        // the earlier cell.
        if (m_column >= row.size()) row.resize(m_column + 1);
        row[m_column] = std::move(cell);
    }

    const QList<QString>& m_strings;
    const std::vector<bool>& m_date_styles;
    int m_last_row = -1;
    int m_column = -1;
    int m_style = 0;
    int m_phonetic = 0;
    Type m_type = Type::Number;
    Collecting m_collecting = Collecting::None;
    bool m_in_row = false;
    bool m_row_stated = false;
    bool m_in_cell = false;
    bool m_in_inline = false;
    bool m_has_inline = false;
    bool m_has_formula = false;
    CellText m_value;
    CellText m_inline;
};

class XlsxSheet final : public SheetSource {
  public:
    explicit XlsxSheet(std::unique_ptr<ZipArchive> opened) : archive(std::move(opened)) {
        const Package package = read_package(*archive);
        const SheetEntry& sheet = package.sheets[active_sheet(*archive, package)];
        title = sheet.title;
        if (!sheet.is_worksheet) {
            throw WorkbookError(
                QStringLiteral(
                    "برگه فعال %1 برگه سلول‌ها نیست (نمودار یا "
                    "برگه‌ای از نوع دیگر است)")
                    .arg(quoted(title)));
        }
        if (sheet.part.isEmpty()) {
            throw WorkbookError(unreadable(
                QStringLiteral("برای برگه %1 هیچ بخشی نام برده نشده است").arg(quoted(title))));
        }
        date_styles = read_date_styles(*archive, package.styles_part);

        // The handler keeps references to both lists. The styles are already read, while `strings`
        // is still empty and is filled in place later, so neither member may be moved elsewhere.
        sheet_handler = std::make_unique<SheetHandler>(strings, date_styles);
        sheet_reader = std::make_unique<XmlReader>(archive->open(sheet.part), *sheet_handler);
        // Stops at the pause on `sheetData`. The rest of the current chunk stays in the parser,
        // and the first sheet advance in `read` picks it up.
        while (sheet_handler->in_prologue) {
            if (sheet_reader->advance() == XmlReader::Status::Finished) {
                done = true;  // a sheet without rows
                break;
            }
        }
        // A sheet without rows needs no strings, so they are not opened. They are only opened
        // here; `read` does the parsing.
        if (!done && !package.shared_strings_part.isEmpty() &&
            archive->contains(package.shared_strings_part)) {
            strings_handler = std::make_unique<SharedStringsHandler>(strings);
            strings_reader = std::make_unique<XmlReader>(archive->open(package.shared_strings_part),
                                                         *strings_handler);
            strings_total = strings_reader->entry().stated_size();
        }
    }

    QString sheet_title() const override { return title; }
    int stated_row_count() const override { return sheet_handler->stated_rows; }
    // `strings_read` is a saved count because the strings reader is destroyed once it finishes,
    // and the progress must not drop back then.
    qint64 bytes_read() const override { return strings_read + sheet_reader->entry().inflated(); }
    qint64 bytes_total() const override {
        return strings_total + sheet_reader->entry().stated_size();
    }

    SheetStream::Read read(SheetRow& out) override {
        using Read = SheetStream::Read;
        // Each call parses one step of the strings and returns `More`, even on the step that
        // finishes them; the next call begins with the rows.
        if (strings_reader) {
            const XmlReader::Status status = strings_reader->advance();
            strings_read = strings_reader->entry().inflated();
            if (status == XmlReader::Status::Finished) {
                // The reader goes first, because its destructor still writes to the handler.
                strings_reader.reset();
                strings_handler.reset();
            }
            return Read::More;
        }
        while (!done) {
            const XmlReader::Status status = sheet_reader->advance();
            // Tested before the status, so a finished row is delivered before anything else is
            // decided. The parser stays suspended, and the next call resumes right after that row.
            if (sheet_handler->row_ready) {
                sheet_handler->row_ready = false;
                out.index = sheet_handler->row_index;
                // The caller's old list comes back through the swap and is cleared, so no cells
                // are copied and none of the old ones survive.
                std::swap(out.cells, sheet_handler->row);
                sheet_handler->row.clear();
                return Read::Row;
            }
            if (status == XmlReader::Status::Finished) {
                done = true;
            } else if (sheet_handler->data_done) {
                // What follows the rows is of no use here, but a damaged part must not pass
                // for a whole one.
                sheet_reader->drain();
                done = true;
            } else if (status == XmlReader::Status::ChunkDone) {
                return Read::More;
            }
        }
        return Read::End;
    }

  private:
    std::unique_ptr<ZipArchive> archive;
    QString title;
    std::vector<bool> date_styles;
    QList<QString> strings;
    std::unique_ptr<SharedStringsHandler> strings_handler;
    std::unique_ptr<XmlReader> strings_reader;
    qint64 strings_read = 0;
    qint64 strings_total = 0;
    // Declared before its reader, so that it is destroyed after it; the string and style lists
    // above outlive both in the same way.
    std::unique_ptr<SheetHandler> sheet_handler;
    std::unique_ptr<XmlReader> sheet_reader;
    bool done = false;
};

}  // namespace

std::unique_ptr<SheetSource> open_xlsx_sheet(const QString& path, ReadLimits limits) {
    // The signature is checked before the archive is opened, so a file of another kind is refused
    // by what it is rather than by a ZIP error.
    check_signature(file_head(path), store::left_to_right(path));
    return std::make_unique<XlsxSheet>(ZipArchive::open_file(path, limits));
}

std::unique_ptr<SheetSource> open_xlsx_sheet(QByteArray bytes, ReadLimits limits) {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    check_signature(read_head(buffer), QStringLiteral("داده‌های داده‌شده"));
    // The buffer works on `bytes` itself, so it is closed before the data is moved into the
    // archive.
    buffer.close();
    return std::make_unique<XlsxSheet>(ZipArchive::open_bytes(std::move(bytes), limits));
}

}  // namespace workbook
