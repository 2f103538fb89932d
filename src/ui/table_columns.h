// SPDX-License-Identifier: GPL-3.0-or-later
// Tables whose columns read from the left in the right-to-left program: order, widths, rows.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QTreeWidget;

namespace ui {

struct TableColumn {
    QString heading;
    int width = 100;
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The column widens beyond `width` to show its heading and every cell whole; the first
    // column gives up the room.
    bool fit_contents = false;
};

enum class ScrollBarSide { Left, Right };

// Shows the table's first column at its left end and the others after it, to the right, although
// the application lays out right to left. With the vertical scroll bar at the left side (the
// tables of the program), the visual order of the columns is turned round, so a stretched last
// section is the first column; with it at the right, the table is laid out left to right. Call it
// once the table has its columns.
void show_first_column_at_left(QAbstractItemView* table,
                               ScrollBarSide scroll_bar = ScrollBarSide::Left);

// The table's headed columns with the given widths and alignments: headings only, no tree column,
// the first at the left (show_first_column_at_left) and the vertical scroll bar at the left side.
// Tables whose columns fit their contents are laid out again when they change size or rows.
void set_table_columns(QTreeWidget* tree, const QList<TableColumn>& columns);

// The least width the table needs to show its headings, and a row of the given cell texts, whole,
// with `first_column` pixels for the first column (whose sample text is not used).
int needed_table_width(const QTreeWidget* tree, const QStringList& sample_row, int first_column);

// Replaces the table's rows by one per entry of `rows`, each cell aligned as its column's
// heading; `row_height` (when above 0) is each row's height.
void fill_rows(QTreeWidget* tree, const QList<QStringList>& rows, int row_height = 0);

// Adds one row at the end of the table, as fill_rows makes it; the rows above and their
// selection stay.
void append_row(QTreeWidget* tree, const QStringList& cells, int row_height = 0);

// The first selected row of the table in its order (whatever the order of selecting), or -1.
int first_selected_row(const QTreeWidget* tree);

}  // namespace ui
