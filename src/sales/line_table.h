// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice line tables of the sales screens and the editor: a row per line, their total.
#pragma once

#include "sales/invoice_store.h"

#include <QList>
#include <QString>
#include <QStringList>

class QTreeWidget;

namespace sales {

// A line's cells: name, quantity and the two prices in whole tomans.
QStringList line_cells(const InvoiceLine& line);

// Replaces the table's rows by one per line (ui::fill_rows).
void fill_line_rows(QTreeWidget* tree, const QList<InvoiceLine>& lines, int row_height = 0);

// Adds one row for the line at the end of the table; the rows above and their selection stay.
void append_line_row(QTreeWidget* tree, const InvoiceLine& line, int row_height = 0);

// "جمع کل: {total} تومان", the sum of the lines' totals with its own decimals (150,000.0), or 0
// when there are no lines.
QString lines_total_text(const QList<InvoiceLine>& lines);

inline const QString kNoLineSelected = QStringLiteral("لطفا یک آیتم را انتخاب کنید");

}  // namespace sales
