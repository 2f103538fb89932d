// SPDX-License-Identifier: GPL-3.0-or-later
// Column set-up and filling of the line tables.
#include "sales/table_columns.h"

#include "store/number_text.h"
#include "ui/bidi_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

namespace sales {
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

    ColumnFitter(QTreeView* tree, QList<LineColumn> columns)
        : QObject(tree), m_tree(tree), m_columns(std::move(columns)) {
        setObjectName(QLatin1String(kName));
        tree->viewport()->installEventFilter(this);
    }

    void widen(int column, int width) {
        if (column < 0 || column >= m_columns.size() || m_columns[column].width >= width) return;
        m_columns[column].width = width;
        fit();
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
                           [](const LineColumn& c) { return c.fit_contents; });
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
    QList<LineColumn> m_columns;
};

ColumnFitter* fitter_of(const QTreeView* tree) {
    return static_cast<ColumnFitter*>(
        tree->findChild<QObject*>(QLatin1String(ColumnFitter::kName), Qt::FindDirectChildrenOnly));
}

// After the rows changed: only tables whose columns follow their contents are laid out again,
// so columns the user widened by hand elsewhere keep their width.
void refit(QTreeView* tree) {
    ColumnFitter* fitter = fitter_of(tree);
    if (fitter && fitter->fits_contents()) fitter->fit();
}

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
    for (int i = 0; i < columns.size(); ++i) tree->setColumnWidth(i, columns[i].width);
    new ColumnFitter(tree, columns);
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
    if (ColumnFitter* fitter = fitter_of(tree)) fitter->widen(column, width);
}

int needed_table_width(const QTreeWidget* tree, const QStringList& sample_row, int first_column) {
    int width = first_column;
    for (int i = 1; i < tree->columnCount(); ++i) {
        width += width_for(tree, i, {sample_row.value(i)});
    }
    return width + tree->verticalScrollBar()->sizeHint().width() + 2 * tree->frameWidth();
}

QString lines_total_text(const QList<InvoiceLine>& lines) {
    const std::optional<double> total = lines_total(lines);
    const QString amount = total ? store::group_decimal(*total) : store::group_decimal(0);
    return QStringLiteral("جمع کل: %1 تومان").arg(ui::isolate_number(amount));
}

namespace {

QTreeWidgetItem* line_row(const QTreeWidget* tree, const InvoiceLine& line, int row_height) {
    auto* item = new QTreeWidgetItem(QStringList{
        line.product_name, QString::number(line.quantity),
        QStringLiteral("%1 تومان").arg(ui::isolate_number(store::group_whole(line.unit_price))),
        QStringLiteral("%1 تومان").arg(ui::isolate_number(store::group_whole(line.total_price)))});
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

void append_line_row(QTreeWidget* tree, const InvoiceLine& line, int row_height) {
    tree->addTopLevelItem(line_row(tree, line, row_height));
    refit(tree);
}

}  // namespace sales
