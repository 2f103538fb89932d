// SPDX-License-Identifier: GPL-3.0-or-later
// The rows and the total of the line tables.
#include "sales/line_table.h"

#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/table_columns.h"

namespace sales {

// Turns invoice lines into the cells of the line tables and into the caption of their total.
// Filling a whole table and appending a single row both go through line_cells, so a line looks the
// same whichever way it was added.
QStringList line_cells(const InvoiceLine& line) {
    return {
        line.product_name, QString::number(line.quantity),
        QStringLiteral("%1 تومان").arg(ui::isolate_number(store::group_whole(line.unit_price))),
        QStringLiteral("%1 تومان").arg(ui::isolate_number(store::group_whole(line.total_price)))};
}

void fill_line_rows(QTreeWidget* tree, const QList<InvoiceLine>& lines, int row_height) {
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (const InvoiceLine& line : lines) rows << line_cells(line);
    ui::fill_rows(tree, rows, row_height);
}

void append_line_row(QTreeWidget* tree, const InvoiceLine& line, int row_height) {
    ui::append_row(tree, line_cells(line), row_height);
}

QString lines_total_text(const QList<InvoiceLine>& lines) {
    // Nothing comes back for an empty list, so the value is tested before use. Lines of 100000 and
    // 50000 give 150000.
    const std::optional<double> total = lines_total(lines);
    const QString amount = total ? store::group_decimal(*total) : store::group_decimal(0);
    return QStringLiteral("جمع کل: %1 تومان").arg(ui::isolate_number(amount));
}

}  // namespace sales
