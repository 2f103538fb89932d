// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the right-to-left program read from the left: the first column at the left end
// whatever the kind of table, the scroll bar on the chosen side, rows aligned as their headings,
// columns that fit their contents.
#include "ui/table_columns.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

enum class Kind { TreeWidget, TreeView, TableView };

constexpr int kColumns = 4;

QHeaderView* column_header(QAbstractItemView* table) {
    if (auto* tree = qobject_cast<QTreeView*>(table)) return tree->header();
    return static_cast<QTableView*>(table)->horizontalHeader();
}

// A table of the given kind with four columns and a few rows, shown at a fixed size.
std::unique_ptr<QAbstractItemView> make_table(Kind kind) {
    std::unique_ptr<QAbstractItemView> table;
    if (kind == Kind::TreeWidget) {
        auto* tree = new QTreeWidget;
        tree->setColumnCount(kColumns);
        table.reset(tree);
    } else {
        auto* model = new QStandardItemModel(3, kColumns);
        if (kind == Kind::TreeView) {
            table = std::make_unique<QTreeView>();
        } else {
            table = std::make_unique<QTableView>();
        }
        model->setParent(table.get());
        table->setModel(model);
    }
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (int c = 0; c < kColumns; ++c) column_header(table.get())->resizeSection(c, 80);
    table->resize(500, 200);
    return table;
}

}  // namespace

class TestTableColumns : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void the_first_column_is_at_the_left_end_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<ui::ScrollBarSide>("side");
        QTest::newRow("tree widget, bar at the left")
            << Kind::TreeWidget << ui::ScrollBarSide::Left;
        QTest::newRow("tree view, bar at the left") << Kind::TreeView << ui::ScrollBarSide::Left;
        QTest::newRow("table view, bar at the left") << Kind::TableView << ui::ScrollBarSide::Left;
        QTest::newRow("tree widget, bar at the right")
            << Kind::TreeWidget << ui::ScrollBarSide::Right;
        QTest::newRow("table view, bar at the right")
            << Kind::TableView << ui::ScrollBarSide::Right;
    }

    void the_first_column_is_at_the_left_end() {
        QFETCH(Kind, kind);
        QFETCH(ui::ScrollBarSide, side);
        const std::unique_ptr<QAbstractItemView> table = make_table(kind);
        ui::show_first_column_at_left(table.get(), side);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        // Where each column starts on the screen, from its first pixel in the viewport.
        QHeaderView* header = column_header(table.get());
        for (int c = 0; c + 1 < kColumns; ++c) {
            const QPoint left =
                table->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(c), 0));
            const QPoint next =
                table->viewport()->mapToGlobal(QPoint(header->sectionViewportPosition(c + 1), 0));
            QVERIFY2(left.x() < next.x(), qPrintable(QStringLiteral("column %1").arg(c)));
        }
        const int bar = table->verticalScrollBar()->mapTo(table.get(), QPoint(0, 0)).x();
        const int view = table->viewport()->mapTo(table.get(), QPoint(0, 0)).x();
        QCOMPARE(bar < view, side == ui::ScrollBarSide::Left);
    }

    // Rows take their column's alignment; the right edge stays the right edge in the mirrored
    // layout, and the first selected row is the first in the table's order.
    void rows_follow_their_headings() {
        QTreeWidget tree;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        ui::set_table_columns(&tree, {{QStringLiteral("نام"), 150, right},
                                      {QStringLiteral("تعداد"), 60, Qt::AlignCenter},
                                      {QStringLiteral("قیمت"), 90, right}});
        ui::fill_rows(&tree,
                      {{QStringLiteral("چای"), QStringLiteral("1"), QStringLiteral("10")},
                       {QStringLiteral("کیک"), QStringLiteral("2"), QStringLiteral("20")}},
                      30);
        ui::append_row(&tree, {QStringLiteral("قهوه"), QStringLiteral("3"), QStringLiteral("30")},
                       30);
        QCOMPARE(tree.topLevelItemCount(), 3);
        QCOMPARE(tree.topLevelItem(2)->text(0), QStringLiteral("قهوه"));
        for (int r = 0; r < 3; ++r) {
            QTreeWidgetItem* row = tree.topLevelItem(r);
            QCOMPARE(Qt::Alignment(row->textAlignment(0)), right | Qt::AlignAbsolute);
            QCOMPARE(Qt::Alignment(row->textAlignment(1)), Qt::AlignCenter | Qt::AlignAbsolute);
            QCOMPARE(row->sizeHint(1).height(), 30);
        }
        QCOMPARE(ui::first_selected_row(&tree), -1);
        tree.topLevelItem(2)->setSelected(true);
        tree.topLevelItem(1)->setSelected(true);
        QCOMPARE(ui::first_selected_row(&tree), 1);
        // Filling again replaces every row.
        ui::fill_rows(&tree, {{QStringLiteral("آب"), QStringLiteral("1"), QStringLiteral("5")}});
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.topLevelItem(0)->sizeHint(0).height(), -1);
    }

    // A column that fits its contents widens for a long cell, the first column giving up the
    // room down to half its width; a fixed column keeps its width.
    void fitted_columns_follow_their_cells() {
        QTreeWidget tree;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        ui::set_table_columns(&tree, {{QStringLiteral("نام"), 200, right},
                                      {QStringLiteral("تعداد"), 40, Qt::AlignCenter},
                                      {QStringLiteral("قیمت"), 60, right, true}});
        tree.resize(320 + tree.verticalScrollBar()->sizeHint().width() + 2 * tree.frameWidth(),
                    200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        const int room = tree.viewport()->width();
        QTRY_COMPARE(tree.columnWidth(1), 40);
        const QString long_price = QStringLiteral("123,456,789,000 تومان");
        const int needed = tree.fontMetrics().horizontalAdvance(long_price);
        ui::fill_rows(&tree, {{QStringLiteral("چای"), QStringLiteral("1"), long_price}});
        QVERIFY(tree.columnWidth(2) > needed);
        QCOMPARE(tree.columnWidth(1), 40);
        QVERIFY(tree.columnWidth(0) >= 100);
        QVERIFY(tree.columnWidth(0) < 200);
        QVERIFY(tree.columnWidth(0) + tree.columnWidth(1) + tree.columnWidth(2) <= room);
        // Back to short cells: the first column has its width again (and the room left over).
        ui::fill_rows(&tree, {{QStringLiteral("چای"), QStringLiteral("1"), QStringLiteral("10")}});
        QVERIFY(tree.columnWidth(0) >= 200);
        QCOMPARE(tree.columnWidth(2), 60);
    }
};

QTEST_MAIN(TestTableColumns)
#include "tst_table_columns.moc"
