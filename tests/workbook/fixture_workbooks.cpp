// SPDX-License-Identifier: GPL-3.0-or-later
// Input workbooks for the reader tests: written with libxlsxwriter, and as the XML parts that
// other writers produce, zipped with libzip.
#include "fixture_workbooks.h"

#include <xlsxwriter.h>
#include <zip.h>
#include <zlib.h>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace fixtures {

namespace {

// Builds the workbooks that the reader tests take as input, in three ways. The first functions
// drive libxlsxwriter and save straight to a path. package_parts turns a PackageShape, which
// writer_shape supplies by name, into XML parts, and write_zip or zip_bytes packs them with
// libzip. zip_with_claimed_size writes the zip records by hand, so that an entry can state a size
// its data does not have. seed_workbooks uses the first two ways and returns finished files as
// bytes. A file that cannot be opened or closed ends in a std::runtime_error.
QByteArray utf8(const QString& text) { return text.toUtf8(); }

// With constant_memory, libxlsxwriter writes each row out as the next one begins, so cells must
// come in row order, and strings are stored in the cells instead of the shared table.
// close_workbook must follow to free the result.
lxw_workbook* open_workbook(const QString& path, bool constant_memory = false) {
    lxw_workbook_options options{};
    options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!workbook) throw std::runtime_error("workbook_new failed");
    return workbook;
}

// libxlsxwriter puts the file together only in workbook_close, which also frees the workbook with
// its sheets and formats, so none of those pointers may be used afterwards.
void close_workbook(lxw_workbook* workbook) {
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) throw std::runtime_error(lxw_strerror(error));
}

lxw_format* number_format(lxw_workbook* workbook, const char* code) {
    lxw_format* format = workbook_add_format(workbook);
    format_set_num_format(format, code);
    return format;
}

}  // namespace

void write_mixed(const QString& path) {
    lxw_workbook* workbook = open_workbook(path);
    lxw_worksheet* first = workbook_add_worksheet(workbook, "Sheet1");
    lxw_worksheet* sheet =
        workbook_add_worksheet(workbook, utf8(QStringLiteral("دوم")).constData());
    lxw_worksheet* third = workbook_add_worksheet(workbook, "Sheet3");
    worksheet_write_string(first, 0, 0, "first sheet", nullptr);
    worksheet_write_string(third, 0, 0, "third sheet", nullptr);
    // The middle sheet is the active one; a reader that simply takes the first or the last gets a
    // marker text instead.
    worksheet_activate(sheet);

    const char* headers[] = {"نام", "قیمت", "تاریخ", "ساعت", "جمع", "موجود"};
    for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(sheet, 0, c, headers[c], nullptr);

    lxw_format* grouped = number_format(workbook, "#,##0");
    lxw_format* iso_date = number_format(workbook, "yyyy-mm-dd");
    lxw_format* time = number_format(workbook, "[$-409]h:mm AM/PM");
    lxw_format* two_places = number_format(workbook, "0.00");
    lxw_format* builtin_date = workbook_add_format(workbook);
    // A built-in format is stored by its number alone, with no code text in the file, so a reader
    // must know that 14 is a date.
    format_set_num_format_index(builtin_date, 14);
    lxw_datetime date{kDate.year(), kDate.month(), kDate.day(), 0, 0, 0};

    worksheet_write_string(sheet, 1, 0, utf8(kPersian).constData(), nullptr);
    worksheet_write_number(sheet, 1, 1, 25000, grouped);
    worksheet_write_datetime(sheet, 1, 2, &date, iso_date);
    // Times are fractions of a day: 0.75 is 18:00.
    worksheet_write_number(sheet, 1, 3, 0.75, time);
    // Rows and columns count from 0 here, so B2 is the 25000 above. The library does not
    // calculate, so the result, 25000 * 2 = 50000, is handed in.
    worksheet_write_formula_num(sheet, 1, 4, "=B2*2", nullptr, 50000);
    worksheet_write_boolean(sheet, 1, 5, 1, nullptr);

    worksheet_write_string(sheet, 2, 0, utf8(kBlanks).constData(), nullptr);
    // Columns 1 and 2 of this row are left unwritten, and the time column holds a plain number, so
    // neither position nor heading gives a value's type.
    worksheet_write_number(sheet, 2, 3, 3.5, two_places);
    worksheet_write_formula_str(sheet, 2, 4, "=\"x\"&\"y\"", nullptr, "xy");
    worksheet_write_datetime(sheet, 2, 5, &date, builtin_date);

    worksheet_write_number(sheet, 3, 0, 7, nullptr);
    close_workbook(workbook);
}

// An empty code selects the built-in format builtin_id, which must fit in 8 bits; otherwise the
// code is used and builtin_id ignored.
void write_formatted_number(const QString& path, double value, const QString& code,
                            int builtin_id) {
    lxw_workbook* workbook = open_workbook(path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* format = workbook_add_format(workbook);
    if (code.isEmpty()) {
        format_set_num_format_index(format, static_cast<uint8_t>(builtin_id));
    } else {
        format_set_num_format(format, utf8(code).constData());
    }
    worksheet_write_number(sheet, 0, 0, value, format);
    close_workbook(workbook);
}

// Constant memory is what puts the strings into the cells. The texts count from 1 while the rows
// count from 0.
void write_single_column_inline(const QString& path, int rows) {
    lxw_workbook* workbook = open_workbook(path, true);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    for (int r = 0; r < rows; ++r) {
        const QString text = QStringLiteral("ردیف %1").arg(r + 1);
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), 0, utf8(text).constData(),
                               nullptr);
    }
    close_workbook(workbook);
}

void write_streamed_second_sheet(const QString& path) {
    lxw_workbook* workbook = open_workbook(path, true);
    lxw_worksheet* first = workbook_add_worksheet(workbook, nullptr);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "فروش");
    worksheet_write_string(first, 0, 0, "first sheet", nullptr);
    // Row 5, column 5 is F6, well outside the second sheet's A1 to C3, so cells leaking from this
    // sheet would show.
    worksheet_write_string(first, 5, 5, "far away", nullptr);
    worksheet_activate(sheet);
    worksheet_write_string(sheet, 0, 0, "نام", nullptr);
    worksheet_write_number(sheet, 0, 1, 5, nullptr);
    worksheet_write_string(sheet, 0, 2, " x ", nullptr);
    // Row 1 is never written, and this row has no cell in column 1, so the sheet has a gap in each
    // direction.
    worksheet_write_string(sheet, 2, 0, "  ", nullptr);
    worksheet_write_string(sheet, 2, 2, "آخر", nullptr);
    close_workbook(workbook);
}

}  // namespace fixtures

namespace fixtures {

namespace {

const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const QByteArray kRelationshipsNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kPackageRelationshipsNs =
    "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Values go into the XML as they stand, here and in the helpers below, so the caller must pass
// text that is already escaped.
QByteArray relationship(const QByteArray& id, const QByteArray& type, const QByteArray& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + kRelationshipsNs + "/" + type +
           "\" Target=\"" + target + "\"/>";
}

QByteArray relationships(const QByteArray& inner) {
    return kDeclaration + "<Relationships xmlns=\"" + kPackageRelationshipsNs + "\">" + inner +
           "</Relationships>";
}

// An element of the package's own, written with the shape's prefix.
struct Xml {
    // Includes the colon: "x:" turns the element row into x:row, and an empty prefix leaves it
    // plain.
    QByteArray prefix;
    // rest follows the name directly, so attributes must bring their own leading space, as
    // root_namespace does.
    QByteArray open(const QByteArray& name, const QByteArray& rest = {}) const {
        return "<" + prefix + name + rest + ">";
    }
    QByteArray close(const QByteArray& name) const { return "</" + prefix + name + ">"; }
    QByteArray empty(const QByteArray& name, const QByteArray& rest = {}) const {
        return "<" + prefix + name + rest + "/>";
    }
    QByteArray root_namespace() const {
        // chopped(1) drops the colon: "x:" declares xmlns:x, an empty prefix the default xmlns.
        const QByteArray name = prefix.isEmpty() ? QByteArray() : ":" + prefix.chopped(1);
        return " xmlns" + name + "=\"" + kMain + "\" xmlns:r=\"" + kRelationshipsNs + "\"";
    }
};

// Discards the archive when an exception leaves write_zip early; after a successful close the
// pointer is null and there is nothing left to do.
struct Closer {
    zip_t* archive;
    ~Closer() {
        if (archive) zip_discard(archive);
    }
};

}  // namespace

void write_zip(const QString& path, const QList<Part>& parts, const ZipOptions& options) {
    int code = 0;
    Closer closer{zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code)};
    if (!closer.archive) throw std::runtime_error("zip_open failed");
    for (const Part& part : parts) {
        // The last 0 leaves the buffer with its Part. libzip reads it only in zip_close, so parts
        // must stay alive and unchanged until then.
        zip_source_t* source = zip_source_buffer(closer.archive, part.data.constData(),
                                                 zip_uint64_t(part.data.size()), 0);
        if (!source) throw std::runtime_error("zip_source_buffer failed");
        const zip_int64_t index = zip_file_add(closer.archive, part.name.toUtf8().constData(),
                                               source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        // The archive takes over the source only when zip_file_add succeeds, so on failure it is
        // freed here.
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error(zip_strerror(closer.archive));
        }
        zip_set_file_compression(closer.archive, zip_uint64_t(index),
                                 options.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 options.stored ? 0 : 9);
        if (!options.password.isEmpty() &&
            zip_file_set_encryption(closer.archive, zip_uint64_t(index), ZIP_EM_AES_256,
                                    options.password.toUtf8().constData()) != 0) {
            throw std::runtime_error(zip_strerror(closer.archive));
        }
    }
    // The file is written here. If that fails the archive stays open and Closer discards it; if it
    // succeeds the archive is already freed, so the pointer is cleared.
    if (zip_close(closer.archive) != 0) throw std::runtime_error(zip_strerror(closer.archive));
    closer.archive = nullptr;
}

// Goes through a temporary file, because write_zip works on a path. The bytes are read before dir
// removes its folder on return.
QByteArray zip_bytes(const QList<Part>& parts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parts.zip"));
    write_zip(path, parts);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the zip back");
    return file.readAll();
}

// book and links grow side by side: each sheet adds an element to one and a relationship with the
// same id to the other. The relationships part comes last because shared strings and styles add
// links too, each only when it has contents.
QList<Part> package_parts(const PackageShape& shape) {
    const Xml xml{shape.prefix};
    // Sheet 1 is linked as /xl/worksheets/sheet1.xml with absolute targets and as
    // worksheets/sheet1.xml without, which is relative to the workbook part's folder.
    const QByteArray base = shape.absolute_targets ? "/xl/" : "";
    QList<Part> parts;
    parts.append({QStringLiteral("[Content_Types].xml"),
                  kDeclaration +
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "content-types\"><Default Extension=\"xml\" ContentType=\"application/"
                      "xml\"/></Types>"});
    parts.append({QStringLiteral("_rels/.rels"),
                  relationships(relationship(
                      "rId1", "officeDocument",
                      shape.absolute_targets ? "/xl/workbook.xml" : "xl/workbook.xml"))});
    QByteArray book = kDeclaration + xml.open("workbook", xml.root_namespace());
    if (shape.active_tab >= 0) {
        book += xml.open("bookViews") +
                xml.empty("workbookView",
                          " activeTab=\"" + QByteArray::number(shape.active_tab) + "\"") +
                xml.close("bookViews");
    }
    book += xml.open("sheets");
    QByteArray links;
    for (int i = 0; i < shape.sheets.size(); ++i) {
        const SheetPart& sheet = shape.sheets[i];
        // Sheet ids start at rId10, which keeps rId1 and rId2 free for the shared strings and
        // styles below.
        const QByteArray id = "rId" + QByteArray::number(i + 10);
        const QByteArray file = "worksheets/sheet" + QByteArray::number(i + 1) + ".xml";
        book += xml.empty("sheet", " name=\"" + sheet.title.toUtf8() + "\" sheetId=\"" +
                                       QByteArray::number(i + 1) + "\" r:id=\"" + id + "\"");
        links += relationship(id, "worksheet", base + file);
        QByteArray part = kDeclaration + xml.open("worksheet", xml.root_namespace());
        if (!sheet.dimension.isEmpty())
            part += xml.empty("dimension", " ref=\"" + sheet.dimension + "\"");
        if (sheet.tab_selected) {
            part += xml.open("sheetViews") +
                    xml.empty("sheetView", " tabSelected=\"1\" workbookViewId=\"0\"") +
                    xml.close("sheetViews");
        }
        // rows goes in unchanged, so its elements must already carry the shape's prefix.
        part +=
            xml.open("sheetData") + sheet.rows + xml.close("sheetData") + xml.close("worksheet");
        parts.append({QStringLiteral("xl/") + QString::fromUtf8(file), part});
    }
    book += xml.close("sheets") + xml.close("workbook");
    parts.append({QStringLiteral("xl/workbook.xml"), book});
    if (!shape.shared_strings.isEmpty()) {
        links += relationship("rId1", "sharedStrings", base + "sharedStrings.xml");
        QByteArray strings = kDeclaration + xml.open("sst", xml.root_namespace());
        for (const QByteArray& item : shape.shared_strings)
            strings += xml.open("si") + item + xml.close("si");
        parts.append({QStringLiteral("xl/sharedStrings.xml"), strings + xml.close("sst")});
    }
    if (!shape.number_formats.isEmpty() || !shape.cell_formats.isEmpty()) {
        links += relationship("rId2", "styles", base + "styles.xml");
        QByteArray styles = kDeclaration + xml.open("styleSheet", xml.root_namespace());
        if (!shape.number_formats.isEmpty())
            styles += xml.open("numFmts") + shape.number_formats + xml.close("numFmts");
        // Cell style formats come first and must not be taken for the cells' own.
        styles += xml.open("cellStyleXfs") + xml.empty("xf", " numFmtId=\"14\"") +
                  xml.close("cellStyleXfs");
        styles += xml.open("cellXfs");
        // A format's place in this list is the number in a cell's s attribute: with {0, 3}, s="1"
        // means format 3.
        for (int id : shape.cell_formats)
            styles += xml.empty("xf", " numFmtId=\"" + QByteArray::number(id) + "\"");
        styles += xml.close("cellXfs") + xml.close("styleSheet");
        parts.append({QStringLiteral("xl/styles.xml"), styles});
    }
    parts.append({QStringLiteral("xl/_rels/workbook.xml.rels"), relationships(links)});
    return parts;
}

namespace {

// Zip numbers are little-endian: put32 of 0x04034b50 appends 50 4b 03 04. The wider functions
// split the value and write the low half first.
void put16(QByteArray& out, quint16 value) {
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}
void put32(QByteArray& out, quint32 value) {
    put16(out, quint16(value & 0xffff));
    put16(out, quint16(value >> 16));
}
void put64(QByteArray& out, quint64 value) {
    put32(out, quint32(value & 0xffffffffu));
    put32(out, quint32(value >> 32));
}

}  // namespace

// Writes the zip records by hand, since the size stated for the part named claimed may differ from
// its data. Entries are stored uncompressed, and their checksum and compressed size still describe
// the real data.
QByteArray zip_with_claimed_size(const QList<Part>& parts, const QString& claimed,
                                 quint64 claimed_size) {
    QByteArray out;
    QByteArray directory;
    for (const Part& part : parts) {
        const QByteArray file_name = part.name.toUtf8();
        const QByteArray& data = part.data;
        const quint64 size = part.name == claimed ? claimed_size : quint64(data.size());
        // A size above 0xffffffff does not fit the 32-bit field; 5000000000, for instance, goes
        // into the zip64 extra field instead.
        const bool zip64 = size > 0xffffffffu;
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        QByteArray extra;
        if (zip64) {
            // Zip64 field: tag 1, then a length of 16 for two 8-byte numbers, the uncompressed
            // size before the compressed one.
            put16(extra, 1);
            put16(extra, 16);
            put64(extra, size);
            put64(extra, quint64(data.size()));
        }
        // The local and the directory record share this run of fields, so both state the same
        // sizes. In a zip64 entry both 32-bit sizes hold 0xffffffff, which sends the reader to the
        // extra field.
        auto header = [&](QByteArray& to) {
            put16(to, 0);  // flags
            put16(to, 0);  // stored
            put32(to, 0);  // time and date
            put32(to, crc);
            put32(to, zip64 ? 0xffffffffu : quint32(data.size()));
            put32(to, zip64 ? 0xffffffffu : quint32(size));
            put16(to, quint16(file_name.size()));
            put16(to, quint16(extra.size()));
        };
        // Taken before the local record is appended, because the directory entry must point to
        // where that record starts.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, zip64 ? 45 : 20);
        header(out);
        out += file_name + extra + data;
        put32(directory, 0x02014b50);
        put16(directory, 45);
        put16(directory, zip64 ? 45 : 20);
        header(directory);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory += file_name + extra;
    }
    const quint32 directory_at = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Written twice: the entries on this disk and the entries in all. The field is 16 bits wide.
    put16(out, quint16(parts.size()));
    put16(out, quint16(parts.size()));
    put32(out, quint32(directory.size()));
    put32(out, directory_at);
    put16(out, 0);
    return out;
}

}  // namespace fixtures

namespace fixtures {

namespace {

QByteArray shared(int index) { return "<v>" + QByteArray::number(index) + "</v>"; }

QByteArray inline_cell(const QByteArray& ref, const QByteArray& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// A negative style leaves the s attribute out; 0 writes s="0".
QByteArray number_cell(const QByteArray& ref, const QByteArray& value, int style = -1) {
    const QByteArray s = style >= 0 ? " s=\"" + QByteArray::number(style) + "\"" : QByteArray();
    return "<c r=\"" + ref + "\"" + s + " t=\"n\"><v>" + value + "</v></c>";
}

SheetPart sheet(const QString& title, const QByteArray& rows) {
    SheetPart part;
    part.title = title;
    part.rows = rows;
    return part;
}

SheetPart one_cell_sheet(const QString& title, const QByteArray& text) {
    return sheet(title, "<row r=\"1\">" + inline_cell("A1", text) + "</row>");
}

// Strings 0 and 1 are the headings, so product i has string i + 1 and stands in row i + 1: product
// 1 in row 2 at 1000, product 8 in row 9 at 8000, which makes the dimension A1:B9.
PackageShape openpyxl() {
    PackageShape shape;
    shape.absolute_targets = true;
    shape.active_tab = 0;
    shape.shared_strings = {"<t>نام محصول</t>", "<t>قیمت</t>"};
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\">" + shared(0) + "</c><c r=\"B1\" t=\"s\">" +
                      shared(1) + "</c></row>";
    for (int i = 1; i <= 8; ++i) {
        shape.shared_strings.append("<t>محصول " + QByteArray::number(i) + "</t>");
        const QByteArray r = QByteArray::number(i + 1);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\">" + shared(i + 1) + "</c>" +
                number_cell("B" + r, QByteArray::number(i * 1000)) + "</row>";
    }
    shape.sheets = {sheet(QStringLiteral("Sheet"), rows)};
    shape.sheets[0].dimension = "A1:B9";
    return shape;
}

}  // namespace

// Each name needs a branch in writer_shape, which throws for one it does not know; seed_workbooks
// goes through the whole list.
QStringList writer_shape_names() {
    return {
        QStringLiteral("openpyxl"), QStringLiteral("active_tab"),    QStringLiteral("tab_selected"),
        QStringLiteral("inline"),   QStringLiteral("rich_shared"),   QStringLiteral("dates"),
        QStringLiteral("formulas"), QStringLiteral("no_references"), QStringLiteral("sparse"),
        QStringLiteral("prefixed"), QStringLiteral("iso_dates")};
}

PackageShape writer_shape(const QString& name) {
    PackageShape shape;
    if (name == QLatin1String("openpyxl")) return openpyxl();
    if (name == QLatin1String("active_tab")) {
        // Counted from 0, so the third sheet is active.
        shape.active_tab = 2;
        shape.sheets = {one_cell_sheet(QStringLiteral("one"), "first"),
                        one_cell_sheet(QStringLiteral("two"), "second"),
                        one_cell_sheet(QStringLiteral("three"), "third")};
    } else if (name == QLatin1String("tab_selected")) {
        shape.sheets = {one_cell_sheet(QStringLiteral("one"), "first"),
                        one_cell_sheet(QStringLiteral("two"), "second")};
        shape.sheets[1].tab_selected = true;
    } else if (name == QLatin1String("inline")) {
        // A2 is split into two runs that join to "Café ", the last space kept by xml:space.
        shape.sheets = {
            sheet(QStringLiteral("Sheet1"),
                  "<row r=\"1\">" + inline_cell("A1", "چای") + number_cell("B1", "12000") +
                      "</row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>Caf</t></r>"
                      "<r><rPr><b/></rPr><t xml:space=\"preserve\">é </t></r></is></c>"
                      "</row>")};
    } else if (name == QLatin1String("rich_shared")) {
        // The first text is split into runs, the second carries a phonetic reading that is not
        // part of the cell's text, and the third holds _x000D_, the escape for a carriage return.
        shape.shared_strings = {
            "<r><t>قهوه</t></r><r><rPr><i/></rPr><t xml:space=\"preserve\"> ترک</t></r>",
            "<t>東京</t><rPh sb=\"0\" eb=\"2\"><t>とうきょう</t></rPh>", "<t>line_x000D_break</t>"};
        shape.sheets = {
            sheet(QStringLiteral("Sheet1"),
                  "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v>"
                  "</c><c r=\"C1\" t=\"s\"><v>2</v></c></row>")};
    } else if (name == QLatin1String("dates")) {
        shape.number_formats =
            "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
            "<numFmt numFmtId=\"165\" formatCode=\"0.00&quot; kg&quot;\"/>"
            "<numFmt numFmtId=\"166\" formatCode=\"[$-409]h:mm AM/PM\"/>"
            "<numFmt numFmtId=\"14\" formatCode=\"0.0\"/>";
        // Cell formats: 0 general, 1 builtin 22, 2 custom date, 3 custom number, 4 custom time,
        // 5 builtin 14 given the code "0.0", 6 builtin 2, 7 builtin 47.
        shape.cell_formats = {0, 22, 164, 165, 166, 14, 2, 47};
        QByteArray row = "<row r=\"1\">";
        const char* columns = "ABCDEFGH";
        // Every cell has the same value, so only the format can tell date from number: s = 2 gives
        // C1 style 2, format 164, a date.
        for (int s = 0; s < 8; ++s) {
            row += number_cell(QByteArray(1, columns[s]) + "1", "45000.5", s);
        }
        shape.sheets = {sheet(QStringLiteral("Sheet1"), row + "</row>")};
    } else if (name == QLatin1String("formulas")) {
        // B1 has no type and counts as a number, E1 holds an error, and F1 has a formula with no
        // stored result.
        shape.sheets = {
            sheet(QStringLiteral("Sheet1"),
                  "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>CONCAT(\"a\",\"b\")</f><v>ab</v></c>"
                  "<c r=\"B1\"><f>2*3</f><v>6</v></c><c r=\"C1\" t=\"b\"><v>1</v></c>"
                  "<c r=\"D1\" t=\"b\"><v>0</v></c><c r=\"E1\" t=\"e\"><f>1/0</f>"
                  "<v>#DIV/0!</v></c><c r=\"F1\"><f>A1*2</f></c></row>")};
    } else if (name == QLatin1String("no_references")) {
        // A row or cell without a reference follows the one before it: the value 4 after C3 is at
        // D3, and the row after row 3 is row 4.
        shape.sheets = {sheet(QStringLiteral("Sheet1"),
                              "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>1</v></c></row>"
                              "<row r=\"3\"><c><v>3</v></c><c r=\"C3\"><v>33</v></c><c><v>4</v></c>"
                              "</row><row><c t=\"inlineStr\"><is><t>last</t></is></c></row>")};
    } else if (name == QLatin1String("sparse")) {
        shape.cell_formats = {0, 3};
        // Rows 1 and 3 are absent, row 4 is empty, and C5 has a style but no value. -2.5E3 is
        // -2500.
        shape.sheets = {
            sheet(QStringLiteral("Sheet1"),
                  "<row r=\"2\" spans=\"1:4\">" + inline_cell("A2", "x") + number_cell("D2", "4") +
                      "</row><row r=\"4\" customHeight=\"1\"/><row r=\"5\">" +
                      "<c r=\"C5\" s=\"1\"/>" + number_cell("D5", "-2.5E3") + "</row>")};
    } else if (name == QLatin1String("prefixed")) {
        shape.prefix = "x:";
        shape.shared_strings = {"<x:t>prefixed</x:t>"};
        shape.active_tab = 0;
        shape.sheets = {
            sheet(QStringLiteral("Sheet1"),
                  "<x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\">"
                  "<x:v>7</x:v></x:c></x:row>")};
    } else if (name == QLatin1String("iso_dates")) {
        // With t="d" the date is ISO text, not a day count, once alone and once with a time.
        shape.sheets = {sheet(QStringLiteral("Sheet1"),
                              "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-20</v></c>"
                              "<c r=\"B1\" t=\"d\"><v>2024-03-20T18:00:00</v></c></row>")};
    } else {
        throw std::invalid_argument("no such writer shape");
    }
    return shape;
}

// The shapes come from zip_bytes; the two libxlsxwriter files go through a temporary folder,
// because their functions write to a path, and are read back before it is removed.
QList<Part> seed_workbooks() {
    QList<Part> seeds;
    for (const QString& name : writer_shape_names()) {
        seeds.append(
            {name + QStringLiteral(".xlsx"), zip_bytes(package_parts(writer_shape(name)))});
    }
    QTemporaryDir dir;
    const auto written = [&](const QString& file, auto write) {
        const QString path = dir.filePath(file);
        write(path);
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read a seed back");
        seeds.append({file, in.readAll()});
    };
    written(QStringLiteral("xlsxwriter_mixed.xlsx"), [](const QString& p) { write_mixed(p); });
    written(QStringLiteral("xlsxwriter_streamed.xlsx"),
            [](const QString& p) { write_streamed_second_sheet(p); });
    return seeds;
}

}  // namespace fixtures
