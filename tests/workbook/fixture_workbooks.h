// SPDX-License-Identifier: GPL-3.0-or-later
// Input workbooks for the reader tests: written with libxlsxwriter, and as the XML parts that
// other writers produce, zipped with libzip.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace fixtures {

// The date, time and texts that the mixed workbook holds, so the tests can compare.
inline const QDate kDate{2024, 3, 20};
inline const QString kPersian = QStringLiteral("قهوه ترک");
inline const QString kBlanks = QStringLiteral("  چای سبز ");

// Three sheets, the second one ("دوم") active, with every kind of cell:
//   row 1: "نام" | "قیمت" | "تاریخ" | "ساعت" | "جمع" | "موجود"
//   row 2: kPersian | 25000 as "#,##0" | kDate as "yyyy-mm-dd" | 0.75 as "[$-409]h:mm AM/PM" |
//          =B2*2 with the result 50000 | TRUE
//   row 3: kBlanks | (empty) | (empty) | 3.5 as "0.00" | ="x"&"y" with the result "xy" |
//          kDate as built-in format 14
//   row 4: only column A, the number 7
// The first and third sheets hold other texts.
void write_mixed(const QString& path);

// One sheet whose only cell holds `value` with the number format `code` (or, when `code` is
// empty, the built-in format `builtin_id`).
void write_formatted_number(const QString& path, double value, const QString& code, int builtin_id);

// One sheet using column A only, `rows` rows of text, written in constant-memory mode, which
// stores its texts inline instead of in the shared string table.
void write_single_column_inline(const QString& path, int rows);

// Constant-memory mode again, two sheets with the second ("فروش") active:
//   row 1: "نام" | 5 | " x "
//   row 2: (nothing)
//   row 3: "  " | (empty) | "آخر"
void write_streamed_second_sheet(const QString& path);

// One part of a zip archive.
struct Part {
    QString name;
    QByteArray data;
};

struct ZipOptions {
    QString password;     // parts encrypted with AES-256 when set
    bool stored = false;  // no compression
};

// Writes the parts as a zip archive with libzip.
void write_zip(const QString& path, const QList<Part>& parts, const ZipOptions& options = {});
QByteArray zip_bytes(const QList<Part>& parts);

// One sheet of a package: the XML inside its <sheetData>.
struct SheetPart {
    QString title;
    QByteArray rows;
    bool tab_selected = false;
    QByteArray dimension;  // the ref of <dimension>, none when empty
};

// A workbook package laid out the way the writers lay theirs out.
struct PackageShape {
    QList<SheetPart> sheets;
    // openpyxl names parts by absolute paths ("/xl/worksheets/sheet1.xml").
    bool absolute_targets = false;
    int active_tab = -1;  // no workbookView when below 0
    // The inner XML of each <si>; no shared strings part when empty.
    QList<QByteArray> shared_strings;
    // <numFmt> elements and the numFmtId of each cell format; no styles part when both are empty.
    QByteArray number_formats;
    QList<int> cell_formats;
    // Writes every element of the package's own with this prefix ("x:"), as the Open XML SDK
    // does; the sheets' rows are written as given.
    QByteArray prefix;
};

QList<Part> package_parts(const PackageShape& shape);

// The parts zipped by hand, stored, with the headers of `claimed` claiming `claimed_size`
// bytes inflated (a zip64 entry when it passes 4 GB), which libzip would never write.
QByteArray zip_with_claimed_size(const QList<Part>& parts, const QString& claimed,
                                 quint64 claimed_size);

// Workbooks as the writers lay them out, each described where it is built:
//   openpyxl: absolute part names, shared strings, a header and 8 products.
//   active_tab: three sheets, activeTab names the third, no sheet view is selected.
//   tab_selected: no workbook view; the second sheet's view is selected.
//   inline: inline strings only (one of rich runs), no shared strings or styles part.
//   rich_shared: shared strings with rich runs, a phonetic guide, an escaped line break.
//   dates: built-in and custom date formats against number formats, by cell style.
//   formulas: a text formula result, booleans, an error, a formula without a result.
//   no_references: rows and cells without r.
//   sparse: rows 2 and 5 only, cells A and D, a styled empty cell.
//   prefixed: every element with the "x:" prefix.
//   iso_dates: cells of type d.
PackageShape writer_shape(const QString& name);
QStringList writer_shape_names();

// The small workbooks of every shape the reader meets, by file name, for the fuzzer's seed
// corpus and the tests.
QList<Part> seed_workbooks();

}  // namespace fixtures
