// SPDX-License-Identifier: GPL-3.0-or-later
// The inline text cells of a sheet, which liborcus 0.17 passes over when it reads a workbook.
#include "workbook/inline_strings.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace workbook {

namespace {

// Collects the inline text cells of one sheet from the zip archive, keyed by position.
// read_inline_strings opens the package, and sheet_part follows the root relationships to the
// workbook, then the workbook's own relationships to the sheet. read_sheet walks the XML and
// stores each text under a 64-bit key, row in the upper half and column in the lower, so row 1,
// column 2 gives 4294967298. InlineStrings::find builds the same key to look a cell up.
quint64 key(int row, int column) {
    return (quint64(quint32(row)) << 32) | quint64(quint32(column));
}

class Package {
  public:
    explicit Package(const QString& path)
        : m_stream(QFile::encodeName(path).constData()), m_zip(&m_stream) {
        m_zip.load();
    }

    // An entry that cannot be read gives an empty array; the parsers below then find no elements
    // in it, so a missing part ends as an empty list.
    QByteArray part(const QString& name) const {
        std::vector<unsigned char> bytes;
        if (!m_zip.read_file_entry(name.toStdString(), bytes)) return {};
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }

  private:
    // Declared before m_zip, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse.
    orcus::zip_archive_stream_fd m_stream;
    orcus::zip_archive m_zip;
};

// The relationship id of an element such as <sheet r:id="rId1">, whatever its prefix.
QString relationship_id(const QXmlStreamReader& xml) {
    for (const QXmlStreamAttribute& attribute : xml.attributes()) {
        // name() leaves the prefix out, so the test on the namespace is what passes over a plain,
        // unprefixed id.
        if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty()) {
            return attribute.value().toString();
        }
    }
    return {};
}

// Keeps the trailing slash, so the result can stand directly before a relative name:
// "xl/workbook.xml" gives "xl/", a name without a slash gives nothing.
QString folder_of(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// Archive entries carry no leading slash, so an absolute target only loses its own. A relative one
// is cleaned: "xl/" with "../x.xml" gives "x.xml".
QString resolve(const QString& folder, const QString& target) {
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    return QDir::cleanPath(folder + target);
}

struct Relationship {
    QString id, type, target;
};

// Malformed XML ends the loop, and the relationships read before the error are kept.
QList<Relationship> relationships(const QByteArray& xml_text) {
    QList<Relationship> found;
    QXmlStreamReader xml(xml_text);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            const QXmlStreamAttributes a = xml.attributes();
            found.append({a.value(QLatin1String("Id")).toString(),
                          a.value(QLatin1String("Type")).toString(),
                          a.value(QLatin1String("Target")).toString()});
        }
    }
    return found;
}

QString workbook_part(const Package& package) {
    for (const Relationship& r : relationships(package.part(QStringLiteral("_rels/.rels")))) {
        // Only the tail is compared, because the transitional and strict forms of the format use
        // different namespaces before it.
        if (r.type.endsWith(u"/officeDocument")) return resolve(QString(), r.target);
    }
    return QStringLiteral("xl/workbook.xml");
}

QString sheet_part(const Package& package, int sheet_index) {
    const QString book = workbook_part(package);
    QStringList ids;
    QXmlStreamReader xml(package.part(book));
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            // Appended even when empty, so that positions in `ids` stay those of the sheets.
            ids.append(relationship_id(xml));
        }
    }
    if (sheet_index < 0 || sheet_index >= ids.size()) return {};
    const QString folder = folder_of(book);
    // For "xl/workbook.xml" this is "xl/_rels/workbook.xml.rels".
    const QString rels =
        folder + QStringLiteral("_rels/") + book.mid(folder.size()) + QStringLiteral(".rels");
    for (const Relationship& r : relationships(package.part(rels))) {
        if (r.id == ids[sheet_index]) return resolve(folder, r.target);
    }
    return {};
}

// "B12" to its row and column, counted from 0; false when it is not a cell reference.
bool parse_reference(QStringView reference, int& row, int& column) {
    int c = 0, r = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        // Letters are base-26 digits from 1 to 26, with no zero: "AB" is 1 * 26 + 2 = 28, which
        // becomes column 27.
        c = c * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
    }
    for (qsizetype j = i; j < reference.size(); ++j) {
        if (!reference[j].isDigit()) return false;
        r = r * 10 + reference[j].digitValue();
    }
    // Refuses "12", "B" and "B0". The outputs are written only after this, so a failed call leaves
    // the caller's values alone.
    if (c == 0 || r == 0 || i == reference.size()) return false;
    row = r - 1;
    column = c - 1;
    return true;
}

// The text of an <is> element: its <t>, or the <t> of each run, without phonetic guides.
QString inline_text(QXmlStreamReader& xml) {
    QString text;
    int phonetic_depth = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"rPh") ++phonetic_depth;
            if (xml.name() == u"t" && phonetic_depth == 0) {
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // readElementText has consumed the end tag of <t>, so its level is taken back
                // here; otherwise the loop would run on past </is>.
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.name() == u"rPh") --phonetic_depth;
        }
    }
    return text;
}

void read_sheet(const QByteArray& sheet_xml, InlineStrings& strings) {
    QXmlStreamReader xml(sheet_xml);
    int row = -1, column = -1;
    bool in_inline_cell = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == u"c") {
            in_inline_cell = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"row") {
            bool ok = false;
            const int number = a.value(QLatin1String("r")).toInt(&ok);
            // The row number is optional: without a usable one, the row follows the previous one,
            // and the first becomes 0 because `row` starts at -1.
            row = ok ? number - 1 : row + 1;
            column = -1;
        } else if (xml.name() == u"c") {
            // A cell without a reference takes the column after the last one; a cell whose
            // reference does not parse is skipped without moving the position.
            int r = row, c = column + 1;
            if (a.hasAttribute(QLatin1String("r")) &&
                !parse_reference(a.value(QLatin1String("r")), r, c))
                continue;
            row = r;
            column = c;
            in_inline_cell = a.value(QLatin1String("t")) == u"inlineStr";
        } else if (xml.name() == u"is" && in_inline_cell && row >= 0 && column >= 0) {
            // Moves the reader to the end of <is>. A second text for the same cell replaces the
            // first.
            strings.cells.insert(key(row, column), inline_text(xml));
            strings.rows = std::max(strings.rows, row + 1);
            strings.columns = std::max(strings.columns, column + 1);
        }
    }
}

}  // namespace

// The pointer leads into `cells`, so it holds only until that table is changed or destroyed; null
// means no inline text there.
const QString* InlineStrings::find(int row, int column) const {
    const auto it = cells.constFind(key(row, column));
    return it == cells.cend() ? nullptr : &it.value();
}

InlineStrings read_inline_strings(const QString& path, int sheet_index) {
    InlineStrings strings;
    try {
        const Package package(path);
        const QString part = sheet_part(package, sheet_index);
        if (part.isEmpty()) return strings;
        const QByteArray sheet_xml = package.part(part);
        // Most workbooks have none; the sheet is then not parsed a second time.
        if (!sheet_xml.contains("inlineStr")) return strings;
        read_sheet(sheet_xml, strings);
    } catch (const std::exception&) {
        // A new, empty result, so cells gathered before the failure are not handed out as if
        // complete.
        return {};
    }
    return strings;
}

}  // namespace workbook
