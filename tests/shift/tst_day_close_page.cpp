// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the day screen and the closes' report, driven with the keyboard alone: the
// figures, the difference in its colour, the close printed and exported, the X report.
#include "printing/print_dialog.h"
#include "printing/receipt_text.h"
#include "shift/close_report_page.h"
#include "shift/day_close_page.h"
#include "shift/sale_changes.h"
#include "shift/shift_fixture.h"
#include "shift/shift_texts.h"
#include "store/date_text.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "support/widget_driving.h"
#include "ui/bidi_text.h"
#include "ui/keyboard.h"
#include "ui/theme.h"
#include "workbook/sheet_reader.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using shift_test::sell;
using test_support::TestEnvironment;

namespace {

// A shown text without its invisible isolates.
QString plain(QString text) {
    // The screen wraps amounts in these marks to keep their direction; with the marks taken out,
    // the tests can compare against plain text.
    for (const QChar isolate :
         {ui::kLeftToRightIsolate, ui::kFirstStrongIsolate, ui::kPopDirectionalIsolate})
        text.remove(isolate);
    return text;
}

// One logged-in environment with the day close screen in its main window. Sales that a test wants
// to see are written through `env` before open(), because the page reads its figures when it is
// opened. `page` is owned by the main window, so nothing is deleted here.
struct Screen {
    explicit Screen(QSize size = {1366, 768}) {
        env.log_in_admin();
        env.main_window().resize(size);
    }

    shift::DayClosePage* open() {
        page = new shift::DayClosePage(env.context(), env.printers);
        env.main_window().setCentralWidget(page);
        test_support::show_active(page);
        // The figures arrive after the page is shown; a page still busy when the wait ends gives
        // null, which the callers check with QVERIFY.
        if (!QTest::qWaitFor([&] { return !page->busy(); })) return nullptr;
        return page;
    }

    // Needs open() to have run, since the label is looked up among the page's children.
    QString text_of(const char* name) const {
        return plain(page->findChild<QLabel*>(name)->text());
    }
    QLineEdit* edit(const char* name) const { return page->findChild<QLineEdit*>(name); }

    // The printer dialog on show, its Return pressed: the job goes to the recording printers.
    bool print_from_dialog() {
        QDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] {
                // Dialogs that were closed can remain children of the window, so only a visible
                // one counts.
                for (auto* shown : env.main_window().findChildren<printing::PrintDialog*>())
                    if (shown->isVisible()) dialog = shown;
                return dialog != nullptr;
            }))
            return false;
        // Key events follow the focus, and the dialog has to be the active window before its
        // default control can receive Return.
        test_support::activate_window(dialog);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog,
                        Qt::Key_Return);
        // The dialog closing is the sign that Return was accepted; a dialog that stays open makes
        // this false.
        return QTest::qWaitFor([&] { return !dialog->isVisible(); });
    }

    TestEnvironment env;
    shift::DayClosePage* page = nullptr;
};

// Builds the label and value with the receipt's own function, so the expected lines follow its
// layout without repeating widths and padding here.
QString line(const char* key, const char* value) {
    return printing::receipt_info_line(QString::fromUtf8(key), QString::fromUtf8(value));
}

// Presses Tab until `target` has the focus (at most `most` times); whether it got there.
bool tab_to(QWidget* target, int most = 12) {
    // Stops at once if the target has the focus already. The limit ends the search when the target
    // cannot be reached by Tab.
    for (int i = 0; i < most && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

}  // namespace

class DayClosePageTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        ui::setup_styles();
        // Several tests walk to a button with Tab and press Return; this is what makes Return
        // press the button that has the focus.
        ui::install_return_presses_focused_button();
    }

    // The same close is run in a wide and a narrower window, because the entries have to fit into
    // both.
    void close_with_a_difference_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1024x768") << QSize(1024, 768);
    }
    // Follows one shift through the whole screen: figures, typed count, close, printed receipt,
    // stored row, and the float offered to the next shift.
    void close_with_a_difference() {
        QFETCH(QSize, size);
        Screen s(size);
        const qint64 cashier = s.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        sell(s.env, 120000, 0, cashier);
        sell(s.env, 0, 45000, s.env.admin_id());
        // The refunded sale stays in the sales, 120000 + 30000 = 150000, and appears again under
        // refunds, so the expected cash is 120000.
        const qint64 refunded = sell(s.env, 30000, 0, cashier);
        QCOMPARE(shift::refund_invoice(s.env.db, s.env.session.current_user, 0, refunded,
                                       QStringLiteral("سفارش اشتباه")),
                 std::nullopt);
        QVERIFY(s.open());
        QCOMPARE(s.text_of("cash_sales"), QStringLiteral("150,000 تومان"));
        QCOMPARE(s.text_of("card_sales"), QStringLiteral("45,000 تومان"));
        QCOMPARE(s.text_of("cash_refunds"), QStringLiteral("30,000 تومان"));
        QCOMPARE(s.text_of("expected_cash"), QStringLiteral("120,000 تومان"));
        // One row for each of the two cashiers who sold, and one for the refund.
        QCOMPARE(s.page->findChild<QTreeWidget*>("cashier_sales_tree")->topLevelItemCount(), 2);
        QCOMPARE(s.page->findChild<QTreeWidget*>("shift_changes_tree")->topLevelItemCount(), 1);

        // The cash counted is what the cashier types first.
        QLineEdit* counted = s.edit("counted_edit");
        QTRY_COMPARE(QApplication::focusWidget(), counted);
        // The separator in the typed amount is accepted. 118000 - 120000 leaves a shortage of
        // 2000, shown while typing and before any close is written.
        test_support::type_text(counted, QStringLiteral("118,000"));
        QCOMPARE(s.text_of("difference_label"), QStringLiteral("کسری 2,000 تومان"));
        QVERIFY(s.page->findChild<QLabel*>("difference_label")
                    ->styleSheet()
                    .contains(shift::kShortageColour));
        QVERIFY(tab_to(s.edit("taken_out_edit")));
        test_support::type_text(s.edit("taken_out_edit"), QStringLiteral("100000"));
        QVERIFY(tab_to(s.edit("note_edit")));
        test_support::type_text(s.edit("note_edit"), QStringLiteral("شمارش شب"));

        // Everything of the screen fits in the window.
        QVERIFY(test_support::wait_until_drawn_steady(s.page));
        // Only the entry fields are measured; each one's rectangle is brought into the page's
        // coordinates and must lie wholly inside it.
        for (QWidget* widget : s.page->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(s.page) || !qobject_cast<QLineEdit*>(widget)) continue;
            const QRect shown(widget->mapTo(s.page, QPoint(0, 0)), widget->size());
            QVERIFY2(s.page->rect().contains(shown), qPrintable(widget->objectName()));
        }
        test_support::save_screenshot(&s.env.main_window(),
                                      QStringLiteral("day_close_page_%1").arg(size.width()));

        QPushButton* close = s.page->findChild<QPushButton*>("close_day_button");
        QVERIFY(tab_to(close));
        // The button is pressed from the keyboard, through the Return handling installed in
        // initTestCase.
        test_support::press_return();
        QTRY_VERIFY(s.page->last_close().has_value());
        QCOMPARE(s.env.dialogs.texts(test_support::ScriptedDialogs::Kind::Information),
                 QStringList{QStringLiteral("صندوق با موفقیت بسته شد (شماره 1)")});
        // The print dialog follows the success message, and the job goes to the recording
        // printers, where its lines can be read.
        QVERIFY(s.print_from_dialog());
        QCOMPARE(s.env.printers.jobs().size(), 1);
        const auto& job = s.env.printers.jobs().first();
        QCOMPARE(job.document_name, QStringLiteral("بستن صندوق 1"));
        const QString receipt = job.lines.join(QLatin1Char('\n'));
        // The cashiers' lines give the number of invoices and their sum: sara has 120000 + 30000
        // in 2 invoices, with the refunded one still counted.
        for (const QString& expected :
             {line("شماره بستن", "1"), line("فروش نقدی", "150,000"), line("فروش کارتی", "45,000"),
              line("بازگشت نقدی", "30,000"), line("نقد مورد انتظار", "120,000"),
              line("کسری", "2,000"), line("برداشت", "100,000"), line("sara", "2 / 150,000"),
              line("admin", "1 / 45,000"), QStringLiteral("بازگشت"), QStringLiteral("امضا"),
              line("یادداشت", "شمارش شب")})
            QVERIFY2(receipt.contains(expected), qPrintable(expected + "\n" + receipt));

        const QVariantList stored = [&] {
            QSqlQuery row = s.env.sql(
                "SELECT number, expected_cash, counted_cash, taken_out, difference, note "
                "FROM day_closes");
            row.next();
            return QVariantList{row.value(0), row.value(1), row.value(2),
                                row.value(3), row.value(4), row.value(5)};
        }();
        // The stored difference carries its sign, -2000, while the receipt prints the word for a
        // shortage and the bare amount.
        QCOMPARE(stored, (QVariantList{1, 120000.0, 118000.0, 100000.0, -2000.0,
                                       QStringLiteral("شمارش شب")}));
        // The next shift opens with what was left in the drawer.
        QTRY_VERIFY(!s.page->busy());
        // 118000 counted less 100000 taken out leaves 18000. The float follows the count and not
        // the expected 120000.
        QCOMPARE(s.edit("float_edit")->text(), QStringLiteral("18,000"));
        QCOMPARE(s.text_of("cash_sales"), QStringLiteral("0 تومان"));
    }

    // The order matters to a cashier without a mouse: the entries come first, then closing, and
    // the interim report and export after it. The entries are listed by object name and the
    // buttons by their caption.
    void tab_walks_the_entries_then_the_buttons() {
        Screen s;
        QVERIFY(s.open());
        const QList<QWidget*> visited = test_support::tab_sequence(s.edit("float_edit"), 6);
        QCOMPARE(test_support::names_of(visited),
                 (QStringList{"counted_edit", "taken_out_edit", "note_edit", "بستن",
                              shift::kInterimReportText, "📊 خروجی Excel"}));
    }

    // The interim report prints the open shift, with the count typed so far, and must leave that
    // shift open.
    void interim_report_prints_without_closing() {
        Screen s;
        sell(s.env, 64000, 16000, s.env.admin_id());
        QVERIFY(s.open());
        // Typing into whatever has the focus relies on the counted cash being focused when the
        // page opens. 64500 - 64000 gives 500, as the 16000 paid by card is not in the drawer.
        test_support::type_text(QApplication::focusWidget(), QStringLiteral("64500"));
        QCOMPARE(s.text_of("difference_label"), QStringLiteral("اضافه 500 تومان"));
        QVERIFY(s.page->findChild<QLabel*>("difference_label")
                    ->styleSheet()
                    .contains(shift::kSurplusColour));
        QVERIFY(tab_to(s.page->findChild<QPushButton*>("interim_report_button")));
        test_support::press_return();
        QVERIFY(s.print_from_dialog());
        QCOMPARE(s.env.printers.jobs().size(), 1);
        QCOMPARE(s.env.printers.jobs().first().document_name, QStringLiteral("گزارش میانی"));
        const QString receipt = s.env.printers.jobs().first().lines.join('\n');
        QVERIFY(receipt.contains(QStringLiteral("گزارش میانی")));
        QVERIFY(receipt.contains(line("اضافه", "500")));
        // A close number on this paper would let it pass for a real close.
        QVERIFY(!receipt.contains(QStringLiteral("شماره بستن")));
        QCOMPARE(s.env.value("SELECT COUNT(*) FROM day_closes").toInt(), 0);
    }

    void close_without_sales_or_count_is_refused() {
        Screen s;
        QVERIFY(s.open());
        // With the field empty the missing count is reported first, although there are no sales to
        // close either.
        s.page->close_day();
        QCOMPARE(s.env.dialogs.last().text, shift::kCountedMissing);
        // A typed 0 is a valid count, unlike an empty field, so the attempt gets as far as the
        // check for an empty shift.
        test_support::type_into(s.edit("counted_edit"), QStringLiteral("0"));
        s.page->close_day();
        // This refusal is known only once the page has finished its work, whereas the two about
        // the typed text are there as soon as close_day returns.
        QTRY_VERIFY(!s.page->busy());
        QCOMPARE(s.env.dialogs.last().text, shift::kNothingToClose);
        test_support::type_into(s.edit("counted_edit"), QStringLiteral("12x"));
        s.page->close_day();
        QCOMPARE(s.env.dialogs.last().text, shift::kAmountNotNumber);
        QVERIFY(s.env.printers.jobs().isEmpty());
    }

    void an_older_file_says_its_sales_were_counted_as_cash() {
        Screen s;
        // The sale is written without payment rows, as an older file would have it.
        sell(s.env, 9000, 0, s.env.admin_id(), 0, false);
        QVERIFY(s.open());
        QCOMPARE(s.text_of("cash_sales"), QStringLiteral("9,000 تومان"));
        QLabel* notice = s.page->findChild<QLabel*>("counted_as_cash_notice");
        QVERIFY(notice->isVisible());
        // The notice begins with the number of invoices concerned, so the user can tell how much
        // of the cash figure rests on that assumption.
        QVERIFY(notice->text().startsWith(QStringLiteral("1 فاکتور")));
    }

    // The export is made after the close, and the sheet bears the name and number of that close.
    void close_is_exported_to_a_workbook() {
        Screen s;
        sell(s.env, 5000, 2500, s.env.admin_id());
        QVERIFY(s.open());
        test_support::type_text(QApplication::focusWidget(), QStringLiteral("5000"));
        s.page->close_day();
        QTRY_VERIFY(s.page->last_close().has_value());
        QVERIFY(s.print_from_dialog());
        QTRY_VERIFY(!s.page->busy());
        const QString path = s.env.temp_path(QStringLiteral("close.xlsx"));
        // The path has to be queued before the export asks for it, because the scripted dialogs
        // answer in place of a user.
        s.env.dialogs.queue_path(path);
        s.page->export_to_excel();
        QCOMPARE(s.env.dialogs.last().text,
                 "فایل Excel با موفقیت ذخیره شد:\n" + ui::left_to_right(path));
        const workbook::SheetReader sheet(path);
        QCOMPARE(sheet.sheet_title(), QStringLiteral("بستن صندوق 1"));
        QHash<QString, workbook::Cell> values;
        for (int row = 0; row < sheet.row_count(); ++row) {
            const workbook::Row cells = sheet.row(row);
            // Keeps the rows that pair a text label with a value and passes over those with a
            // single cell, such as headings. If a label occurs twice, the later value stays.
            if (cells.size() > 1 && cells[0].kind == workbook::Cell::Kind::Text)
                values.insert(cells[0].text, cells[1]);
        }
        // Reading the number field checks that the amounts are stored as numbers a spreadsheet can
        // add up, and not as formatted text.
        QCOMPARE(values.value(QStringLiteral("شماره بستن")).number, 1.0);
        QCOMPARE(values.value(QStringLiteral("فروش نقدی")).number, 5000.0);
        QCOMPARE(values.value(QStringLiteral("فروش کارتی")).number, 2500.0);
        QCOMPARE(values.value(QStringLiteral("اختلاف")).number, 0.0);
    }

    void report_lists_the_closes_of_the_range() {
        Screen s;
        sell(s.env, 5000, 0, s.env.admin_id());
        QVERIFY(s.open());
        // 4000 counted against 5000 expected gives the shortage of 1000 that the report has to
        // show below.
        test_support::type_text(QApplication::focusWidget(), QStringLiteral("4000"));
        s.page->close_day();
        QTRY_VERIFY(s.page->last_close().has_value());
        QVERIFY(s.print_from_dialog());

        auto* report = new shift::CloseReportPage(s.env.context());
        // The main window gives up the previous central widget when it gets a new one, so s.page
        // must not be used after this line.
        s.env.main_window().setCentralWidget(report);
        test_support::show_active(report);
        auto* table = report->findChild<QTreeWidget*>("closes_table");
        QCOMPARE(table->topLevelItemCount(), 1);
        // Read from the right: number, till, ..., and the difference at the left end.
        QCOMPARE(table->topLevelItem(0)->text(9), QStringLiteral("1"));
        QCOMPARE(plain(table->topLevelItem(0)->text(0)), QStringLiteral("کسری 1,000"));
        QCOMPARE(table->topLevelItem(0)->foreground(0).color(), QColor(shift::kShortageColour));
        QVERIFY(test_support::wait_until_drawn_steady(report));
        test_support::save_screenshot(&s.env.main_window(), QStringLiteral("close_report_page"));
        // Another range, typed: the closes of yesterday are none.
        auto* from = report->findChild<QLineEdit*>("from_date_edit");
        QTRY_COMPARE(QApplication::focusWidget(), from);
        // 1404/07/30 is 22 October 2025; with both ends set to that day the range covers a single
        // day without a close.
        test_support::type_into(from, QStringLiteral("1404/07/30"));
        auto* to = report->findChild<QLineEdit*>("to_date_edit");
        QVERIFY(tab_to(to));
        test_support::type_into(to, QStringLiteral("1404/07/30"));
        // The new range takes effect when Return is pressed in the date field.
        test_support::press_return();
        QCOMPARE(table->topLevelItemCount(), 0);
        // There is no month 13, so the date is refused with the format message.
        test_support::type_into(to, QStringLiteral("1404/13/01"));
        test_support::press_return();
        QCOMPARE(s.env.dialogs.last().text, store::kJalaliFormatError);
    }
};

QTEST_MAIN(DayClosePageTest)
#include "tst_day_close_page.moc"
