// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice line tables of the sales screens: headed columns read from left to right.
#pragma once

#include "sales/invoice_store.h"

#include <QList>
#include <QString>

class QTreeWidget;

namespace sales {

struct LineColumn {
    QString heading;
    int width = 100;
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The column widens beyond `width` to show its heading and every cell whole; the first
    // column gives up the room.
    bool fit_contents = false;
};

// Product, quantity, unit price, total price: headings only, no tree column, and the columns
// placed from the left in this order even though the application lays out right to left (the
// vertical scroll bar stays at the left side).
void set_line_columns(QTreeWidget* tree, const QList<LineColumn>& columns);

// The least width the table needs to show its headings, and a row of the given cell texts, whole,
// with `first_column` pixels for the first column (whose sample text is not used).
int needed_table_width(const QTreeWidget* tree, const QStringList& sample_row, int first_column);

// Replaces the table's rows by one per line: name, quantity and the two prices in whole tomans.
void fill_line_rows(QTreeWidget* tree, const QList<InvoiceLine>& lines, int row_height = 0);

// Adds one row for the line at the end of the table; the rows above and their selection stay.
void append_line_row(QTreeWidget* tree, const InvoiceLine& line, int row_height = 0);

}  // namespace sales
