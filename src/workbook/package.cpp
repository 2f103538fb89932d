// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the parts of an XLSX package through its relationships.
#include "workbook/package.h"

#include "workbook/refusal_texts.h"
#include "workbook/workbook_error.h"
#include "workbook/xml_reader.h"

#include <QUrl>

#include <charconv>
#include <cstring>

namespace workbook {
namespace {

// Works out which archive entries hold the workbook, its sheets, the shared strings and the
// styles. read_package follows the root relationships to the workbook part, parses that with
// WorkbookHandler, and joins its sheets to the workbook's relationships by id. parse runs a
// handler over a whole part and returns it with what it collected. active_sheet takes the finished
// Package and opens sheets only when the workbook gives no usable tab.
struct Relationship {
    QString id, type, target;
};

QString text(const char* value) { return value ? QString::fromUtf8(value) : QString(); }

bool ends_with(const QString& type, const char* tail) { return type.endsWith(QLatin1String(tail)); }

// The whole text must be a number that fits an int: "3" gives 3, while "", "+3", "3x" and an
// overflowing value give the fallback.
int to_int(const char* value, int fallback) {
    if (!value) return fallback;
    int number = 0;
    const char* end = value + std::strlen(value);
    const auto [at, error] = std::from_chars(value, end, number);
    return error == std::errc() && at == end ? number : fallback;
}

bool is_true(const char* value) {
    return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
}

class RelationshipsHandler final : public XmlHandler {
  public:
    QList<Relationship> found;
    void start_element(std::string_view name, const XmlAttributes& a) override {
        if (name != "Relationship") return;
        // An external target lies outside the archive, so it must not be resolved to a part name.
        if (const char* mode = a.value("TargetMode"); mode && std::strcmp(mode, "External") == 0)
            return;
        found.append({text(a.value("Id")), text(a.value("Type")), text(a.value("Target"))});
    }
    void end_element(std::string_view) override {}
};

// Keeps the sheets in document order, because activeTab is an index into that order.
class WorkbookHandler final : public XmlHandler {
  public:
    struct Sheet {
        QString title, relationship;
    };
    QList<Sheet> sheets;
    int active_tab = -1;
    bool seen_view = false;
    void start_element(std::string_view name, const XmlAttributes& a) override {
        if (name == "sheet") {
            sheets.append({text(a.value("name")), text(a.namespaced("id"))});
        } else if (name == "workbookView" && !seen_view) {
            // Set even when the view has no activeTab, so a later view cannot supply one in its
            // place.
            seen_view = true;
            active_tab = to_int(a.value("activeTab"), -1);
        }
    }
    void end_element(std::string_view) override {}
};

// Reads a sheet only up to its data, to learn whether its view is selected.
class SheetViewHandler final : public XmlHandler {
  public:
    bool selected = false;
    void start_element(std::string_view name, const XmlAttributes& a) override {
        if (name == "sheetView" && is_true(a.value("tabSelected"))) selected = true;
        // The views come before sheetData in a sheet, so nothing after this point matters and the
        // rows need not be read.
        if (name == "sheetData" || selected) pause();
    }
    void end_element(std::string_view) override {}
};

template <typename Handler>
Handler parse(ZipArchive& archive, const QString& part) {
    Handler handler;
    XmlReader reader(archive.open(part), handler);
    reader.read_to_end();
    return handler;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". An empty name gives "_rels/.rels", the
// relationships of the package itself, which is how read_package asks for them.
QString relationships_part(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

QList<Relationship> relationships(ZipArchive& archive, const QString& part) {
    const QString rels = relationships_part(part);
    // A part without relationships simply has no such entry, so that is an empty list and no
    // error.
    if (!archive.contains(rels)) return {};
    return parse<RelationshipsHandler>(archive, rels).found;
}

WorkbookError no_sheet(const QString& detail) {
    return WorkbookError(QStringLiteral("این فایل، فایل اکسل نیست: هیچ برگه‌ای در آن پیدا نشد "
                                        "(%1)")
                             .arg(detail));
}

}  // namespace

QString resolve_target(const QString& source_part, const QString& target) {
    // Targets are URIs: "%20" stands for a blank.
    const QString path = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList segments;
    if (!path.startsWith(QLatin1Char('/'))) {
        segments = source_part.split(QLatin1Char('/'));
        // Drops the source's file name and leaves its folder: "xl/workbook.xml" with
        // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml". An empty source splits into
        // one empty segment, which goes too, so the path starts at the root.
        segments.removeLast();
    }
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String(".")) continue;
        if (segment == QLatin1String("..")) {
            // A ".." at the root is ignored, as removeLast needs a list that is not empty.
            if (!segments.isEmpty()) segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments.join(QLatin1Char('/'));
}

Package read_package(ZipArchive& archive) {
    Package package;
    for (const Relationship& r : relationships(archive, QString())) {
        if (ends_with(r.type, "/officeDocument")) {
            package.workbook_part = resolve_target(QString(), r.target);
            break;
        }
    }
    if (package.workbook_part.isEmpty()) package.workbook_part = QStringLiteral("xl/workbook.xml");
    // Checked before parsing, so the refusal can name the part that is absent.
    if (!archive.contains(package.workbook_part)) {
        throw no_sheet(
            QStringLiteral("%1 کارپوشه در فایل نیست").arg(part_text(package.workbook_part)));
    }
    const WorkbookHandler book = parse<WorkbookHandler>(archive, package.workbook_part);
    const QList<Relationship> links = relationships(archive, package.workbook_part);
    for (const Relationship& r : links) {
        if (ends_with(r.type, "/sharedStrings")) {
            package.shared_strings_part = resolve_target(package.workbook_part, r.target);
        } else if (ends_with(r.type, "/styles")) {
            package.styles_part = resolve_target(package.workbook_part, r.target);
        }
    }
    for (const WorkbookHandler::Sheet& sheet : book.sheets) {
        // A sheet with no matching relationship is still listed, with an empty part, so that
        // indexes keep agreeing with activeTab.
        SheetEntry entry{sheet.title, QString(), true};
        for (const Relationship& r : links) {
            if (r.id == sheet.relationship) {
                entry.part = resolve_target(package.workbook_part, r.target);
                // False for chart sheets and the like, whose relationship type ends differently.
                entry.is_worksheet = ends_with(r.type, "/worksheet");
                break;
            }
        }
        package.sheets.append(entry);
    }
    if (package.sheets.isEmpty()) {
        throw no_sheet(
            QStringLiteral("%1 کارپوشه هیچ برگه‌ای نام نمی‌برد")
                .arg(part_text(package.workbook_part)));
    }
    package.active_tab = book.active_tab;
    return package;
}

int active_sheet(ZipArchive& archive, const Package& package) {
    const int count = int(package.sheets.size());
    // A tab in range is taken as it stands, without looking at its part or is_worksheet; only the
    // search below skips such sheets.
    if (package.active_tab >= 0 && package.active_tab < count) return package.active_tab;
    for (int i = 0; i < count; ++i) {
        const SheetEntry& sheet = package.sheets[i];
        if (sheet.part.isEmpty() || !sheet.is_worksheet || !archive.contains(sheet.part)) continue;
        SheetViewHandler handler;
        XmlReader parser(archive.open(sheet.part), handler);
        // Goes on only while a chunk ends normally; any other status leaves the loop.
        while (parser.advance() == XmlReader::Status::ChunkDone) {
        }
        if (handler.selected) return i;
    }
    // A valid index for what read_package returns, since it throws when there are no sheets.
    return 0;
}

}  // namespace workbook
