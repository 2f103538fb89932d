// SPDX-License-Identifier: GPL-3.0-or-later
// Reading workbooks cell by cell, refusing files that are not workbooks, and saving safely.
#include "fixture_workbooks.h"
#include "workbook/number_format.h"
#include "workbook/sheet_reader.h"
#include "workbook/sheet_stream.h"
#include "workbook/workbook_writer.h"
#include "workbook/xml_reader.h"
#include "workbook/zip_archive.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

using workbook::Cell;
using workbook::SheetReader;
using workbook::SheetStream;
using workbook::WorkbookError;
using workbook::WorkbookWriter;
using Kind = workbook::Cell::Kind;

Q_DECLARE_METATYPE(QList<QVariant>)

namespace {

// The serial day number Excel stores for a date.
double serial(const QDate& date) { return QDate(1899, 12, 30).daysTo(date); }

QByteArray read_all(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// One part of a saved workbook, read with unzip rather than with our own reader.
QString zip_part(const QString& path, const QString& part) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, part});
    if (!unzip.waitForFinished(30000)) return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// A cell as a short text: "t:" text, "n:" number, "d:" date or time, "o:" other, "-" empty.
QString describe(const Cell& cell) {
    switch (cell.kind) {
        case Kind::Empty:
            return QStringLiteral("-");
        case Kind::Text:
            return QStringLiteral("t:") + cell.text;
        case Kind::Number:
            return QStringLiteral("n:") + QString::number(cell.number, 'g', 15);
        case Kind::DateTime:
            return QStringLiteral("d:") + QString::number(cell.number, 'g', 15);
        case Kind::Other:
            return QStringLiteral("o:") + cell.text;
    }
    return {};
}

// Every row of the sheet as "N: cell | cell | ...", N counted from 1.
QStringList describe(const SheetReader& reader) {
    QStringList rows;
    for (int r = 0; r < reader.row_count(); ++r) {
        QStringList cells;
        for (const Cell& cell : reader.row(r)) cells << describe(cell);
        rows << QStringLiteral("%1: %2").arg(r + 1).arg(cells.join(QStringLiteral(" | ")));
    }
    return rows;
}

QList<fixtures::Part> without(QList<fixtures::Part> parts, const QString& name) {
    parts.removeIf([&](const fixtures::Part& part) { return part.name == name; });
    return parts;
}

QList<fixtures::Part> replaced(QList<fixtures::Part> parts, const QString& name,
                               const QByteArray& data) {
    for (fixtures::Part& part : parts) {
        if (part.name == name) part.data = data;
    }
    return parts;
}

QList<fixtures::Part> one_sheet(const QByteArray& rows) {
    fixtures::PackageShape shape;
    fixtures::SheetPart sheet;
    sheet.title = QStringLiteral("Sheet1");
    sheet.rows = rows;
    shape.sheets = {sheet};
    return fixtures::package_parts(shape);
}

const QString kSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");

// The text with every isolated run (from U+2066, U+2067 or U+2068 to its U+2069) taken out:
// what a reader meets as the Persian sentence itself.
QString outside_isolates(const QString& text) {
    QString outside;
    int depth = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x2066 && c.unicode() <= 0x2068) {
            ++depth;
        } else if (c.unicode() == 0x2069) {
            depth = std::max(0, depth - 1);
        } else if (depth == 0) {
            outside += c;
        }
    }
    return outside;
}

// A refusal the reader makes itself is Persian: a Latin letter may come only inside an
// isolated run (a path, a part's name, a cell reference, an engine's own message).
void check_persian_refusal(const QString& text) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QVERIFY2(!outside_isolates(text).contains(latin), qPrintable(text));
    QVERIFY2(!text.isEmpty() && text.at(0).script() == QChar::Script_Arabic, qPrintable(text));
}

// The text a read of these bytes fails with, or "read" when it does not fail.
QString failure_of(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    file.close();
    try {
        const SheetReader reader(path);
        return QStringLiteral("read");
    } catch (const WorkbookError& e) {
        return e.text();
    }
}

}  // namespace

class TestWorkbook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

  private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void reads_every_kind_of_cell_from_the_active_sheet() {
        const QString file = path(QStringLiteral("mixed.xlsx"));
        fixtures::write_mixed(file);
        const SheetReader reader(file);
        QCOMPARE(reader.sheet_title(), QStringLiteral("دوم"));
        QCOMPARE(reader.row_count(), 4);
        QCOMPARE(reader.column_count(), 6);

        const workbook::Row header = reader.row(0);
        QCOMPARE(header.size(), 6);
        QCOMPARE(header[0].kind, Kind::Text);
        QCOMPARE(header[0].text, QStringLiteral("نام"));
        QCOMPARE(header[5].text, QStringLiteral("موجود"));

        const workbook::Row first = reader.row(1);
        QCOMPARE(first.size(), 6);
        QCOMPARE(first[0].kind, Kind::Text);
        QCOMPARE(first[0].text, fixtures::kPersian);
        QCOMPARE(first[1].kind, Kind::Number);
        QCOMPARE(first[1].number, 25000.0);
        QCOMPARE(first[2].kind, Kind::DateTime);
        QCOMPARE(first[2].number, serial(fixtures::kDate));
        QCOMPARE(first[3].kind, Kind::DateTime);
        QCOMPARE(first[3].number, 0.75);
        QCOMPARE(first[4].kind, Kind::Number);
        QCOMPARE(first[4].number, 50000.0);
        QCOMPARE(first[5].kind, Kind::Other);
        QCOMPARE(first[5].text, QStringLiteral("TRUE"));
        QCOMPARE(first[5].number, 1.0);

        const workbook::Row second = reader.row(2);
        QCOMPARE(second.size(), 6);
        QCOMPARE(second[0].kind, Kind::Text);
        QCOMPARE(second[0].text, fixtures::kBlanks);
        QCOMPARE(second[1].kind, Kind::Empty);
        QCOMPARE(second[2].kind, Kind::Empty);
        QCOMPARE(second[3].kind, Kind::Number);
        QCOMPARE(second[3].number, 3.5);
        QCOMPARE(second[4].kind, Kind::Text);
        QCOMPARE(second[4].text, QStringLiteral("xy"));
        QCOMPARE(second[5].kind, Kind::DateTime);
        QCOMPARE(second[5].number, serial(fixtures::kDate));

        const workbook::Row last = reader.row(3);
        QCOMPARE(last.size(), 6);
        QCOMPARE(last[0].kind, Kind::Number);
        QCOMPARE(last[0].number, 7.0);
        for (int c = 1; c < 6; ++c) QCOMPARE(last[c].kind, Kind::Empty);

        QVERIFY_THROWS_EXCEPTION(WorkbookError, reader.row(4));
        QVERIFY_THROWS_EXCEPTION(WorkbookError, reader.row(-1));
    }

    void tells_date_formats_from_number_formats_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("builtin_id");
        QTest::addColumn<bool>("is_date");
        QTest::newRow("0.00") << "0.00" << 0 << false;
        QTest::newRow("#,##0") << "#,##0" << 0 << false;
        QTest::newRow("percent") << "0%" << 0 << false;
        QTest::newRow("scientific") << "0.00E+00" << 0 << false;
        QTest::newRow("colour") << "[Red]#,##0.00" << 0 << false;
        QTest::newRow("quoted words") << "0\" days\"" << 0 << false;
        QTest::newRow("quoted Persian") << "#,##0 \"تومان\"" << 0 << false;
        QTest::newRow("escaped letters") << "0\\h\\s" << 0 << false;
        QTest::newRow("padding and fill") << "_(* #,##0_)" << 0 << false;
        QTest::newRow("currency locale") << "[$$-409]#,##0.00" << 0 << false;
        QTest::newRow("yyyy-mm-dd") << "yyyy-mm-dd" << 0 << true;
        QTest::newRow("locale, date and time") << "[$-409]d/m/yy h:mm" << 0 << true;
        QTest::newRow("long date") << "[$-F800]dddd, mmmm dd, yyyy" << 0 << true;
        QTest::newRow("minutes and seconds") << "mm:ss" << 0 << true;
        QTest::newRow("elapsed hours") << "[h]:mm" << 0 << true;
        QTest::newRow("elapsed only") << "[hh]" << 0 << true;
        QTest::newRow("builtin 2 (0.00)") << "" << 2 << false;
        QTest::newRow("builtin 3 (#,##0)") << "" << 3 << false;
        QTest::newRow("builtin 10 (0.00%)") << "" << 10 << false;
        QTest::newRow("builtin 14") << "" << 14 << true;
        QTest::newRow("builtin 18") << "" << 18 << true;
        QTest::newRow("builtin 22") << "" << 22 << true;
        QTest::newRow("builtin 45") << "" << 45 << true;
        QTest::newRow("builtin 47") << "" << 47 << true;
        QTest::newRow("builtin 49 (text)") << "" << 49 << false;
    }
    void tells_date_formats_from_number_formats() {
        QFETCH(QString, code);
        QFETCH(int, builtin_id);
        QFETCH(bool, is_date);
        const QString file = path(QStringLiteral("format.xlsx"));
        fixtures::write_formatted_number(file, 45000.25, code, builtin_id);
        const SheetReader reader(file);
        QCOMPARE(reader.row_count(), 1);
        const workbook::Row row = reader.row(0);
        QCOMPARE(row.size(), 1);
        QCOMPARE(row[0].kind, is_date ? Kind::DateTime : Kind::Number);
        QCOMPARE(row[0].number, 45000.25);
        if (!code.isEmpty()) QCOMPARE(workbook::is_date_format_code(code.toStdString()), is_date);
    }

    void a_single_column_sheet_gives_one_cell_per_row() {
        const QString file = path(QStringLiteral("single.xlsx"));
        fixtures::write_single_column_inline(file, 3);
        const SheetReader reader(file);
        QCOMPARE(reader.row_count(), 3);
        QCOMPARE(reader.column_count(), 1);
        for (int r = 0; r < 3; ++r) {
            const workbook::Row row = reader.row(r);
            QCOMPARE(row.size(), 1);
            QCOMPARE(row[0].kind, Kind::Text);
            QCOMPARE(row[0].text, QStringLiteral("ردیف %1").arg(r + 1));
        }
    }

    void reads_inline_texts_of_the_active_sheet() {
        const QString file = path(QStringLiteral("streamed.xlsx"));
        fixtures::write_streamed_second_sheet(file);
        QVERIFY(zip_part(file, QStringLiteral("xl/worksheets/sheet2.xml"))
                    .contains(QStringLiteral("inlineStr")));
        const SheetReader reader(file);
        QCOMPARE(reader.sheet_title(), QStringLiteral("فروش"));
        QCOMPARE(reader.row_count(), 3);
        QCOMPARE(reader.column_count(), 3);
        const workbook::Row first = reader.row(0);
        QCOMPARE(first[0].kind, Kind::Text);
        QCOMPARE(first[0].text, QStringLiteral("نام"));
        QCOMPARE(first[1].kind, Kind::Number);
        QCOMPARE(first[1].number, 5.0);
        QCOMPARE(first[2].text, QStringLiteral(" x "));
        for (const Cell& cell : reader.row(1)) QCOMPARE(cell.kind, Kind::Empty);
        const workbook::Row last = reader.row(2);
        QCOMPARE(last[0].kind, Kind::Text);
        QCOMPARE(last[0].text, QStringLiteral("  "));
        QCOMPARE(last[1].kind, Kind::Empty);
        QCOMPARE(last[2].text, QStringLiteral("آخر"));
    }

    void refuses_files_that_are_not_workbooks_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("mentions");
        const QString real = path(QStringLiteral("real.xlsx"));
        fixtures::write_mixed(real);
        const QByteArray xlsx = read_all(real);
        QVERIFY(xlsx.size() > 1000);
        QByteArray corrupt = xlsx;
        for (qsizetype i = corrupt.size() / 4; i < corrupt.size() * 3 / 4; ++i) corrupt[i] = 'x';

        const QString unreadable = QStringLiteral("فایل اکسل خوانا نیست: ");
        const QString cut_short =
            unreadable +
            QStringLiteral(
                "فایل فشرده‌ی درستی نیست یا نیمه‌کاره مانده "
                "است");
        const QString no_sheet = QStringLiteral(
            "این فایل، فایل اکسل نیست: هیچ برگه‌ای در آن "
            "پیدا "
            "نشد");
        QTest::newRow("renamed text file")
            << QByteArray("name,price\nchai,20000\n") << true
            << QStringLiteral(
                   "این فایل، فایل اکسل نیست (فایل فشرده‌ای که "
                   "اکسل می‌سازد نیست): ");
        QTest::newRow("old xls") << QByteArray(
                                        "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1junk after the signature",
                                        33)
                                 << true
                                 << QStringLiteral(
                                        "این فایل اکسل به قالب قدیمی \u2066.xls\u2069 "
                                        "است؛ نخست آن را در اکسل به قالب "
                                        "\u2066.xlsx\u2069 ذخیره کنید: ");
        QTest::newRow("truncated zip") << xlsx.left(xlsx.size() / 2) << true << cut_short;
        QTest::newRow("corrupt zip") << corrupt << true << unreadable;
        QTest::newRow("zip header only") << QByteArray("PK\x03\x04", 4) << true << cut_short;
        QTest::newRow("empty zip archive")
            << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << true << no_sheet;
        // A zip holding only hello.txt.
        QTest::newRow("zip of something else")
            << QByteArray::fromHex(
                   "504b030414000000000077a7945dac2a93d802000000020000000900000068656c6c6f2e7478"
                   "746869504b0102140314000000000077a7945dac2a93d80200000002000000090000000000"
                   "00000000000080010000000068656c6c6f2e747874504b050600000000010001003700000029"
                   "0000000000")
            << true << no_sheet;
        QTest::newRow("empty file")
            << QByteArray() << true << QStringLiteral("فایل خالی است و فایل اکسل نیست: ");
        QTest::newRow("missing file") << QByteArray() << false << QStringLiteral("فایل پیدا نشد: ");
    }
    void refuses_files_that_are_not_workbooks() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, create);
        QFETCH(QString, mentions);
        const QString file = path(QStringLiteral("not_a_workbook.xlsx"));
        QFile::remove(file);
        if (create) write_bytes(file, bytes);
        try {
            SheetReader reader(file);
            QFAIL("the file was read as a workbook");
        } catch (const WorkbookError& e) {
            QVERIFY2(e.text().startsWith(mentions), qPrintable(e.text()));
            check_persian_refusal(e.text());
            // A refusal that names the file names it whole, isolated left to right.
            if (!mentions.startsWith(QStringLiteral("فایل اکسل خوانا")) &&
                !mentions.startsWith(QStringLiteral("این فایل، فایل اکسل نیست:"))) {
                QVERIFY2(e.text().endsWith(QChar(0x2066) + file + QChar(0x2069)),
                         qPrintable(e.text()));
            }
            QCOMPARE(QString::fromStdString(e.what()), e.text());
        }
    }

    void reads_what_writers_write_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("rows");
        QStringList products{QStringLiteral("1: t:نام محصول | t:قیمت")};
        for (int i = 1; i <= 8; ++i) {
            products << QStringLiteral("%1: t:محصول %2 | n:%3").arg(i + 1).arg(i).arg(i * 1000);
        }
        QTest::newRow("openpyxl") << "openpyxl"
                                  << "Sheet" << products;
        QTest::newRow("activeTab only") << "active_tab"
                                        << "three" << QStringList{"1: t:third"};
        QTest::newRow("tabSelected only") << "tab_selected"
                                          << "two" << QStringList{"1: t:second"};
        QTest::newRow("inline strings only")
            << "inline"
            << "Sheet1" << QStringList{"1: t:چای | n:12000", "2: t:Café  | -"};
        QTest::newRow("shared strings with rich runs")
            << "rich_shared"
            << "Sheet1" << QStringList{QStringLiteral("1: t:قهوه ترک | t:東京 | t:line\rbreak")};
        QTest::newRow("date formats")
            << "dates"
            << "Sheet1"
            << QStringList{
                   "1: n:45000.5 | d:45000.5 | d:45000.5 | n:45000.5 | d:45000.5 | "
                   "n:45000.5 | n:45000.5 | d:45000.5"};
        QTest::newRow("formula results, booleans, errors")
            << "formulas"
            << "Sheet1" << QStringList{"1: t:ab | n:6 | o:TRUE | o:FALSE | o:#DIV/0! | o:"};
        QTest::newRow("rows and cells without r")
            << "no_references"
            << "Sheet1"
            << QStringList{"1: t:a | n:1 | - | -", "2: - | - | - | -", "3: n:3 | - | n:33 | n:4",
                           "4: t:last | - | - | -"};
        QTest::newRow("sparse rows")
            << "sparse"
            << "Sheet1"
            << QStringList{"1: - | - | - | -", "2: t:x | - | - | n:4", "3: - | - | - | -",
                           "4: - | - | - | -", "5: - | - | - | n:-2500"};
        QTest::newRow("prefixed elements") << "prefixed"
                                           << "Sheet1" << QStringList{"1: t:prefixed | n:7"};
        QTest::newRow("ISO dates") << "iso_dates"
                                   << "Sheet1" << QStringList{"1: d:45371 | d:45371.75"};
    }
    void reads_what_writers_write() {
        QFETCH(QString, shape);
        QFETCH(QString, title);
        QFETCH(QStringList, rows);
        const QString file = path(shape + QStringLiteral(".xlsx"));
        fixtures::write_zip(file, fixtures::package_parts(fixtures::writer_shape(shape)));
        const SheetReader reader(file);
        QCOMPARE(reader.sheet_title(), title);
        QCOMPARE(describe(reader), rows);
    }

    // Found by the fuzzer: a row inside a cell once placed the cell before the row's first
    // column when the outer cell ended.
    void a_row_inside_a_cell_is_read_as_a_row() {
        const QString file = path(QStringLiteral("nested.xlsx"));
        fixtures::write_zip(file, one_sheet("<row r=\"1\"><c r=\"B1\"><v>5</v><row r=\"2\">"
                                            "<c r=\"A2\"><v>1</v></c></row></c></row>"));
        QCOMPARE(describe(SheetReader(file)), (QStringList{"1: -", "2: n:1"}));
    }

    void a_relationship_may_climb_folders() {
        // The workbook in a folder of its own, its sheet named from there with "../".
        QList<fixtures::Part> parts = fixtures::package_parts(fixtures::writer_shape("inline"));
        for (fixtures::Part& part : parts) {
            if (part.name == QLatin1String("_rels/.rels")) {
                part.data.replace("xl/workbook.xml", "/book/main.xml");
            } else if (part.name == QLatin1String("xl/workbook.xml")) {
                part.name = QStringLiteral("book/main.xml");
            } else if (part.name == QLatin1String("xl/_rels/workbook.xml.rels")) {
                part.name = QStringLiteral("book/_rels/main.xml.rels");
                part.data.replace("worksheets/sheet1.xml", "./../xl/worksheets/sheet%31.xml");
            }
        }
        const QString file = path(QStringLiteral("climb.xlsx"));
        fixtures::write_zip(file, parts);
        QCOMPARE(describe(SheetReader(file)),
                 (QStringList{"1: t:چای | n:12000", "2: t:Café  | -"}));
    }

    void refuses_hostile_files_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mentions");
        const QList<fixtures::Part> good =
            fixtures::package_parts(fixtures::writer_shape("openpyxl"));
        const QByteArray zipped = fixtures::zip_bytes(good);
        const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        const QByteArray long_text(40000, 'a');

        QTest::newRow("not a zip")
            << QByteArray("just some text")
            << QStringLiteral(
                   "این فایل، فایل اکسل نیست (فایل فشرده‌ای که "
                   "اکسل");
        QTest::newRow("truncated")
            << zipped.left(zipped.size() / 2) << QStringLiteral("نیمه‌کاره");
        QTest::newRow("cut at the end")
            << zipped.chopped(10) << QStringLiteral("نیمه‌کاره");
        QTest::newRow("old xls") << ole + QByteArray(600, '\0') + "W\0o\0r\0k\0b\0o\0o\0k\0"
                                 << QStringLiteral("به قالب قدیمی \u2066.xls\u2069");
        QTest::newRow("password-protected")
            << ole + QByteArray(600, '\0') +
                   QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32)
            << QStringLiteral("با رمز عبور قفل شده است");
        {
            // The compound file's header names its directory's first sector, here past the
            // first 64 KB, as in a large password-protected workbook.
            QByteArray far = ole + QByteArray(512 - 8, '\0');
            far[0x1E] = 9;  // 512-byte sectors
            far[0x30] = char(200);
            far += QByteArray(201 * 512 - far.size(), '\0');
            far += QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
            far += QByteArray(1024, '\0');
            QTest::newRow("password-protected, directory far in")
                << far << QStringLiteral("قفل شده");
        }
        QByteArray changed = fixtures::zip_bytes(good);
        {
            // A stored package with one digit of the sheet changed: the XML stays whole, the
            // checksum no longer matches.
            QTemporaryDir dir;
            fixtures::ZipOptions stored;
            stored.stored = true;
            fixtures::write_zip(dir.filePath(QStringLiteral("s.xlsx")), good, stored);
            changed = read_all(dir.filePath(QStringLiteral("s.xlsx")));
            const qsizetype at = changed.indexOf("<v>8000</v>");
            QVERIFY(at > 0);
            changed[at + 3] = '9';
        }
        QTest::newRow("checksum mismatch")
            << changed << QStringLiteral("کد وارسی بخش \u2066xl/worksheets/sheet1.xml\u2069 جور");
        QTest::newRow("missing sheet part")
            << fixtures::zip_bytes(without(good, kSheetPart))
            << QStringLiteral("بخش \u2066xl/worksheets/sheet1.xml\u2069 در فایل نیست");
        QTest::newRow("malformed sheet")
            << fixtures::zip_bytes(
                   replaced(good, kSheetPart, "<worksheet><sheetData><row></sheetData>"))
            << QStringLiteral(
                   "متن بخش \u2066xl/worksheets/sheet1.xml\u2069 درست‌ساخت نیست "
                   "(سطر "
                   "1");
        QTest::newRow("malformed workbook")
            << fixtures::zip_bytes(
                   replaced(good, QStringLiteral("xl/workbook.xml"), "<workbook><sheets>"))
            << QStringLiteral(
                   "متن بخش \u2066xl/workbook.xml\u2069 درست‌ساخت نیست");
        QTest::newRow("document type")
            << fixtures::zip_bytes(replaced(
                   good, kSheetPart,
                   "<!DOCTYPE w [<!ENTITY a \"aaaa\">]><worksheet><sheetData/></worksheet>"))
            << QStringLiteral("نوع سند (\u2066DOCTYPE\u2069) تعریف می‌کند");
        QList<fixtures::Part> chart = good;
        for (fixtures::Part& part : chart) {
            if (part.name == QLatin1String("xl/_rels/workbook.xml.rels"))
                part.data.replace("/worksheet\"", "/chartsheet\"");
        }
        QTest::newRow("chart sheet active")
            << fixtures::zip_bytes(chart) << QStringLiteral("برگه سلول‌ها نیست");
        QTest::newRow("no sheets")
            << fixtures::zip_bytes(replaced(good, QStringLiteral("xl/workbook.xml"),
                                            "<workbook><sheets/></workbook>"))
            << QStringLiteral("هیچ برگه‌ای در آن پیدا نشد");
        QTest::newRow("entry over 4 GB")
            << fixtures::zip_with_claimed_size(good, kSheetPart, quint64(5) << 30)
            << QStringLiteral("5120 مگابایت است، بیش از 2048");
        QTest::newRow("40,000-character inline cell")
            << fixtures::zip_bytes(one_sheet("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>" +
                                             long_text + "</t></is></c></row>"))
            << QStringLiteral("سلول \u2066A2\u2069 بیش از 32767 نویسه دارد");
        QTest::newRow("40,000-character formula result")
            << fixtures::zip_bytes(one_sheet("<row r=\"3\"><c r=\"B3\" t=\"str\"><v>" + long_text +
                                             "</v></c></row>"))
            << QStringLiteral("سلول \u2066B3\u2069 بیش از 32767 نویسه دارد");
        fixtures::PackageShape long_shared = fixtures::writer_shape("openpyxl");
        long_shared.shared_strings.append("<t>" + long_text + "</t>");
        QTest::newRow("40,000-character shared string")
            << fixtures::zip_bytes(fixtures::package_parts(long_shared))
            << QStringLiteral("رشته مشترک شماره 10 بیش از 32767 نویسه");
        QTest::newRow("shared string that is not there")
            << fixtures::zip_bytes(replaced(good, kSheetPart,
                                            "<worksheet><sheetData><row><c t=\"s\"><v>99</v></c>"
                                            "</row></sheetData></worksheet>"))
            << QStringLiteral("سلول \u2066A1\u2069 مقدار «\u206899\u2069» را دارد، که شماره");
        QTest::newRow("column past XFD")
            << fixtures::zip_bytes(one_sheet("<row><c r=\"XFE1\"><v>1</v></c></row>"))
            << QStringLiteral("«\u2068XFE1\u2069» نشانی سلولی از برگه نیست");
        // Found by the fuzzer: expat reports the end of an empty element after its start failed.
        // The refused cell comes first in its row, where a stray end would place it before
        // column A; after a cell it would only overwrite that cell, unseen.
        QTest::newRow("empty cell with an empty reference")
            << fixtures::zip_bytes(one_sheet("<row><c r=\"\"/><c r=\"B1\"><v>1</v></c></row>"))
            << QStringLiteral("«» نشانی سلولی از برگه نیست");
        QTest::newRow("row 0") << fixtures::zip_bytes(
                                      one_sheet("<row r=\"0\"><c><v>1</v></c></row>"))
                               << QStringLiteral("شماره ردیف «\u20680\u2069» ردیفی از برگه نیست");
        QTest::newRow("number that is not one")
            << fixtures::zip_bytes(one_sheet("<row><c r=\"B1\"><v>12abc</v></c></row>"))
            << QStringLiteral("سلول \u2066B1\u2069 مقدار «\u206812abc\u2069» را دارد، که عدد نیست");
    }
    void refuses_hostile_files() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mentions);
        const QString failure = failure_of(bytes, path(QStringLiteral("hostile.xlsx")));
        QVERIFY2(failure.contains(mentions), qPrintable(failure));
        check_persian_refusal(failure);
        // The same bytes from memory fail the same way.
        try {
            SheetStream stream = SheetStream::from_bytes(bytes);
            workbook::SheetRow row;
            while (stream.read(row) != SheetStream::Read::End) {
            }
            QFAIL("the bytes were read as a workbook");
        } catch (const WorkbookError& e) {
            QVERIFY2(e.text().contains(mentions), qPrintable(e.text()));
        }
    }

    // A handler that fails stops the parse at that event: expat may still report an event or
    // two (the end of an empty element whose start failed), which must not reach the handler,
    // since it is halfway through the event that failed.
    void no_event_reaches_a_handler_after_it_failed_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("fails_at");
        QTest::addColumn<QStringList>("seen");
        QTest::newRow("start of an empty element")
            << QByteArray("<r><a/><b/></r>") << "start a" << QStringList{"start r", "start a"};
        QTest::newRow("start of an empty element after a sibling")
            << QByteArray("<r><a></a><b/><c/></r>") << "start b"
            << QStringList{"start r", "start a", "end a", "start b"};
        QTest::newRow("end of an element") << QByteArray("<r><a/><b/></r>") << "end a"
                                           << QStringList{"start r", "start a", "end a"};
        QTest::newRow("text") << QByteArray("<r><a>x</a><b/></r>") << "text x"
                              << QStringList{"start r", "start a", "text x"};
    }
    void no_event_reaches_a_handler_after_it_failed() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, fails_at);
        QFETCH(QStringList, seen);
        struct Recorder final : workbook::XmlHandler {
            QString fails_at;
            QStringList seen;
            void record(const QString& event) {
                seen << event;
                if (event == fails_at) throw WorkbookError(QStringLiteral("refused"));
            }
            void start_element(std::string_view name, const workbook::XmlAttributes&) override {
                record(QStringLiteral("start ") + QString::fromUtf8(name.data(), name.size()));
            }
            void end_element(std::string_view name) override {
                record(QStringLiteral("end ") + QString::fromUtf8(name.data(), name.size()));
            }
            void characters(std::string_view text) override {
                record(QStringLiteral("text ") + QString::fromUtf8(text.data(), text.size()));
            }
        } recorder;
        recorder.fails_at = fails_at;
        auto archive = workbook::ZipArchive::open_bytes(
            fixtures::zip_bytes({{QStringLiteral("part.xml"), xml}}), workbook::ReadLimits{});
        workbook::XmlReader reader(archive->open(QStringLiteral("part.xml")), recorder);
        try {
            reader.read_to_end();
            QFAIL("the handler's failure was not thrown");
        } catch (const WorkbookError& e) {
            QCOMPARE(e.text(), QStringLiteral("refused"));
        }
        QCOMPARE(recorder.seen, seen);
    }

    void refuses_a_workbook_encrypted_in_its_zip() {
        if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) QSKIP("libzip writes no AES");
        const QString file = path(QStringLiteral("aes.xlsx"));
        fixtures::ZipOptions options;
        options.password = QStringLiteral("secret");
        fixtures::write_zip(file, fixtures::package_parts(fixtures::writer_shape("openpyxl")),
                            options);
        const QString failure = failure_of(read_all(file), file + QStringLiteral(".copy"));
        QVERIFY2(failure.startsWith(QStringLiteral("فایل اکسل با رمز عبور قفل شده است")),
                 qPrintable(failure));
        check_persian_refusal(failure);
    }

    // A sheet of blanks packs about a thousand times; reading stops long before its end.
    void stops_a_zip_bomb() {
        QByteArray blanks(256 << 20, ' ');
        const QByteArray head = "<worksheet><sheetData>";
        blanks.replace(0, head.size(), head);
        QList<fixtures::Part> parts = replaced(
            fixtures::package_parts(fixtures::writer_shape("openpyxl")), kSheetPart, blanks);
        const QString file = path(QStringLiteral("bomb.xlsx"));
        fixtures::write_zip(file, parts);
        parts.clear();
        blanks.clear();
        QVERIFY(QFileInfo(file).size() < (1 << 20));
        try {
            SheetStream stream(file);
            workbook::SheetRow row;
            while (stream.read(row) != SheetStream::Read::End) {
            }
            QFAIL("the bomb was read to its end");
        } catch (const WorkbookError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("به بمب فشرده می‌ماند")),
                     qPrintable(e.text()));
            QVERIFY2(e.text().contains(QStringLiteral("بیش از 500 برابر")), qPrintable(e.text()));
            check_persian_refusal(e.text());
        }
    }

    void stops_at_the_limit_of_inflated_bytes() {
        const QString file = path(QStringLiteral("limited.xlsx"));
        fixtures::write_zip(file, fixtures::package_parts(fixtures::writer_shape("openpyxl")));
        workbook::ReadLimits limits;
        limits.max_total_bytes = 2000;
        try {
            SheetStream stream(file, limits);
            workbook::SheetRow row;
            while (stream.read(row) != SheetStream::Read::End) {
            }
            QFAIL("read past the limit");
        } catch (const WorkbookError& e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("فایل اکسل هنگام باز شدن از")),
                     qPrintable(e.text()));
            check_persian_refusal(e.text());
        }
        limits = {};
        limits.max_part_bytes = 100;  // the relationships alone state more
        QVERIFY_THROWS_EXCEPTION(WorkbookError, SheetStream(file, limits));
    }

    // The shared strings come first, in chunks, then one row per call; the sheet's own
    // statement of its size and the bytes read are there for progress.
    void streams_row_by_row() {
        fixtures::PackageShape shape;
        fixtures::SheetPart sheet;
        sheet.title = QStringLiteral("big");
        sheet.dimension = "A1:B3001";
        for (int i = 0; i < 3000; ++i) {
            shape.shared_strings.append("<t>name " + QByteArray::number(i) + " " +
                                        QByteArray(40, 'x') + "</t>");
            const QByteArray r = QByteArray::number(i + 2);
            sheet.rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\" t=\"s\"><v>" +
                          QByteArray::number(i) + "</v></c><c r=\"B" + r + "\"><v>" +
                          QByteArray::number(i) + ".5</v></c></row>";
        }
        shape.sheets = {sheet};
        const QString file = path(QStringLiteral("stream.xlsx"));
        fixtures::write_zip(file, fixtures::package_parts(shape));

        SheetStream stream(file);
        QCOMPARE(stream.sheet_title(), QStringLiteral("big"));
        QCOMPARE(stream.stated_row_count(), 3001);
        QVERIFY(stream.bytes_total() > 3000 * 60);
        workbook::SheetRow row;
        int more_before_rows = 0;
        QList<int> indexes;
        qint64 last_bytes = 0;
        for (;;) {
            const SheetStream::Read read = stream.read(row);
            QVERIFY(stream.bytes_read() >= last_bytes);
            last_bytes = stream.bytes_read();
            if (read == SheetStream::Read::End) break;
            if (read == SheetStream::Read::More && indexes.isEmpty()) ++more_before_rows;
            if (read != SheetStream::Read::Row) continue;
            indexes << row.index;
            QCOMPARE(row.cells.size(), 2);
            const int i = row.index - 1;
            QCOMPARE(row.cells[0].text, QStringLiteral("name %1 ").arg(i) + QString(40, 'x'));
            QCOMPARE(row.cells[1].number, i + 0.5);
        }
        QVERIFY(more_before_rows >= 2);  // the strings took more than one chunk
        QCOMPARE(indexes.size(), 3000);
        QCOMPARE(indexes.first(), 1);
        QCOMPARE(indexes.last(), 3000);
        QCOMPARE(last_bytes, stream.bytes_total());
        QCOMPARE(stream.read(row), SheetStream::Read::End);
    }

    void refuses_a_folder() { QVERIFY_THROWS_EXCEPTION(WorkbookError, SheetReader{m_dir.path()}); }

    void written_workbook_reads_back() {
        const QString file = path(QStringLiteral("products.xlsx"));
        WorkbookWriter writer(QStringLiteral("محصولات"));
        writer.append_row({QStringLiteral("نام محصول"), QStringLiteral("قیمت (تومان)")});
        writer.append_row(
            {QStringLiteral(" قهوه "), 25000.0, QVariant(), QStringLiteral("1403/01/01")});
        writer.append_row({QStringLiteral("چای"), qlonglong(12000), QStringLiteral("admin")});
        writer.append_row({});
        writer.append_row({42, 0.5});
        writer.save(file);

        const SheetReader reader(file);
        QCOMPARE(reader.sheet_title(), QStringLiteral("محصولات"));
        QCOMPARE(reader.row_count(), 5);
        QCOMPARE(reader.column_count(), 4);
        const workbook::Row header = reader.row(0);
        QCOMPARE(header[1].text, QStringLiteral("قیمت (تومان)"));
        QCOMPARE(header[2].kind, Kind::Empty);
        const workbook::Row coffee = reader.row(1);
        QCOMPARE(coffee[0].text, QStringLiteral(" قهوه "));
        QCOMPARE(coffee[1].kind, Kind::Number);
        QCOMPARE(coffee[1].number, 25000.0);
        QCOMPARE(coffee[2].kind, Kind::Empty);
        QCOMPARE(coffee[3].text, QStringLiteral("1403/01/01"));
        const workbook::Row tea = reader.row(2);
        QCOMPARE(tea[1].kind, Kind::Number);
        QCOMPARE(tea[1].number, 12000.0);
        QCOMPARE(tea[2].text, QStringLiteral("admin"));
        for (const Cell& cell : reader.row(3)) QCOMPARE(cell.kind, Kind::Empty);
        const workbook::Row numbers = reader.row(4);
        QCOMPARE(numbers[0].kind, Kind::Number);
        QCOMPARE(numbers[0].number, 42.0);
        QCOMPARE(numbers[1].number, 0.5);

        const QString book = zip_part(file, QStringLiteral("xl/workbook.xml"));
        QVERIFY2(book.contains(QStringLiteral("name=\"محصولات\"")), qPrintable(book));
        const QString sheet = zip_part(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY2(sheet.contains(QStringLiteral("<v>25000</v>")), qPrintable(sheet));
        QVERIFY2(sheet.contains(QStringLiteral("<v>12000</v>")), qPrintable(sheet));
        QVERIFY2(sheet.contains(QStringLiteral("t=\"s\"")) ||
                     sheet.contains(QStringLiteral("t=\"inlineStr\"")),
                 qPrintable(sheet));
        QVERIFY(!sheet.contains(QStringLiteral("<c r=\"C2\"")));
        const QString strings = zip_part(file, QStringLiteral("xl/sharedStrings.xml"));
        QVERIFY2(strings.contains(QStringLiteral("قیمت (تومان)")), qPrintable(strings));

        QCOMPARE(QDir(m_dir.path())
                     .entryList({QStringLiteral(".products*")}, QDir::Files | QDir::Hidden),
                 QStringList());
        QVERIFY(QFileInfo(file).permissions().testFlag(QFileDevice::ReadOther) ||
                QFileInfo(file).permissions().testFlag(QFileDevice::ReadOwner));
    }

    void saving_over_a_file_replaces_it() {
        const QString file = path(QStringLiteral("replaced.xlsx"));
        write_bytes(file, "old contents");
        WorkbookWriter writer(QStringLiteral("Sheet"));
        writer.append_row({QStringLiteral("new")});
        writer.save(file);
        const SheetReader reader(file);
        QCOMPARE(reader.row(0)[0].text, QStringLiteral("new"));
    }

    void failed_save_leaves_nothing_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<QVariant>>("row");
        QTest::addColumn<QString>("place");
        const QList<QVariant> plain{QStringLiteral("a"), 1};
        QTest::newRow("missing folder") << "Sheet" << plain << "no such folder/out.xlsx";
        QTest::newRow("parent is a file") << "Sheet" << plain << "a file/out.xlsx";
        QTest::newRow("path is a folder") << "Sheet" << plain << "a folder";
        QTest::newRow("title too long") << QString(32, QLatin1Char('x')) << plain << "out.xlsx";
        QTest::newRow("title with /") << "a/b" << plain << "out.xlsx";
        QTest::newRow("title with [ ]") << "[x]" << plain << "out.xlsx";
        QTest::newRow("title with ?") << "محصولات?" << plain << "out.xlsx";
        QTest::newRow("title past 31 UTF-16 units")
            << QStringLiteral("😀").repeated(16) << plain << "out.xlsx";
        QTest::newRow("title in apostrophes") << "'x'" << plain << "out.xlsx";
        QTest::newRow("empty title") << "" << plain << "out.xlsx";
        QTest::newRow("not a number")
            << "Sheet" << QList<QVariant>{std::numeric_limits<double>::quiet_NaN()} << "out.xlsx";
        QTest::newRow("infinite") << "Sheet"
                                  << QList<QVariant>{std::numeric_limits<double>::infinity()}
                                  << "out.xlsx";
        QTest::newRow("text too long")
            << "Sheet" << QList<QVariant>{QString(40000, QLatin1Char('a'))} << "out.xlsx";
    }
    void failed_save_leaves_nothing() {
        QFETCH(QString, title);
        QFETCH(QList<QVariant>, row);
        QFETCH(QString, place);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        write_bytes(dir.filePath(QStringLiteral("a file")), "x");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a folder")));
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        WorkbookWriter writer(title);
        writer.append_row(row);
        const QString target = dir.filePath(place);
        try {
            writer.save(target);
            QFAIL("the save was reported as done");
        } catch (const WorkbookError& e) {
            check_persian_refusal(e.text());
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
        QVERIFY(QDir(dir.filePath(QStringLiteral("a folder")))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
        QCOMPARE(read_all(dir.filePath(QStringLiteral("a file"))), QByteArray("x"));
    }

    void reads_a_hundred_thousand_rows() {
        const int rows = 100000;
        const QString file = path(QStringLiteral("large.xlsx"));
        {
            WorkbookWriter writer(QStringLiteral("محصولات"));
            writer.append_row({QStringLiteral("نام محصول"), QStringLiteral("قیمت (تومان)")});
            for (int r = 1; r < rows; ++r) {
                writer.append_row({QStringLiteral("محصول %1").arg(r), double(r * 10)});
            }
            writer.save(file);
        }
        const SheetReader reader(file);
        QCOMPARE(reader.row_count(), rows);
        QCOMPARE(reader.column_count(), 2);
        QCOMPARE(reader.row(0)[0].text, QStringLiteral("نام محصول"));
        for (int r : {1, 54321, rows - 1}) {
            const workbook::Row row = reader.row(r);
            QCOMPARE(row.size(), 2);
            QCOMPARE(row[0].text, QStringLiteral("محصول %1").arg(r));
            QCOMPARE(row[1].kind, Kind::Number);
            QCOMPARE(row[1].number, double(r * 10));
        }
    }
};

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
