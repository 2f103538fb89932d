// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list screen driven as a user would: the two cell forms, the search, the details
// dialog, the single-invoice workbook read back, and what a missing selection shows.
#include "records/invoice_details_dialog.h"
#include "records/invoice_list_model.h"
#include "records/invoice_workbook.h"
#include "records/invoices_page.h"
#include "records_fixture.h"
#include "shift/refund_dialog.h"
#include "shift/sale_changes.h"
#include "support/bidi_order.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "ui/bidi_text.h"
#include "ui/row_window_model.h"
#include "ui/theme.h"
#include "ui/windowed_table.h"
#include "workbook/sheet_reader.h"

#include <QBrush>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTreeWidget>

using namespace records_test;
using test_support::TestEnvironment;
using Kind = test_support::ScriptedDialogs::Kind;
using CellKind = workbook::Cell::Kind;

namespace {

// 2025-10-23 20:40:00 UTC is 2025-10-24 00:10 at UTC+3:30: the Jalali day 1404/08/02.
const QString kLateEvening = QStringLiteral("2025-10-23 20:40:00");
// The same moment as kLateEvening, written out by hand so that a wrong conversion cannot agree
// with itself. The two fall on different days: a date taken from the stored UTC text would come
// out as 1404/08/01 instead of 1404/08/02.
const QString kLateEveningLocal = QStringLiteral("2025-10-24 00:10:00");

// What a test needs to drive the page: an environment with the admin logged in and two products.
// The page is not built until open(), so a test can first add invoices, change the session or log
// in as someone else. The other helpers use the page, so open() must come before them.
struct Screen {
    Screen() {
        // The cake's price has half a unit on purpose: 12500.5 shows where a text drops decimals
        // and where a figure keeps them, which the round price of the tea could not.
        env.log_in_admin();
        tea = env.add_product("چای", 150000.0, env.admin_id());
        cake = env.add_product("کیک", 12500.5, env.admin_id());
    }
    // May be called again in one test, as the refund test does after changing user. The main
    // window takes ownership of its central widget and disposes of the former one, so the pointers
    // into the page are looked up anew here.
    void open() {
        page = new records::InvoicesPage(env.context(), env.printers);
        env.main_window().setCentralWidget(page);
        env.main_window().show();
        tree = page->findChild<QTableView*>("invoices_tree");
        search = page->findChild<QLineEdit*>("search_entry");
        // Runs the event loop until the model has its rows; without it the asserts that follow
        // could see a partly filled list. On a timeout the macro returns from this helper alone,
        // and the calling test goes on to its next line.
        QTRY_VERIFY(page->model()->complete());
    }
    int rows() const { return page->model()->rowCount(); }
    // The plain texts of a model row, without the direction marks that the model's data() adds for
    // drawing.
    QStringList row(int i) const { return page->model()->row_texts(i); }
    // Takes a row of the page's model, not of the view, which has indexes of its own reached
    // through shown_index(). ClearAndSelect drops the former choice, so exactly one row stays
    // selected.
    void select(int i) {
        page->table()->selection()->select(
            page->model()->index(i, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Goes through the box and the button as a user does, then waits for the new rows as open()
    // does. An empty text brings the full list back.
    void search_for(const QString& text) {
        search->setText(text);
        click(page, "جستجو");
        QTRY_VERIFY(page->model()->complete());
    }
    // Looks the dialog up afresh at each call, so a test that closes one details dialog and opens
    // another gets the one now open.
    records::InvoiceDetailsDialog* details() {
        return open_dialog<records::InvoiceDetailsDialog>(&env.main_window());
    }
    // Collects the texts of labels at any depth in the dialog. The dialog is used without a check,
    // so it must be open when this is called.
    QStringList details_labels() {
        QStringList texts;
        for (QLabel* label : details()->findChildren<QLabel*>()) texts << label->text();
        return texts;
    }

    // Declared first, hence built before the other members and destroyed after them; the
    // constructor body already relies on it for the products.
    TestEnvironment env;
    qint64 tea = 0;
    qint64 cake = 0;
    // Becomes null by itself when the main window deletes the page, while the two raw pointers
    // below do not. Those point to children of the page and hold good until the page is replaced.
    QPointer<records::InvoicesPage> page;
    QTableView* tree = nullptr;
    QLineEdit* search = nullptr;
};

// The first of `texts` that holds `run` and draws it otherwise than stored, or the run itself when
// no text holds it; an empty text when every run is drawn as stored.
QString misdrawn_run(const QStringList& texts, const QStringList& runs, const QFont& font) {
    // Each run is judged in the first text that contains it; later texts with the same run are not
    // looked at.
    for (const QString& run : runs) {
        const auto holder = std::find_if(texts.begin(), texts.end(),
                                         [&](const QString& text) { return text.contains(run); });
        // A run found nowhere is reported as a failure too. Otherwise a cell that lost its phone
        // number would pass, having nothing drawn wrongly.
        if (holder == texts.end()) return QStringLiteral("(missing) ") + run;
        if (!test_support::drawn_as_stored(*holder, run, font)) return *holder;
    }
    return {};
}

}  // namespace

// Qt Test calls the private slots by itself: initTestCase once at the start, cleanup after each
// test, and a slot ending in _data before the test of the same name to supply its rows. Tests
// build their own environment as a local variable, so one test's invoices do not show up in
// another.
class TestInvoicesPage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Runs ahead of the tests, so that the widgets they measure and photograph are created with
    // the styles in place.
    void initTestCase() { ui::setup_styles(); }
    // Comes after the test function has returned and its local Screen is gone. Widgets waiting for
    // a deferred deletion are cleared here rather than during the next test.
    void cleanup() { test_support::flush_deleted_widgets(); }

    void empty_database_gives_empty_tables() {
        Screen s;
        s.open();
        QCOMPARE(s.rows(), 0);
        s.search_for("INV");
        QCOMPARE(s.rows(), 0);
        // Finding nothing is an ordinary result: neither the empty list nor the empty search may
        // raise a message.
        QVERIFY(s.env.dialogs.shown().isEmpty());
        const QHeaderView* header = s.tree->horizontalHeader();
        QCOMPARE(s.page->model()->headerData(6, Qt::Horizontal).toString(),
                 QStringLiteral("تاریخ ایجاد"));
        QCOMPARE(header->sectionSize(0), 50);
        QCOMPARE(header->sectionSize(6), 150);
        // A lower bound where the two checks above are exact: column 2 may grow with the window
        // but must not fall under 150.
        QVERIFY(header->sectionSize(2) >= 150);
        // The first column stands at the left end.
        QVERIFY(header->sectionViewportPosition(0) < header->sectionViewportPosition(1));
    }

    // One invoice in both forms. The full list writes 150000.0 without decimals and the date as a
    // Jalali day; a search writes it with one decimal and the date as a local date and time. The
    // details repeat the form of the row they were opened from, so the test opens them once after
    // a search and once after going back to the full list.
    void full_list_and_search_show_their_two_forms() {
        Screen s;
        add_invoice(s.env, "INV-14040802-001000", "علی", "0912", 150000.0, s.env.admin_id(),
                    kLateEvening, {{s.tea, 1, 150000.0, 150000.0}});
        s.open();
        QCOMPARE(s.row(0), (QStringList{"1", "INV-14040802-001000", "علی", "0912", "150,000 تومان",
                                        "admin", "1404/08/02"}));
        s.search_for("INV");
        // The search shows the local moment of the sale, which is the day the full list shows.
        QCOMPARE(s.row(0), (QStringList{"1", "INV-14040802-001000", "علی", "0912",
                                        "150,000.0 تومان", "admin", kLateEveningLocal}));
        // After a search, the details show the row as the search showed it.
        s.select(0);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        QVERIFY(s.details());
        QVERIFY(s.details_labels().contains("مبلغ کل: 150,000.0 تومان"));
        // The date is wrapped in isolates in the label, so the expected text has to pass through
        // the same function; the bare date would not match the whole label.
        QVERIFY(s.details_labels().contains("تاریخ ایجاد: " + ui::isolate_auto(kLateEveningLocal)));
        s.details()->close();
        // An empty search box shows the full list again, in its forms.
        s.search_for("");
        QCOMPARE(s.row(0)[4], QStringLiteral("150,000 تومان"));
        s.select(0);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        QVERIFY(s.details_labels().contains("مبلغ کل: 150,000 تومان"));
        QVERIFY(s.details_labels().contains("تاریخ ایجاد: " + ui::isolate_auto("1404/08/02")));
        QCOMPARE(s.details()->windowTitle(), QStringLiteral("جزئیات فاکتور INV-14040802-001000"));
        QCOMPARE(s.details()->size(), QSize(800, 600));
    }

    // A null phone is an empty text in the list and after the label in the details, but the
    // workbook writes a dash in its place.
    void quick_invoice_has_an_empty_phone_everywhere() {
        Screen s;
        add_invoice(s.env, "QINV-1", "مشتری عمومی", QVariant(), 150000.0, s.env.admin_id(),
                    kLateEvening, {{s.tea, 1, 150000.0, 150000.0}});
        s.open();
        QCOMPARE(s.row(0)[3], QString(""));
        s.select(0);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        QVERIFY(s.details_labels().contains("تلفن مشتری: "));

        const QString path = s.env.temp_path("quick.xlsx");
        // The answer must be queued before the click, since the export asks for its path while the
        // click is being handled.
        s.env.dialogs.queue_path(path);
        click(s.details(), "📊 خروجی Excel");
        // Rows and columns count from 0 here: row(6)[1] is the seventh line of the sheet, second
        // column.
        const workbook::SheetReader sheet(path);
        QCOMPARE(sheet.row(6)[1].text, QStringLiteral("-"));
        QCOMPARE(sheet.row(5)[1].text, QStringLiteral("مشتری عمومی"));
    }

    void seven_digit_ids_are_not_cut_short() {
        Screen s;
        // Moves the id counter to 999999 so that the next invoice gets 1000000, the first id with
        // seven digits. This has to happen before an invoice is added: SQLite has no
        // sqlite_sequence row for the table until its first insert, which is why a row is
        // inserted, not updated. For PostgreSQL, setval marks the value as used, so the next one
        // is again 1000000.
        s.env.sql(s.env.engine() == store::Engine::Sqlite
                      ? "INSERT INTO sqlite_sequence (name, seq) VALUES ('invoices', 999999)"
                      : "SELECT setval(pg_get_serial_sequence('invoices', 'id'), 999999)");
        add_invoice(s.env, "INV-1", "علی", "0912", 1, s.env.admin_id(), kLateEvening);
        s.open();
        QVERIFY(test_support::wait_until_drawn_steady(s.tree));
        QCOMPARE(s.row(0)[0], QStringLiteral("1000000"));
        // visualRect() needs an index of the view's own model, so the page's index is translated
        // first. Waiting for a steady picture beforehand lets the column widths settle.
        const QRect cell =
            s.tree->visualRect(s.page->table()->shown_index(s.page->model()->index(0, 0)));
        QVERIFY(cell.width() >= s.tree->fontMetrics().horizontalAdvance("1000000") + 8);
        // Typing goes to the search box first; Enter searches.
        QCOMPARE(QApplication::focusWidget(), s.search);
        // Lower case on purpose: "inv" must find INV-1. The date checked at the end is in the
        // search form, which proves that Enter ran a search and did not leave the full list
        // standing.
        QTest::keyClicks(s.search, "inv");
        QTest::keyClick(s.search, Qt::Key_Return);
        QTRY_VERIFY(s.page->model()->complete());
        QCOMPARE(s.rows(), 1);
        QCOMPARE(s.row(0)[6], kLateEveningLocal);
    }

    // Row counts are for the two invoices of the test below. Neither holds an underscore or a
    // percent sign, so two rows mean that these act as pattern characters. The Persian letter
    // occurs in one customer name. Three blanks count as a text to look for, not as an empty box,
    // and so find nothing.
    void searches_from_the_box_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("inv") << "inv" << 2;
        QTest::newRow("underscore") << "_" << 2;
        QTest::newRow("percent") << "%" << 2;
        QTest::newRow("Persian letter") << "ی" << 1;
        QTest::newRow("blanks only") << "   " << 0;
    }
    void searches_from_the_box() {
        QFETCH(QString, text);
        QFETCH(int, rows);
        Screen s;
        add_invoice(s.env, "INV-1", "مریم", "0912", 1, s.env.admin_id(), "2025-10-21 10:00:00");
        add_invoice(s.env, "QINV-2", "Sara", QVariant(), 1, s.env.admin_id(),
                    "2025-10-22 10:00:00");
        s.open();
        s.search_for(text);
        QCOMPARE(s.rows(), rows);
        // The box keeps what was typed, blanks included.
        QCOMPARE(s.search->text(), text);
    }

    // In right-to-left text a leading plus or minus, a dash between digit groups or a bracket can
    // be drawn on the wrong side of its number. The rows pair such values with both list forms:
    // -1234.0 in the full list must read -1,234, and -1234.5 after a search -1,234.5. The local
    // date and time is expected just in the searched rows, as the full list shows a Jalali day.
    void phones_dates_and_signed_totals_are_drawn_as_stored_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("searched");
        // The left-to-right runs the list row and the details must show in their stored order.
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("phone with a plus")
            << "علی"
            << "+986227788668" << 150000.0 << false << QStringList{"+986227788668"};
        QTest::newRow("phone with a dash, searched")
            << "علی"
            << "021-88776655" << 150000.0 << true << QStringList{"021-88776655", kLateEveningLocal};
        QTest::newRow("Latin name, negative total")
            << "Sara M."
            << "0912" << -1234.0 << false << QStringList{"Sara M.", "-1,234"};
        QTest::newRow("negative total with decimals, searched")
            << "Sara M."
            << "(021) 555" << -1234.5 << true
            << QStringList{"Sara M.", "(021) 555", "-1,234.5", kLateEveningLocal};
    }
    void phones_dates_and_signed_totals_are_drawn_as_stored() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(double, total);
        QFETCH(bool, searched);
        QFETCH(QStringList, runs);
        Screen s;
        add_invoice(s.env, "INV-1", name, phone, total, s.env.admin_id(), kLateEvening);
        s.open();
        if (searched) s.search_for("INV");
        QCOMPARE(s.rows(), 1);
        // The values themselves are unchanged; only what is drawn carries the isolates.
        QCOMPARE(s.row(0)[3], phone);
        QStringList cells;
        // Reads data(), the text the view draws, because row_texts() gives the values without
        // isolates and would say nothing about the drawing order.
        for (int c = 0; c < records::InvoiceListModel::kColumns; ++c) {
            cells << s.page->model()->index(0, c).data().toString();
        }
        // The order is checked with the font of the widget concerned. An empty result is a pass;
        // otherwise the text at fault becomes the failure message.
        const QString in_list = misdrawn_run(cells, runs, s.tree->font());
        QVERIFY2(in_list.isEmpty(), qPrintable(in_list));

        s.select(0);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        QVERIFY(s.details());
        const QFont font = s.details()->findChild<QLabel*>("details_total_label")->font();
        const QString in_details = misdrawn_run(s.details_labels(), runs, font);
        QVERIFY2(in_details.isEmpty(), qPrintable(in_details));
    }

    void details_show_a_deleted_product_with_its_figures() {
        Screen s;
        const qint64 gone = s.env.add_product("قهوه", 50000, s.env.admin_id());
        const qint64 id =
            add_invoice(s.env, "INV-1", "علی", "0912", 75001.0, s.env.admin_id(), kLateEvening,
                        {{s.cake, 2, 12500.5, 25001.0}, {gone, 1, 50000.0, 50000.0}});
        // Removes the product after the sale while its invoice line stays. The line then has
        // figures but no name to show.
        s.env.sql("DELETE FROM products WHERE id = ?", {gone});
        // An edit keeps the line and stores the total of both lines.
        const records::InvoiceRecords records(s.env.db, s.env.session);
        const auto edited = records.read_for_edit(id);
        // The result is a variant, and SavedEdit is the alternative for success. Name, phone and
        // lines go back as they were, so the total must again be 25,001 + 50,000 = 75,001.
        QVERIFY(std::holds_alternative<records::SavedEdit>(
            records.save_edited_invoice(id, edited.loaded, "علی", "0912", edited.lines)));
        s.open();
        s.select(0);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        auto* items = s.details()->findChild<QTreeWidget*>("details_items_tree");
        QCOMPARE(items->topLevelItemCount(), 2);
        // The unit price 12500.5 is shown as 12,500, yet the line total is the stored 25,001 and
        // not twice the shown price. A total computed from the shown text would be one short.
        QCOMPARE(test_support::row_texts(items, 0),
                 (QStringList{"کیک", "2", "12,500 تومان", "25,001 تومان"}));
        QCOMPARE(test_support::row_texts(items, 1),
                 (QStringList{"(محصول حذف شده)", "1", "50,000 تومان", "50,000 تومان"}));
        // The details' sum is the list's total.
        QCOMPARE(s.details()->findChild<QLabel*>("details_total_label")->text(),
                 QStringLiteral("جمع کل: 75,001.0 تومان"));
        QCOMPARE(s.row(0)[4], QStringLiteral("75,001 تومان"));
        QVERIFY(s.details_labels().contains("مبلغ کل: 75,001 تومان"));

        QWidget* shot = s.details();
        // Lets layout and painting finish before the picture is taken and the geometry is
        // measured.
        QVERIFY(test_support::wait_until_drawn_steady(shot));
        const QImage picture = shot->grab().toImage();
        test_support::save_screenshot(shot, "invoice_details_dialog");
        // The items box reaches the total row, which is inside the dialog.
        QLabel* total = s.details()->findChild<QLabel*>("details_total_label");
        QVERIFY(shot->rect().contains(total->geometry()));
        // A label narrower than its size hint would cut off the sum.
        QVERIFY(total->width() >= total->sizeHint().width());
        // A grabbed picture is measured in device pixels, so the dialog's 800 by 600 is scaled by
        // the ratio; at a ratio of 2 it is 1600 by 1200.
        QCOMPARE(picture.size(), QSize(800, 600) * picture.devicePixelRatio());

        // Printing goes through the printer dialog of the stored invoice; the details stay open.
        QPointer<QDialog> details = s.details();
        click(details, "🖨️ چاپ فاکتور");
        QDialog* printer = nullptr;
        // Both dialogs are below the main window now, so the printer dialog is picked by its title
        // and by being visible.
        for (QDialog* dialog : s.env.main_window().findChildren<QDialog*>()) {
            if (dialog->isVisible() && dialog->windowTitle() == QStringLiteral("انتخاب پرینتر"))
                printer = dialog;
        }
        QVERIFY(printer);
        QVERIFY(s.env.dialogs.shown().isEmpty());
        // The QPointer would be null had printing deleted the details dialog, so this checks both
        // that it exists and that it is still on screen.
        QVERIFY(details && details->isVisible());
    }

    // The invoice is stored with a total of 1, while its lines come to 25,001 + 50,000 + 150,000 =
    // 225,001. The last row of the sheet must show the latter, so the test can tell a sum of lines
    // from a copy of the stored total.
    void workbook_is_read_back_cell_by_cell() {
        Screen s;
        s.env.session.cafe_settings.cafe_name = QStringLiteral("کافه نمونه");
        const qint64 gone = s.env.add_product("قهوه", 50000, s.env.admin_id());
        add_invoice(s.env, "INV-7", "علی", "0912", 1, s.env.admin_id(), kLateEvening,
                    {{s.cake, 2, 12500.5, 25001.0},
                     {gone, 1, 50000.0, 50000.0},
                     {s.tea, 1, 150000.0, 150000.0}});
        s.env.sql("DELETE FROM products WHERE id = ?", {gone});
        s.open();
        s.select(0);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        const QString path = s.env.temp_path("one.xlsx");
        s.env.dialogs.queue_path(path);
        click(s.details(), "📊 خروجی Excel");

        // The first dialog recorded is the request for a path, the last one the message of
        // success.
        const auto& asked = s.env.dialogs.shown().at(0).save_request;
        QCOMPARE(asked.title, QStringLiteral("ذخیره فایل Excel"));
        QCOMPARE(asked.suggested_name, QStringLiteral("فاکتور_INV-7_20251023_153045"));
        QCOMPARE(asked.default_suffix, QStringLiteral("xlsx"));
        QCOMPARE(s.env.dialogs.last().text,
                 "فایل Excel با موفقیت ذخیره شد:\n" + ui::left_to_right(path));
        QVERIFY(s.details());

        const workbook::SheetReader sheet(path);
        QCOMPARE(sheet.sheet_title(), QStringLiteral("فاکتور INV-7"));
        // Sixteen rows: the heading in 1 and 2, the title in 4, the invoice's fields in 5 to 9,
        // the column heads in 11, three lines in 12 to 14 and the sum in 16. Rows 3 and 15 are
        // checked below to start with an empty cell.
        QCOMPARE(sheet.row_count(), 16);
        // Takes the row as a spreadsheet numbers it, from 1, and the column from 0. A cell of
        // another kind gives a text no check expects, so a figure stored where text belongs fails.
        const auto text = [&](int row, int column) {
            const workbook::Cell cell = sheet.row(row - 1).value(column);
            return cell.kind == CellKind::Text ? cell.text : QStringLiteral("<not text>");
        };
        // Gives -1 for a cell that is not a number. The expected figures are positive, so a number
        // written as text cannot pass.
        const auto number = [&](int row, int column) {
            const workbook::Cell cell = sheet.row(row - 1).value(column);
            return cell.kind == CellKind::Number ? cell.number : -1.0;
        };
        QCOMPARE(text(1, 0), QStringLiteral("سیستم حسابداری کافه و رستوران"));
        QCOMPARE(text(2, 0), QStringLiteral("کافه نمونه"));
        QCOMPARE(sheet.row(2).value(0).kind, CellKind::Empty);
        QCOMPARE(text(4, 0), QStringLiteral("جزئیات فاکتور"));
        QCOMPARE(text(5, 1), QStringLiteral("INV-7"));
        QCOMPARE(text(6, 1), QStringLiteral("علی"));
        QCOMPARE(text(7, 1), QStringLiteral("0912"));
        QCOMPARE(text(8, 0), QStringLiteral("تاریخ"));
        QCOMPARE(text(8, 1), QStringLiteral("1404/08/02"));
        QCOMPARE(text(9, 1), QStringLiteral("admin"));
        QCOMPARE(text(11, 3), QStringLiteral("قیمت کل"));
        QCOMPARE(text(12, 0), QStringLiteral("کیک"));
        QCOMPARE(number(12, 1), 2.0);
        // The sheet keeps the half unit that the details dialog leaves out.
        QCOMPARE(number(12, 2), 12500.5);
        QCOMPARE(number(12, 3), 25001.0);
        // The line of the deleted product keeps its place and its stored figures.
        QCOMPARE(text(13, 0), QStringLiteral("(محصول حذف شده)"));
        QCOMPARE(number(13, 1), 1.0);
        QCOMPARE(number(13, 2), 50000.0);
        QCOMPARE(number(13, 3), 50000.0);
        QCOMPARE(text(14, 0), QStringLiteral("چای"));
        QCOMPARE(sheet.row(14).value(0).kind, CellKind::Empty);
        QCOMPARE(text(16, 0), QStringLiteral("جمع کل"));
        QCOMPARE(number(16, 3), 225001.0);
    }

    void workbook_of_an_invoice_without_readable_lines() {
        const records::InvoiceHeader header{"INV-9",      QVariant(), QString(""),
                                            kLateEvening, "admin",    QVariant()};
        TestEnvironment env;
        const QString path = env.temp_path("empty.xlsx");
        records::invoice_workbook(header, {}, std::nullopt, "کافه").save(path);
        const workbook::SheetReader sheet(path);
        QCOMPARE(sheet.row_count(), 13);
        QCOMPARE(sheet.row(5)[1].text, QStringLiteral("مشتری ناشناس"));
        QCOMPARE(sheet.row(6)[1].text, QStringLiteral("-"));
        QCOMPARE(sheet.row(12)[3].kind, CellKind::Number);
        QCOMPARE(sheet.row(12)[3].number, 0.0);
    }

    void failed_or_cancelled_export_writes_nothing() {
        Screen s;
        add_invoice(s.env, "INV-1", "علی", "0912", 1, s.env.admin_id(), kLateEvening);
        s.open();
        s.select(0);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        // The stored total is 1 but the invoice has no lines, so the sum in the details is 0: it
        // is added up from the lines shown.
        QCOMPARE(s.details()->findChild<QLabel*>("details_total_label")->text(),
                 QStringLiteral("جمع کل: 0 تومان"));
        // An empty answer stands for the user cancelling the save dialog. The export then stops
        // without a message.
        s.env.dialogs.queue_path(std::nullopt);
        click(s.details(), "📊 خروجی Excel");
        QCOMPARE(s.env.dialogs.shown().size(), 1);  // the save dialog only
        // The folder does not exist, so the file cannot be created. The message is compared by its
        // beginning, as the rest gives the cause. The details stay open, and the user can try
        // another place.
        const QString path = s.env.temp_path("no/such/folder/x.xlsx");
        s.env.dialogs.queue_path(path);
        click(s.details(), "📊 خروجی Excel");
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QVERIFY(s.env.dialogs.last().text.startsWith("خطا در ایجاد فایل Excel: "));
        QVERIFY(!QFile::exists(path));
        QVERIFY(s.details());
    }

    void no_selection_opens_nothing_data() {
        QTest::addColumn<QString>("button_text");
        QTest::newRow("details") << "مشاهده جزئیات فاکتور انتخاب شده";
        QTest::newRow("editing") << "ویرایش فاکتور انتخاب شده";
    }
    // Both buttons need a selected row, and select() is deliberately not called. One error message
    // is expected, and no dialog may open behind it.
    void no_selection_opens_nothing() {
        QFETCH(QString, button_text);
        Screen s;
        add_invoice(s.env, "INV-1", "علی", "0912", 1, s.env.admin_id(), kLateEvening);
        s.open();
        click(s.page, button_text);
        QCOMPARE(s.env.dialogs.texts(Kind::Error),
                 QStringList{QStringLiteral("لطفا یک فاکتور را انتخاب کنید")});
        QVERIFY(!open_dialog<QDialog>(&s.env.main_window()));
    }

    void list_screen_looks_right() {
        Screen s;
        const QStringList names{"علی رضایی", "مشتری عمومی", "سارا", "مشتری ناشناس"};
        // Forty rows that differ without being random. The last part of the number is i itself, so
        // numbers do not repeat: i = 39 gives INV-14040812-120039, dated 2025-10-17. Four names
        // take turns, odd rows have no phone, and totals run from 150,000 to 247,500.
        for (int i = 0; i < 40; ++i) {
            add_invoice(s.env,
                        QStringLiteral("INV-140408%1-1200%2")
                            .arg(i % 28 + 1, 2, 10, QChar('0'))
                            .arg(i % 60, 2, 10, QChar('0')),
                        names[i % 4], i % 2 ? QVariant() : QVariant("09121234567"),
                        150000.0 + i * 2500, s.env.admin_id(),
                        QStringLiteral("2025-10-%1 08:00:00").arg(i % 23 + 1, 2, 10, QChar('0')));
        }
        s.open();
        s.env.main_window().resize(1366, 768);
        QVERIFY(test_support::wait_until_drawn_steady(&s.env.main_window()));
        QCOMPARE(s.rows(), 40);
        const QString path = test_support::save_screenshot(&s.env.main_window(), "invoices_list");
        // Reads the picture back from the saved file, so a screenshot that was not written fails
        // here.
        const QImage picture(path);
        QVERIFY(!picture.isNull());
        // The table's white rows stand out from the grey screen behind them.
        const QPoint row_area = s.tree->viewport()->mapTo(&s.env.main_window(), QPoint(5, 5));
        const QColor cell = picture.pixelColor(row_area * picture.devicePixelRatio());
        const QColor screen = picture.pixelColor(QPoint(5, 300) * picture.devicePixelRatio());
        QVERIFY2(cell != screen, qPrintable(cell.name() + " " + screen.name()));
        // The rows are drawn: the first row's rectangle sits inside the view, the total column
        // is wide enough for its text.
        const QRect first =
            s.tree->visualRect(s.page->table()->shown_index(s.page->model()->index(0, 4)));
        QVERIFY(s.tree->viewport()->rect().contains(first));
        QVERIFY(first.width() >= s.tree->fontMetrics().horizontalAdvance(s.row(0)[4]));
        s.env.main_window().resize(1024, 768);
        QVERIFY(test_support::wait_until_drawn_steady(&s.env.main_window()));
        test_support::save_screenshot(&s.env.main_window(), "invoices_list_1024");
        // In the narrower window the table has to shrink with it; a width of 1024 or more would
        // leave no room for the margins.
        QVERIFY(s.tree->width() < 1024);
    }
    // The whole way of a refund: a cashier does not see the button, the admin makes the refund,
    // and then the open details and the list behind them both change without being opened again.
    // Both sales are the cashier's own, so being another user's sale is not what hides the button
    // from her.
    void refund_from_the_details_greys_the_row() {
        Screen s;
        const qint64 cashier = s.env.add_user("sara", "pw");
        add_invoice(s.env, "INV-1", "علی", "0912", 80000.0, cashier, "2025-10-21 10:00:00",
                    {{s.tea, 1, 80000.0, 80000.0}});
        add_invoice(s.env, "INV-2", "رضا", "0935", 12500.5, cashier, "2025-10-22 10:00:00",
                    {{s.cake, 1, 12500.5, 12500.5}});
        // A cashier is not offered the refund.
        s.env.log_in("sara");
        s.open();
        s.select(1);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        // isVisibleTo() asks whether the widget would show whenever the dialog does, so the answer
        // does not depend on the dialog being on screen already.
        QVERIFY(!s.details()->findChild<QPushButton*>("refund_button")->isVisibleTo(s.details()));
        QVERIFY(
            !s.details()->findChild<QWidget*>("details_history_tree")->isVisibleTo(s.details()));
        s.details()->close();

        s.env.log_in_admin();
        // Builds a new page for the new user. The later sale stands first, so INV-1 is in row 1.
        s.open();
        QCOMPARE(s.row(1)[1], QStringLiteral("INV-1"));
        s.select(1);
        click(s.page, "مشاهده جزئیات فاکتور انتخاب شده");
        // Kept in a variable from here on, because the later checks must look at this same dialog
        // after the refund.
        records::InvoiceDetailsDialog* details = s.details();
        auto* refund = details->findChild<QPushButton*>("refund_button");
        QVERIFY(refund->isVisibleTo(details));
        refund->click();
        auto* dialog = open_dialog<shift::RefundDialog>(&s.env.main_window());
        QVERIFY(dialog);
        // Keyboard focus goes to a widget in the active window, so the dialog is activated before
        // waiting for the reason box to have it.
        test_support::activate_window(dialog);
        auto* reason = dialog->findChild<QLineEdit*>("refund_reason_edit");
        QTRY_COMPARE(QApplication::focusWidget(), reason);
        // Return without a reason is refused and the dialog stays; with one, the refund is made.
        QTest::keyClick(reason, Qt::Key_Return);
        QCOMPARE(s.env.dialogs.last().text, shift::kRefundNeedsReason);
        QVERIFY(dialog->isVisible());
        test_support::type_text(reason, QStringLiteral("مشتری پشیمان شد"));
        QTest::keyClick(reason, Qt::Key_Return);
        QCOMPARE(s.env.dialogs.last().text, QStringLiteral("فاکتور با موفقیت بازگشت داده شد"));
        // The dialog may go away after the key press has been handled, so its absence is waited
        // for.
        QTRY_VERIFY(!open_dialog<shift::RefundDialog>(&s.env.main_window()));

        auto* history = details->findChild<QTreeWidget*>("details_history_tree");
        QVERIFY(history->isVisibleTo(details));
        QCOMPARE(history->topLevelItemCount(), 1);
        QCOMPARE(history->topLevelItem(0)->text(5), QStringLiteral("بازگشت"));
        // An invoice without payment rows was paid in cash: the refund pays its total back so.
        QCOMPARE(history->topLevelItem(0)->text(1),
                 QStringLiteral("نقدی ") + ui::left_to_right(QStringLiteral("-80,000")));
        QCOMPARE(history->topLevelItem(0)->text(0), QStringLiteral("مشتری پشیمان شد"));
        // Once refunded, the invoice no longer offers the button in this dialog.
        QVERIFY(!refund->isVisibleTo(details));
        QVERIFY(test_support::wait_until_drawn_steady(details));
        test_support::save_screenshot(details, "invoice_details_refunded");

        // The list keeps both invoices with their seven columns; the refunded one is grey and
        // tells its reason.
        QCOMPARE(s.rows(), 2);
        const QModelIndex refunded = s.page->model()->index(1, 4);
        QCOMPARE(s.page->model()->data(refunded, Qt::ForegroundRole).value<QBrush>().color(),
                 records::kRefundedText);
        QCOMPARE(s.page->model()->data(refunded, Qt::ToolTipRole).toString(),
                 QStringLiteral("مشتری پشیمان شد"));
        // The other invoice gives no colour of its own, an invalid value, and is left to the
        // view's normal text colour.
        QVERIFY(!s.page->model()->data(s.page->model()->index(0, 4), Qt::ForegroundRole).isValid());
        QCOMPARE(s.row(1).size(), 7);
    }
};

// Supplies main() with the application object that widgets need, and runs the slots. The class is
// declared in a .cpp file, so the code moc makes for it is included here, after the declaration it
// refers to.
QTEST_MAIN(TestInvoicesPage)
#include "tst_invoices_page.moc"
