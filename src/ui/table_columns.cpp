// SPDX-License-Identifier: GPL-3.0-or-later
// Column order, the column fitter and row filling of the tables.
#include "ui/table_columns.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

namespace ui {
namespace {

constexpr int kCellMargins = 12;  // the cell's padding and focus frame on both sides

// The width a column needs for its heading and for each of `texts`.
int width_for(const QTreeView* tree, int column, const QStringList& texts) {
    int width = tree->header()->sectionSizeHint(column);
    const QFontMetrics metrics(tree->font());
    for (const QString& text : texts) {
        width = std::max(width, metrics.horizontalAdvance(text) + kCellMargins);
    }
    return width;
}

// Gives each column its width while the table is wide enough. A fitted column never gets less
// than its heading and cells need; the first column (the product names) gives up room first,
// down to half its width, and when even that is too little every column narrows in proportion,
// so that the product names stay in view.
class ColumnFitter : public QObject {
  public:
    static constexpr const char* kName = "column_fitter";

    ColumnFitter(QTreeView* tree, QList<TableColumn> columns)
        : QObject(tree), m_tree(tree), m_columns(std::move(columns)) {
        setObjectName(QLatin1String(kName));
        tree->viewport()->installEventFilter(this);
    }

    void fit() {
        QList<int> widths;
        int wanted = 0;
        for (int i = 0; i < m_columns.size(); ++i) {
            int width = m_columns[i].width;
            if (m_columns[i].fit_contents) width = std::max(width, width_for(m_tree, i, cells(i)));
            widths << width;
            wanted += width;
        }
        const int room = m_tree->viewport()->width();
        if (room < wanted && m_columns.size() > 1 && fits_contents()) {
            const int first_least = std::min(widths[0], m_columns[0].width / 2);
            const int give = std::min(wanted - room, widths[0] - first_least);
            widths[0] -= give;
            wanted -= give;
        }
        const double scale = room >= wanted || wanted == 0 ? 1.0 : double(room) / wanted;
        for (int i = 0; i < widths.size(); ++i) {
            m_tree->setColumnWidth(i, static_cast<int>(widths[i] * scale));
        }
    }

    bool fits_contents() const {
        return std::any_of(m_columns.begin(), m_columns.end(),
                           [](const TableColumn& c) { return c.fit_contents; });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_tree->viewport() && event->type() == QEvent::Resize) fit();
        return QObject::eventFilter(watched, event);
    }

  private:
    QStringList cells(int column) const {
        QStringList texts;
        const QAbstractItemModel* model = m_tree->model();
        if (!model) return texts;
        for (int r = 0; r < model->rowCount(); ++r) {
            texts << model->index(r, column).data(Qt::DisplayRole).toString();
        }
        return texts;
    }

    QTreeView* m_tree;
    QList<TableColumn> m_columns;
};

// After the rows changed: only tables whose columns follow their contents are laid out again,
// so columns the user widened by hand elsewhere keep their width.
void refit(QTreeView* tree) {
    auto* fitter = static_cast<ColumnFitter*>(
        tree->findChild<QObject*>(QLatin1String(ColumnFitter::kName), Qt::FindDirectChildrenOnly));
    if (fitter && fitter->fits_contents()) fitter->fit();
}

QHeaderView* column_header(QAbstractItemView* table) {
    if (auto* tree = qobject_cast<QTreeView*>(table)) return tree->header();
    if (auto* grid = qobject_cast<QTableView*>(table)) return grid->horizontalHeader();
    return nullptr;
}

QTreeWidgetItem* make_row(const QTreeWidget* tree, const QStringList& cells, int row_height) {
    auto* item = new QTreeWidgetItem(cells);
    for (int i = 0; i < tree->columnCount(); ++i) {
        item->setTextAlignment(i, Qt::Alignment(tree->headerItem()->textAlignment(i)));
        if (row_height > 0) item->setSizeHint(i, QSize(0, row_height));
    }
    return item;
}

}  // namespace

void show_first_column_at_left(QAbstractItemView* table, ScrollBarSide scroll_bar) {
    if (scroll_bar == ScrollBarSide::Right) {
        table->setLayoutDirection(Qt::LeftToRight);
        return;
    }
    QHeaderView* header = column_header(table);
    if (!header) return;
    // Right to left, visual position 0 is the rightmost: the last column goes there, and so on,
    // which leaves the first column at the left end.
    const int count = header->count();
    for (int visual = 0; visual < count; ++visual) {
        header->moveSection(header->visualIndex(count - 1 - visual), visual);
    }
}

void set_table_columns(QTreeWidget* tree, const QList<TableColumn>& columns) {
    QStringList headings;
    for (const TableColumn& column : columns) headings << column.heading;
    tree->setColumnCount(static_cast<int>(columns.size()));
    tree->setHeaderLabels(headings);
    for (int i = 0; i < columns.size(); ++i) {
        // Right means the right edge of the cell: without AlignAbsolute the right-to-left
        // layout would mirror it to the left.
        tree->headerItem()->setTextAlignment(i, columns[i].alignment | Qt::AlignAbsolute);
    }
    tree->setRootIsDecorated(false);
    tree->setIndentation(0);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QHeaderView* header = tree->header();
    header->setSectionsMovable(false);
    // The last visual section, the first column at the left, takes up the room the others leave.
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(24);
    for (int i = 0; i < columns.size(); ++i) tree->setColumnWidth(i, columns[i].width);
    new ColumnFitter(tree, columns);
    show_first_column_at_left(tree);
}

int needed_table_width(const QTreeWidget* tree, const QStringList& sample_row, int first_column) {
    int width = first_column;
    for (int i = 1; i < tree->columnCount(); ++i) {
        width += width_for(tree, i, {sample_row.value(i)});
    }
    return width + tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth();
}

void fill_rows(QTreeWidget* tree, const QList<QStringList>& rows, int row_height) {
    tree->clear();
    QList<QTreeWidgetItem*> items;
    for (const QStringList& cells : rows) items << make_row(tree, cells, row_height);
    tree->addTopLevelItems(items);
    refit(tree);
}

void append_row(QTreeWidget* tree, const QStringList& cells, int row_height) {
    tree->addTopLevelItem(make_row(tree, cells, row_height));
    refit(tree);
}

int first_selected_row(const QTreeWidget* tree) {
    int first = -1;
    for (QTreeWidgetItem* item : tree->selectedItems()) {
        const int row = tree->indexOfTopLevelItem(item);
        if (first < 0 || row < first) first = row;
    }
    return first;
}

}  // namespace ui
