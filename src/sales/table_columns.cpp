// SPDX-License-Identifier: GPL-3.0-or-later
// Column set-up and filling of the line tables.
#include "sales/table_columns.h"

#include "store/number_text.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace sales {

void set_line_columns(QTreeWidget* tree, const QList<LineColumn>& columns) {
    QStringList headings;
    for (const LineColumn& column : columns) headings << column.heading;
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(headings);
    tree->setRootIsDecorated(false);
    tree->setIndentation(0);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = tree->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    for (int i = 0; i < columns.size(); ++i) {
        tree->setColumnWidth(i, columns[i].width);
        tree->headerItem()->setTextAlignment(i, columns[i].alignment);
    }
    // Right to left, visual position 0 is the rightmost: put the last column there so the first
    // one ends up at the left.
    const int count = static_cast<int>(columns.size());
    for (int visual = 0; visual < count; ++visual) {
        header->moveSection(header->visualIndex(count - 1 - visual), visual);
    }
}

void fill_line_rows(QTreeWidget* tree, const QList<InvoiceLine>& lines, int row_height) {
    tree->clear();
    QList<QTreeWidgetItem*> items;
    for (const InvoiceLine& line : lines) {
        auto* item = new QTreeWidgetItem(
            QStringList{line.product_name, QString::number(line.quantity),
                        QStringLiteral("%1 تومان").arg(store::group_whole(line.unit_price)),
                        QStringLiteral("%1 تومان").arg(store::group_whole(line.total_price))});
        for (int i = 0; i < tree->columnCount(); ++i) {
            item->setTextAlignment(i, Qt::Alignment(tree->headerItem()->textAlignment(i)));
            if (row_height > 0) item->setSizeHint(i, QSize(0, row_height));
        }
        items << item;
    }
    tree->addTopLevelItems(items);
}

}  // namespace sales
