// SPDX-License-Identifier: GPL-3.0-or-later
// Building the report workbook.
#include "reports/report_workbook.h"

#include "store/date_text.h"
#include "store/typed_number.h"

namespace reports {

QVariant workbook_cell(const QString& text) {
    // A number too large for 64 bits stays text rather than losing digits; only blanks may pad
    // it, so a name followed by a tab or a no-break space stays the text it is.
    if (const auto number =
            store::parse_typed_whole(text, store::Sign::Allowed, store::Padding::Blanks)) {
        return QVariant::fromValue(*number);
    }
    return text;
}

workbook::WorkbookWriter build_report_workbook(const QStringList& headings,
                                               const QList<QStringList>& rows) {
    workbook::WorkbookWriter writer(kReportSheetTitle);
    QList<QVariant> heading_cells;
    for (const QString& heading : headings) heading_cells << heading;
    writer.append_row(heading_cells);
    for (const QStringList& row : rows) {
        QList<QVariant> cells;
        for (const QString& value : row) cells << workbook_cell(value);
        writer.append_row(cells);
    }
    return writer;
}

QString report_file_name(const QString& prefix, const store::LocalDateTime& now) {
    return prefix + QLatin1Char('_') + store::file_stamp(now);
}

}  // namespace reports
