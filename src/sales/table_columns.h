// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice line tables of the sales screens: headed columns read from left to right.
#pragma once

#include "sales/invoice_store.h"

#include <QList>
#include <QString>

class QTreeView;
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

// The columns of a table view with the given widths: headings only, no tree column, placed from
// the left in this order even though the application lays out right to left (the vertical
// scroll bar stays at the left side). The headings and their alignment come from the model.
void set_view_columns(QTreeView* tree, const QList<LineColumn>& columns);

// Raises a column's width set by set_view_columns to at least `width`, for contents that
// outgrow it.
void widen_column(QTreeView* tree, int column, int width);

// Product, quantity, unit price, total price: headings only, no tree column, and the columns
// placed from the left in this order even though the application lays out right to left (the
// vertical scroll bar stays at the left side).
void set_line_columns(QTreeWidget* tree, const QList<LineColumn>& columns);

// The least width the table needs to show its headings, and a row of the given cell texts, whole,
// with `first_column` pixels for the first column (whose sample text is not used).
int needed_table_width(const QTreeWidget* tree, const QStringList& sample_row, int first_column);

// Replaces the table's rows by one per line: name, quantity and the two prices in whole tomans.
void fill_line_rows(QTreeWidget* tree, const QList<InvoiceLine>& lines, int row_height = 0);

// "جمع کل: {total} تومان", the sum of the lines' totals with its own decimals (150,000.0), or 0
// when there are no lines.
QString lines_total_text(const QList<InvoiceLine>& lines);

inline const QString kNoLineSelected = QStringLiteral("لطفا یک آیتم را انتخاب کنید");

// The first selected row of the table in its order (whatever the order of selecting), or -1.
int first_selected_row(const QTreeWidget* tree);

// Adds one row for the line at the end of the table; the rows above and their selection stay.
void append_line_row(QTreeWidget* tree, const InvoiceLine& line, int row_height = 0);

}  // namespace sales
