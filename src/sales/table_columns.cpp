// SPDX-License-Identifier: GPL-3.0-or-later
// Column set-up and filling of the line tables.
#include "sales/table_columns.h"

#include "store/number_text.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

namespace sales {
namespace {

// Keeps the given column widths while the table is wide enough, and narrows every column in
// proportion when it is not, so that the product names stay in view.
class ColumnFitter : public QObject {
  public:
    static constexpr const char* kName = "column_fitter";

    ColumnFitter(QTreeView* tree, QList<int> widths)
        : QObject(tree), m_tree(tree), m_widths(std::move(widths)) {
        setObjectName(QLatin1String(kName));
        tree->viewport()->installEventFilter(this);
    }

    void widen(int column, int width) {
        if (column < 0 || column >= m_widths.size() || m_widths[column] >= width) return;
        m_widths[column] = width;
        fit();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_tree->viewport() && event->type() == QEvent::Resize) fit();
        return QObject::eventFilter(watched, event);
    }

  private:
    void fit() {
        int wanted = 0;
        for (int width : m_widths) wanted += width;
        const int room = m_tree->viewport()->width();
        const double scale = room >= wanted || wanted == 0 ? 1.0 : double(room) / wanted;
        for (int i = 0; i < m_widths.size(); ++i) {
            m_tree->setColumnWidth(i, static_cast<int>(m_widths[i] * scale));
        }
    }

    QTreeView* m_tree;
    QList<int> m_widths;
};

}  // namespace

void set_view_columns(QTreeView* tree, const QList<LineColumn>& columns) {
    tree->setRootIsDecorated(false);
    tree->setIndentation(0);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = tree->header();
    header->setSectionsMovable(false);
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(24);
    QList<int> widths;
    for (int i = 0; i < columns.size(); ++i) {
        tree->setColumnWidth(i, columns[i].width);
        widths << columns[i].width;
    }
    new ColumnFitter(tree, widths);
    // Right to left, visual position 0 is the rightmost: put the last column there so the first
    // one ends up at the left, where it also takes up the room the others leave.
    const int count = static_cast<int>(columns.size());
    for (int visual = 0; visual < count; ++visual) {
        header->moveSection(header->visualIndex(count - 1 - visual), visual);
    }
}

void set_line_columns(QTreeWidget* tree, const QList<LineColumn>& columns) {
    QStringList headings;
    for (const LineColumn& column : columns) headings << column.heading;
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(headings);
    for (int i = 0; i < columns.size(); ++i) {
        // Right means the right edge of the cell: without AlignAbsolute the right-to-left
        // layout would mirror it to the left.
        tree->headerItem()->setTextAlignment(i, columns[i].alignment | Qt::AlignAbsolute);
    }
    set_view_columns(tree, columns);
}

void widen_column(QTreeView* tree, int column, int width) {
    auto* fitter = static_cast<ColumnFitter*>(
        tree->findChild<QObject*>(QLatin1String(ColumnFitter::kName), Qt::FindDirectChildrenOnly));
    if (fitter) fitter->widen(column, width);
}

QString lines_total_text(const QList<InvoiceLine>& lines) {
    const std::optional<double> total = lines_total(lines);
    const QString amount = total ? store::group_decimal(*total) : store::group_decimal(0);
    return QStringLiteral("جمع کل: %1 تومان").arg(amount);
}

namespace {

QTreeWidgetItem* line_row(const QTreeWidget* tree, const InvoiceLine& line, int row_height) {
    auto* item = new QTreeWidgetItem(
        QStringList{line.product_name, QString::number(line.quantity),
                    QStringLiteral("%1 تومان").arg(store::group_whole(line.unit_price)),
                    QStringLiteral("%1 تومان").arg(store::group_whole(line.total_price))});
    for (int i = 0; i < tree->columnCount(); ++i) {
        item->setTextAlignment(i, Qt::Alignment(tree->headerItem()->textAlignment(i)));
        if (row_height > 0) item->setSizeHint(i, QSize(0, row_height));
    }
    return item;
}

}  // namespace

void fill_line_rows(QTreeWidget* tree, const QList<InvoiceLine>& lines, int row_height) {
    tree->clear();
    QList<QTreeWidgetItem*> items;
    for (const InvoiceLine& line : lines) items << line_row(tree, line, row_height);
    tree->addTopLevelItems(items);
}

int first_selected_row(const QTreeWidget* tree) {
    int first = -1;
    for (QTreeWidgetItem* item : tree->selectedItems()) {
        const int row = tree->indexOfTopLevelItem(item);
        if (first < 0 || row < first) first = row;
    }
    return first;
}

void append_line_row(QTreeWidget* tree, const InvoiceLine& line, int row_height) {
    tree->addTopLevelItem(line_row(tree, line, row_height));
}

}  // namespace sales
