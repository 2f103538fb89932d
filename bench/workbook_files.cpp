// SPDX-License-Identifier: GPL-3.0-or-later
// The product workbooks the reading benchmarks read, written by the tests' own zip writer.
#include "workbook_files.h"

#include "fixture_workbooks.h"

#include <QHash>
#include <QTemporaryDir>

namespace bench_support {

// Writes a product workbook as sheet XML inside a zip package and remembers its path by row count
// and string style. A repeated request returns the remembered path without writing again. The
// files live in a static temporary directory, so a returned path is good only until the program
// ends.
QString product_workbook(int rows, bool shared_strings) {
    static QTemporaryDir dir;
    static QHash<QString, QString> written;
    const QString name =
        QStringLiteral("products_%1_%2.xlsx").arg(rows).arg(shared_strings ? "shared" : "inline");
    if (const auto found = written.constFind(name); found != written.cend()) return *found;

    fixtures::PackageShape shape;
    fixtures::SheetPart sheet;
    sheet.title = QStringLiteral("محصولات");
    sheet.dimension = "A1:B" + QByteArray::number(rows + 1);
    auto text_cell = [&](const QByteArray& ref, const QByteArray& text) -> QByteArray {
        if (!shared_strings) {
            return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
        }
        // Each text is appended without looking for duplicates, so its index is the table's size
        // less one: the first text stored is 0.
        shape.shared_strings.append("<t>" + text + "</t>");
        return "<c r=\"" + ref + "\" t=\"s\"><v>" +
               QByteArray::number(shape.shared_strings.size() - 1) + "</v></c>";
    };
    sheet.rows.reserve(qsizetype(rows) * 90);
    sheet.rows +=
        "<row r=\"1\">" + text_cell("A1", "نام محصول") + text_cell("B1", "قیمت (تومان)") + "</row>";
    for (int i = 1; i <= rows; ++i) {
        // The header takes row 1, so product 1 stands in row 2 with the price 1010.
        const QByteArray r = QByteArray::number(i + 1);
        sheet.rows += "<row r=\"" + r + "\">" +
                      text_cell("A" + r, "محصول " + QByteArray::number(i)) + "<c r=\"B" + r +
                      "\"><v>" + QByteArray::number(1000 + i * 10) + "</v></c></row>";
    }
    shape.sheets = {sheet};
    const QString path = dir.filePath(name);
    fixtures::write_zip(path, fixtures::package_parts(shape));
    written.insert(name, path);
    return path;
}

}  // namespace bench_support
