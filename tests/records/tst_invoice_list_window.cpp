// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list's window over its rows: keys, the wheel and the scroll bar reach every
// invoice, the current row and the selection stay on their invoices as the window moves, the
// scroll bar spans the list as it is counted, and an edit reads the list again where it was.
#include "records/invoice_edit_dialog.h"
#include "records/invoice_list_model.h"
#include "records/invoices_page.h"
#include "records_fixture.h"
#include "sales/product_choice.h"
#include "ui/row_window_model.h"
#include "ui/theme.h"
#include "ui/windowed_table.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

using namespace records_test;
using test_support::TestEnvironment;

namespace {

// More invoices than the window holds, each a minute after the one before; the newest first in
// `ids`, as the list shows them.
constexpr int kInvoices = 1500;

struct LongList {
    LongList() {
        env.log_in_admin();
        tea = env.add_product("چای", 10000, env.admin_id());
        env.sql("BEGIN");
        for (int i = 0; i < kInvoices; ++i) {
            const QString stamp = QDateTime(QDate(2025, 1, 1), QTime(8, 0))
                                      .addSecs(60 * i)
                                      .toString("yyyy-MM-dd HH:mm:ss");
            ids.prepend(add_invoice(env, QStringLiteral("INV-%1").arg(i), "x", "", 10000,
                                    env.admin_id(), stamp, {{tea, 1, 10000, 10000}}));
        }
        env.sql("COMMIT");
    }
    void open() {
        page = new records::InvoicesPage(env.context(), env.printers);
        env.main_window().setCentralWidget(page);
        env.main_window().resize(1366, 768);
        env.main_window().show();
        table = page->table();
        view = table->view();
        QVERIFY(QTest::qWaitForWindowExposed(&env.main_window()));
        QTRY_VERIFY(page->model()->complete());
        QTRY_COMPARE(table->scroll_bar()->maximum() + table->scroll_bar()->pageStep(), kInvoices);
    }
    int rows_in_sight() const { return table->scroll_bar()->pageStep(); }
    // The invoice id a row of the view shows.
    qint64 shown_id(int view_row) const {
        return view->model()->index(view_row, 0).data().toLongLong();
    }
    // The invoice id drawn at the top of the viewport.
    qint64 id_at_top() const {
        const QModelIndex top = view->indexAt(QPoint(view->viewport()->width() / 2, 1));
        return top.isValid() ? shown_id(top.row()) : -1;
    }
    // The view draws the rows from the scroll bar's value on, and its current and selected rows
    // are those the table holds on the list's rows, each showing its invoice.
    void check_window() const {
        const ui::RowWindowModel& window = table->window();
        QCOMPARE(table->top_row(), table->scroll_bar()->value());
        QCOMPARE(id_at_top(), ids[table->top_row()]);
        const int current = table->current_row();
        const QModelIndex shown = view->currentIndex();
        if (current >= window.first() && current < window.first() + window.rowCount()) {
            QVERIFY(shown.isValid());
            QCOMPARE(window.first() + shown.row(), current);
            QCOMPARE(shown_id(shown.row()), ids[current]);
        } else {
            QVERIFY(!shown.isValid());
        }
        QList<int> selected_in_view;
        for (const QModelIndex& index : view->selectionModel()->selectedRows()) {
            selected_in_view << window.first() + index.row();
        }
        QList<int> expected_in_view;
        for (const QModelIndex& index : table->selection()->selectedRows()) {
            if (window.from_source(index).isValid()) expected_in_view << index.row();
        }
        std::sort(selected_in_view.begin(), selected_in_view.end());
        std::sort(expected_in_view.begin(), expected_in_view.end());
        QCOMPARE(selected_in_view, expected_in_view);
    }
    void click_row(int row) {
        const QModelIndex index = table->shown_index(page->model()->index(row, 1));
        QVERIFY(index.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }
    void wheel(int notches) {
        const QPoint inside = view->viewport()->rect().center();
        QWheelEvent event(inside, view->viewport()->mapToGlobal(inside), QPoint(),
                          QPoint(0, notches * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(view->viewport(), &event);
    }

    TestEnvironment env;
    qint64 tea = 0;
    QList<qint64> ids;
    QPointer<records::InvoicesPage> page;
    ui::WindowedTable* table = nullptr;
    QTableView* view = nullptr;
};

struct Keys {
    Qt::Key key;
    int times;
};

}  // namespace

Q_DECLARE_METATYPE(QList<Keys>)

class TestInvoiceListWindow : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_styles(); }
    void cleanup() { test_support::flush_deleted_widgets(); }

    void keys_carry_the_current_invoice_across_the_window_data() {
        QTest::addColumn<QList<Keys>>("keys");
        QTest::addColumn<int>("end_row");
        // Whether the screen's events run between the keys, as when a user presses them, or
        // the keys come faster than the screen (a held key).
        QTest::addColumn<bool>("settle");
        for (const bool settle : {true, false}) {
            const char* how = settle ? "" : ", held";
            QTest::addRow("Down past the window%s", how)
                << QList<Keys>{{Qt::Key_Down, 900}} << 900 << settle;
            QTest::addRow("End, then Up past the window%s", how)
                << QList<Keys>{{Qt::Key_End, 1}, {Qt::Key_Up, 800}} << kInvoices - 801 << settle;
            QTest::addRow("Page Down to the end%s", how)
                << QList<Keys>{{Qt::Key_PageDown, 200}} << kInvoices - 1 << settle;
            QTest::addRow("End, Page Up to the start%s", how)
                << QList<Keys>{{Qt::Key_End, 1}, {Qt::Key_PageUp, 200}} << 0 << settle;
            QTest::addRow("End, Home, Down%s", how)
                << QList<Keys>{{Qt::Key_End, 1}, {Qt::Key_Home, 1}, {Qt::Key_Down, 3}} << 3
                << settle;
        }
    }
    void keys_carry_the_current_invoice_across_the_window() {
        QFETCH(QList<Keys>, keys);
        QFETCH(int, end_row);
        QFETCH(bool, settle);
        LongList f;
        f.open();
        f.click_row(0);
        QCOMPARE(f.table->current_row(), 0);
        int previous = 0;
        for (const Keys& step : keys) {
            for (int i = 0; i < step.times; ++i) {
                QTest::keyClick(f.view, step.key);
                if (settle) QCoreApplication::processEvents();
                const int row = f.table->current_row();
                // Every key moves the current row its way, one row at a time for the arrows.
                if (step.key == Qt::Key_Down) QCOMPARE(row, std::min(previous + 1, kInvoices - 1));
                if (step.key == Qt::Key_Up) QCOMPARE(row, std::max(previous - 1, 0));
                if (step.key == Qt::Key_PageDown) QVERIFY(row > previous || row == kInvoices - 1);
                if (step.key == Qt::Key_PageUp) QVERIFY(row < previous || row == 0);
                previous = row;
                QCOMPARE(f.table->first_selected_row(), row);
                QCOMPARE(f.table->selection()->selectedRows().size(), 1);
                // The current row is in sight and shows its invoice.
                const QModelIndex shown = f.view->currentIndex();
                QVERIFY(shown.isValid());
                QVERIFY(f.view->viewport()->rect().intersects(f.view->visualRect(shown)));
                QCOMPARE(f.shown_id(shown.row()), f.ids[row]);
            }
        }
        QCoreApplication::processEvents();
        f.check_window();
        QCOMPARE(f.table->current_row(), end_row);
        // The details button opens the invoice the keys reached.
        click(f.page, "مشاهده جزئیات فاکتور انتخاب شده");
        QTRY_VERIFY(open_dialog<QDialog>(&f.env.main_window()));
        QDialog* details = open_dialog<QDialog>(&f.env.main_window());
        const QString title = QStringLiteral("جزئیات فاکتور INV-%1").arg(kInvoices - 1 - end_row);
        QCOMPARE(details->windowTitle(), title);
        details->close();
        // So does Enter on the list.
        QTRY_VERIFY(!open_dialog<QDialog>(&f.env.main_window()));
        f.view->setFocus();
        QTest::keyClick(f.view, Qt::Key_Return);
        QTRY_VERIFY(open_dialog<QDialog>(&f.env.main_window()));
        QCOMPARE(open_dialog<QDialog>(&f.env.main_window())->windowTitle(), title);
    }

    // Shift with the arrows selects from where the selection began, however far the window
    // moved meanwhile; the details open the first invoice of it.
    void shift_selects_a_range_across_the_window_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("times");
        QTest::newRow("down") << 10 << Qt::Key_Down << 700;
        QTest::newRow("up") << 1400 << Qt::Key_Up << 700;
        QTest::newRow("page down") << 10 << Qt::Key_PageDown << 40;
    }
    void shift_selects_a_range_across_the_window() {
        QFETCH(int, from);
        QFETCH(Qt::Key, key);
        QFETCH(int, times);
        LongList f;
        f.open();
        f.click_row(from);
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(f.view, key, Qt::ShiftModifier);
            QCoreApplication::processEvents();
        }
        const int to = f.table->current_row();
        QVERIFY(std::abs(to - from) >= times);
        const int first = std::min(from, to);
        QCOMPARE(f.table->first_selected_row(), first);
        QList<int> selected;
        for (const QModelIndex& index : f.table->selection()->selectedRows())
            selected << index.row();
        std::sort(selected.begin(), selected.end());
        QList<int> expected;
        for (int row = first; row <= std::max(from, to); ++row) expected << row;
        QCOMPARE(selected, expected);
        f.check_window();
        // A Shift-click draws the range from the same anchor to the clicked row.
        const int clicked = to + (to > from ? -3 : 3);
        const QModelIndex shown = f.table->shown_index(f.page->model()->index(clicked, 1));
        QTest::mouseClick(f.view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          f.view->visualRect(shown).center());
        QCOMPARE(f.table->selection()->selectedRows().size(), std::abs(clicked - from) + 1);
        QCOMPARE(f.table->first_selected_row(), std::min(from, clicked));
        f.check_window();
        click(f.page, "مشاهده جزئیات فاکتور انتخاب شده");
        QTRY_VERIFY(open_dialog<QDialog>(&f.env.main_window()));
        QCOMPARE(
            open_dialog<QDialog>(&f.env.main_window())->windowTitle(),
            QStringLiteral("جزئیات فاکتور INV-%1").arg(kInvoices - 1 - std::min(from, clicked)));
    }

    void wheel_scrolls_past_the_window_and_back_to_the_selection_data() {
        QTest::addColumn<bool>("settle");
        QTest::newRow("a notch at a time") << true;
        QTest::newRow("notches faster than the screen") << false;
    }
    void wheel_scrolls_past_the_window_and_back_to_the_selection() {
        QFETCH(bool, settle);
        LongList f;
        f.open();
        f.click_row(5);
        QCOMPARE(f.table->first_selected_row(), 5);
        const int capacity = f.table->window().capacity();
        int notches = 0;
        while (f.table->top_row() < 2 * capacity) {
            f.wheel(-1);
            ++notches;
            if (settle) QCoreApplication::processEvents();
            QCOMPARE(f.id_at_top(), f.ids[f.table->top_row()]);
            QVERIFY2(notches < kInvoices, "the wheel stopped moving the list");
        }
        QCoreApplication::processEvents();
        f.check_window();
        // The selected invoice is far out of the window, and still selected.
        QCOMPARE(f.table->first_selected_row(), 5);
        QCOMPARE(f.table->current_row(), 5);
        QVERIFY(f.view->selectionModel()->selectedRows().isEmpty());
        while (f.table->top_row() > 0) {
            f.wheel(1);
            if (settle) QCoreApplication::processEvents();
            QVERIFY2(--notches > -kInvoices, "the wheel stopped moving the list");
        }
        QCoreApplication::processEvents();
        f.check_window();
        QCOMPARE(f.view->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(f.shown_id(f.view->selectionModel()->selectedRows().first().row()), f.ids[5]);
        // A key steps from the current row, wherever the list was scrolled.
        f.table->scroll_to_top_row(kInvoices / 2);
        QTest::keyClick(f.view, Qt::Key_Down);
        QCOMPARE(f.table->current_row(), 6);
        f.check_window();
    }

    void scroll_bar_spans_the_list_as_it_is_counted() {
        LongList f;
        f.env.main_window().resize(1366, 768);
        f.env.main_window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.env.main_window()));
        // The screen is not drawn while the workers are held: drawing uses them too.
        auto pool = std::make_unique<HeldPool>();
        f.page = new records::InvoicesPage(f.env.context(), f.env.printers);
        f.env.main_window().setCentralWidget(f.page);
        const QScrollBar* bar = f.page->table()->scroll_bar();
        // Before the count: the first page alone.
        QCOMPARE(bar->maximum() + bar->pageStep(), records::InvoiceListModel::kPageRows);
        QList<int> ranges;
        connect(bar, &QScrollBar::rangeChanged, this,
                [&](int, int maximum) { ranges << maximum + bar->pageStep(); });
        pool->release();
        QTRY_VERIFY(f.page->model()->complete());
        QTRY_COMPARE(bar->maximum() + bar->pageStep(), kInvoices);
        QVERIFY(std::is_sorted(ranges.begin(), ranges.end()));
        // The view holds no more rows than its window however long the list.
        QCOMPARE(f.page->table()->view()->model()->rowCount(),
                 f.page->table()->window().capacity());
    }

    void scroll_bar_moves_the_window_data() {
        QTest::addColumn<QAbstractSlider::SliderAction>("action");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("top");
        // The top row for a step is from the rows in sight, so -1 and -2 stand for one page and
        // for the last top row.
        QTest::newRow("to the end") << QAbstractSlider::SliderToMaximum << 0 << -2;
        QTest::newRow("back to the start") << QAbstractSlider::SliderToMinimum << 1000 << 0;
        QTest::newRow("arrow down at the window's edge")
            << QAbstractSlider::SliderSingleStepAdd << 490 << 491;
        QTest::newRow("arrow up") << QAbstractSlider::SliderSingleStepSub << 1000 << 999;
        QTest::newRow("trough below, page by page")
            << QAbstractSlider::SliderPageStepAdd << 700 << -1;
    }
    void scroll_bar_moves_the_window() {
        QFETCH(QAbstractSlider::SliderAction, action);
        QFETCH(int, from);
        QFETCH(int, top);
        LongList f;
        f.open();
        QScrollBar* bar = f.table->scroll_bar();
        const int last_top = kInvoices - f.rows_in_sight();
        if (top == -1) top = from + f.rows_in_sight();
        if (top == -2) top = last_top;
        // A drag of the slider to the row first.
        bar->setSliderDown(true);
        bar->setSliderPosition(from);
        bar->setSliderDown(false);
        QCoreApplication::processEvents();
        QCOMPARE(f.table->top_row(), from);
        f.check_window();
        bar->triggerAction(action);
        QCoreApplication::processEvents();
        QCOMPARE(f.table->top_row(), top);
        f.check_window();
        // Every row in sight shows its invoice.
        const int first_in_view = f.view->indexAt(QPoint(f.view->viewport()->width() / 2, 1)).row();
        for (int i = 0; i < f.rows_in_sight() && top + i < kInvoices; ++i) {
            QCOMPARE(f.shown_id(first_in_view + i), f.ids[top + i]);
        }
    }

    void an_edit_reads_the_list_again_where_it_was() {
        LongList f;
        f.open();
        f.table->scroll_to_top_row(900);
        f.click_row(905);
        QCOMPARE(f.table->top_row(), 900);
        click(f.page, "ویرایش فاکتور انتخاب شده");
        QTRY_VERIFY(open_dialog<records::InvoiceEditDialog>(&f.env.main_window()));
        auto* dialog = open_dialog<records::InvoiceEditDialog>(&f.env.main_window());
        QCOMPARE(dialog->windowTitle(),
                 QStringLiteral("ویرایش فاکتور INV-%1").arg(kInvoices - 1 - 905));
        auto* choice = dialog->findChild<sales::ProductChoice*>();
        QTRY_VERIFY(choice->is_loaded());
        click(dialog, "ذخیره تغییرات");
        QTRY_VERIFY(f.page->model()->complete());
        QTRY_COMPARE(f.table->top_row(), 900);
        QCOMPARE(f.table->current_row(), 905);
        QCOMPARE(f.table->first_selected_row(), 905);
        f.check_window();
        // A new search starts at its top.
        f.page->findChild<QLineEdit*>("search_entry")->setText("x");
        click(f.page, "جستجو");
        QTRY_VERIFY(f.page->model()->complete());
        QCOMPARE(f.table->top_row(), 0);
        QCOMPARE(f.table->current_row(), -1);
    }
};

QTEST_MAIN(TestInvoiceListWindow)
#include "tst_invoice_list_window.moc"
