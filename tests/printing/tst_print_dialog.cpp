// SPDX-License-Identifier: GPL-3.0-or-later
// Printing a stored invoice through the printer dialog, on the recording printers.
#include "printing/print_dialog.h"
#include "printing/receipt_line.h"
#include "printing/receipt_text.h"
#include "printing_fixture.h"
#include "support/test_environment.h"
#include "support/widget_driving.h"
#include "ui/bidi_text.h"
#include "ui/theme.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QComboBox>
#include <QGlyphRun>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <stdexcept>

using test_support::button;
using test_support::click;
using test_support::TestEnvironment;
using Kind = test_support::ScriptedDialogs::Kind;

namespace {

// The whole number goes into the print job's document name, while the receipt text shows only its
// last part: QINV-14040805-143210 is expected there as 143210.
const QString kWorkedNumber = QStringLiteral("QINV-14040805-143210");

// The worked example's invoice: two lines, created by admin.
qint64 store_worked_invoice(TestEnvironment& env) {
    // The total comes to 2 x 50,000 + 1 x 185,000 = 285,000, the figure the tests expect on the
    // receipt and in the table. The second name is too long for its receipt column, so it also
    // exercises the cutting of names.
    return printing_fixture::store_invoice(
        env, kWorkedNumber,
        {{QStringLiteral("چای"), 2, 50000.0}, {QStringLiteral("کیک شکلاتی مخصوص"), 1, 185000.0}});
}

// Returns null when the main window has no print dialog. Closing a dialog leaves its deletion to
// the event loop, so tests that expect null after a click call flush_deleted_widgets first.
printing::PrintDialog* open_dialog(TestEnvironment& env) {
    return env.main_window().findChild<printing::PrintDialog*>();
}

// A printer back end that breaks while listing or while printing, as a driver can.
class ThrowingPrinters final : public printing::Printers {
  public:
    // When false, the dialog opens and the failure comes from print_lines on the print button.
    // When true, listing throws before there is a dialog, so it must be set before print_invoice
    // is called.
    bool fail_listing = false;
    QStringList printer_names() override {
        if (fail_listing) throw std::runtime_error("the print spooler is not running");
        return {QStringLiteral("Receipt Printer")};
    }
    // Throws instead of returning a failure text, the other way a back end can report trouble, so
    // the dialog code has to catch it and build its message from what().
    std::optional<QString> print_lines(const QString&, const QString&,
                                       const QStringList&) override {
        throw std::runtime_error("the device context could not be created");
    }
};

}  // namespace

// Each test builds its own TestEnvironment, stores an invoice and calls print_invoice, which
// returns while the dialog is still open. The test then drives the dialog's widgets and checks two
// records: the jobs that reached the printers and the messages shown to the user. Counting all
// shown messages, not just the expected one, also catches an extra message.
class TestPrintDialog : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs this once before the first test, so the dialogs whose gaps are measured in
    // pixels are all built after the styles are set up.
    void initTestCase() { ui::setup_styles(); }
    // Runs after each test and each data row, when the test's local environment is already
    // destroyed, so widgets waiting for deletion do not live on into the next test.
    void cleanup() { test_support::flush_deleted_widgets(); }

    void worked_example_prints_on_the_first_printer() {
        TestEnvironment env;
        // Two names in a known order let the test tell the first printer of the list from the
        // other one.
        env.printers.set_printer_names({QStringLiteral("Kitchen"), QStringLiteral("Counter")});
        const qint64 id = store_worked_invoice(env);
        // With the main window on screen there is a window behind the dialog that could keep the
        // keyboard, which the focus checks below rule out.
        env.main_window().show();

        printing::print_invoice(env.context(), env.printers, id);
        printing::PrintDialog* dialog = open_dialog(env);
        QVERIFY(dialog);
        QVERIFY(env.dialogs.shown().isEmpty());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("انتخاب پرینتر"));
        QCOMPARE(dialog->parentWidget(), &env.main_window());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->size(), QSize(printing::kPrintDialogWidth, printing::kPrintDialogHeight));
        // The dialog is centred on the whole screen, not on the main window or on the area left
        // free by panels.
        QCOMPARE(dialog->pos(),
                 ui::centred_position(dialog->screen()->size(), printing::kPrintDialogWidth,
                                      printing::kPrintDialogHeight));
        QVERIFY(dialog->findChild<QLabel*>());
        QCOMPARE(dialog->findChild<QLabel*>()->text(),
                 QStringLiteral("پرینتر مورد نظر را انتخاب کنید:"));
        QCOMPARE(dialog->findChild<QLabel*>()->font(), env.context().fonts.farsi_font);
        // The keyboard goes to the dialog, not to the window behind it.
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        // isAncestorOf is false for the dialog itself, so focus on the dialog needs its own
        // comparison. When no widget has the focus, both conditions fail.
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == dialog);

        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("printer_combo"));
        QVERIFY(combo);
        QVERIFY(!combo->isEditable());
        QCOMPARE(combo->minimumContentsLength(), 35);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(1), QStringLiteral("Counter"));
        // Nothing has been chosen yet, so the first entry is preselected and a plain click on the
        // print button goes to it.
        QCOMPARE(combo->currentText(), QStringLiteral("Kitchen"));

        // The preview is what goes to the printer.
        auto* preview = dialog->findChild<QPlainTextEdit*>(QStringLiteral("receipt_preview"));
        QVERIFY(preview);
        QVERIFY(preview->isReadOnly());
        // toPlainText separates text blocks with newlines, so each entry is one receipt line and
        // its index matches the index in the printed job compared further down.
        const QStringList preview_lines = preview->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(preview_lines.size(), 25);
        // The label is padded to 15 characters before the colon: 12 for the label plus 3 spaces.
        // Only the preview wraps the number with left_to_right; the same line of the job holds the
        // bare digits.
        QCOMPARE(preview_lines[6], QStringLiteral("شماره فاکتور") + QString(3, QLatin1Char(' ')) +
                                       QStringLiteral(": ") + ui::left_to_right("143210"));
        test_support::save_screenshot(dialog, QStringLiteral("print_dialog"));

        // The buttons: "چاپ" at the right, "انصراف" to its left.
        QPushButton* print_button = button(dialog, QStringLiteral("چاپ"));
        QPushButton* cancel_button = button(dialog, QStringLiteral("انصراف"));
        QVERIFY(print_button && cancel_button);
        QVERIFY(print_button->x() > cancel_button->x());
        QVERIFY(combo->y() > dialog->findChild<QLabel*>()->y());
        QVERIFY(preview->y() > combo->y());
        QVERIFY(print_button->y() > preview->y());
        // 20 px above and below the label and the button row, 10 px around the list, 10 px
        // beside each button.
        QLabel* label = dialog->findChild<QLabel*>();
        QCOMPARE(label->geometry().top(), 20);
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height, so
        // the extra 1 gives the real gap. The 30 px are 20 below the label and 10 above the list.
        QCOMPARE(combo->geometry().top() - label->geometry().bottom() - 1, 30);
        QCOMPARE(preview->geometry().top() - combo->geometry().bottom() - 1, 10);
        QCOMPARE(print_button->geometry().top() - preview->geometry().bottom() - 1, 20);
        QCOMPARE(dialog->height() - print_button->geometry().bottom() - 1, 20);
        // QRect::right() is inclusive in the same way. The 20 px are the 10 beside each of the two
        // neighbouring buttons.
        QCOMPARE(print_button->geometry().left() - cancel_button->geometry().right() - 1, 20);

        // The job and its message are recorded before the click returns, so the checks that follow
        // need no waiting.
        QTest::mouseClick(print_button, Qt::LeftButton);
        QCOMPARE(env.printers.jobs().size(), 1);
        const auto& job = env.printers.jobs().first();
        QCOMPARE(job.printer_name, QStringLiteral("Kitchen"));
        QCOMPARE(job.document_name, QStringLiteral("فاکتور ") + kWorkedNumber);
        // The printer gets the text itself; the preview shows each line as the printer draws it.
        QCOMPARE(job.lines.size(), preview_lines.size());
        for (qsizetype k = 0; k < job.lines.size(); ++k) {
            // Equal line counts, checked before the loop, keep the index inside both lists. Each
            // stored line must give exactly its preview line once receipt_display_line has been
            // applied.
            QCOMPARE(preview_lines[k], printing::receipt_display_line(job.lines[k]));
        }
        QCOMPARE(job.lines[6], QStringLiteral("شماره فاکتور   : 143210"));
        QCOMPARE(job.lines[17], QStringLiteral(": جـمـع کـــل  "));
        // The total's label and its amount are separate lines, 17 and 18, and the trailing space
        // is part of the text the printer gets.
        QCOMPARE(job.lines[18], QStringLiteral("285,000 "));
        QCOMPARE(env.dialogs.shown().size(), 1);
        QCOMPARE(env.dialogs.last().kind, Kind::Information);
        QCOMPARE(env.dialogs.last().title, ui::kSuccessTitle);
        QCOMPARE(env.dialogs.last().text, QStringLiteral("فاکتور با موفقیت به صف چاپ اضافه شد"));
        test_support::flush_deleted_widgets();
        QVERIFY(!open_dialog(env));
    }

    void preview_reads_right_to_left_as_the_paper() {
        TestEnvironment env;
        // The shop's phone and handle are set before printing because the preview is filled when
        // the dialog opens; they supply the 021- and @ rows of the table below.
        env.session.cafe_settings.phone_number = QStringLiteral("021-88776655");
        env.session.cafe_settings.instagram_id = QStringLiteral("cafe_roma");
        env.main_window().show();
        printing::print_invoice(env.context(), env.printers,
                                printing_fixture::store_latin_invoice(env));
        printing::PrintDialog* dialog = open_dialog(env);
        QVERIFY(dialog);
        auto* preview = dialog->findChild<QPlainTextEdit*>(QStringLiteral("receipt_preview"));
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        test_support::save_screenshot(dialog, QStringLiteral("print_dialog_latin"));

        // Where a piece of a preview line is shown: the x of its first character's left edge.
        auto block_with = [&](const QString& piece, const QString& beside = QString()) {
            // Returns the first block in document order that holds both pieces. The second piece
            // picks one line when the first is short: "2" alone may occur in many lines, but
            // together with "85,000" it finds the Latte line.
            for (QTextBlock block = preview->document()->begin(); block.isValid();
                 block = block.next()) {
                if (block.text().contains(piece) && block.text().contains(beside)) return block;
            }
            // An invalid block tells the caller that no line matched, which the loop over the
            // orders checks before measuring.
            return QTextBlock();
        };
        auto left_edge = [&](const QTextBlock& block, const QString& piece) {
            const int at = static_cast<int>(block.text().indexOf(piece));
            // A block can wrap into several layout lines, so the glyphs are taken from the line
            // that holds the first character of the piece.
            const QTextLine line = block.layout()->lineForTextPosition(at);
            qreal left = 1e9;
            // One piece can come back as several glyph runs, for example where the font or
            // direction changes, so the smallest left edge counts. The start value of 1e9 lies
            // right of anything drawn, so the first run replaces it.
            for (const QGlyphRun& run : line.glyphRuns(at, static_cast<int>(piece.size()))) {
                left = qMin(left, run.boundingRect().left());
            }
            return left;
        };
        // Both pieces of a row are looked up in the same line, and the first must be drawn further
        // left. Labels and names therefore stand right of their values. Plain right-to-left layout
        // can move a leading plus sign behind its number or swap the halves of 021-88776655, which
        // the rows with split numbers would show.
        const struct {
            QString left;
            QString right;
        } orders[] = {
            {QStringLiteral("021-88776655"), QStringLiteral("تلفن")},
            // Runs that read left to right keep their stored order.
            {QStringLiteral("021-"), QStringLiteral("88776655")},
            {QStringLiteral("+"), QStringLiteral("986227788668")},
            {QStringLiteral("@"), QStringLiteral("cafe_roma")},
            {QStringLiteral("https:"), QStringLiteral("vermalin.ir")},
            {QStringLiteral("sara"), QStringLiteral("صندوقدار")},
            {QStringLiteral("Smith"), QStringLiteral("مشتری")},
            {QStringLiteral("John"), QStringLiteral("Smith")},
            {QStringLiteral("+986227788668"), QStringLiteral("تلفن مشتری")},
            {QStringLiteral("85,000"), QStringLiteral("Latte")},
            {QStringLiteral("2"), QStringLiteral("85,000")},
            {QStringLiteral("60,000"), QStringLiteral("چای")},
        };
        for (const auto& [left, right] : orders) {
            // The piece expected on the right serves as the second search text, so both positions
            // come from one line.
            const QTextBlock block = block_with(left, right);
            QVERIFY2(block.isValid(), qPrintable(left));
            // The text layout has no lines until the editor has laid the block out, and left_edge
            // needs one to read glyph positions from.
            QTRY_VERIFY(block.layout()->lineCount() > 0);
            const qreal left_x = left_edge(block, left);
            const qreal right_x = left_edge(block, right);
            QVERIFY2(left_x < right_x, qPrintable(QStringLiteral("%1 at %2 is not left of %3 at %4")
                                                      .arg(left)
                                                      .arg(left_x)
                                                      .arg(right)
                                                      .arg(right_x)));
        }
        // Every line starts from the left edge, as on paper, and the stored text reads whole.
        const QTextBlock phone = block_with(QStringLiteral("021-88776655"));
        // The wrapped number must appear in one piece: the order on screen comes from direction
        // marks around it, not from rearranged digits.
        QVERIFY(phone.text().contains(ui::left_to_right(QStringLiteral("021-88776655"))));
        const QTextBlock latin_item = block_with(QStringLiteral("Latte"));
        const QTextBlock persian_item = block_with(QStringLiteral("چای"));
        // The quantity is the last column, so in right-to-left reading it ends at the left edge.
        // The Latte line's 2 and the tea line's 1 must start at the same place although one name
        // is Latin and the other Persian; the 2 px allow for the different shapes of the digits.
        QVERIFY(qAbs(left_edge(latin_item, QStringLiteral("2")) -
                     left_edge(persian_item, QStringLiteral("1"))) < 2);
    }

    void second_printer_can_be_chosen() {
        TestEnvironment env;
        env.printers.set_printer_names({QStringLiteral("Kitchen"), QStringLiteral("Counter")});
        printing::print_invoice(env.context(), env.printers, store_worked_invoice(env));
        auto* combo = open_dialog(env)->findChild<QComboBox*>(QStringLiteral("printer_combo"));
        // The selection changes after the dialog has opened, so the job shows that the printer is
        // read at the moment of the click and not remembered from the start.
        combo->setCurrentIndex(1);
        click(open_dialog(env), QStringLiteral("چاپ"));
        QCOMPARE(env.printers.jobs().size(), 1);
        QCOMPARE(env.printers.jobs().first().printer_name, QStringLiteral("Counter"));
    }

    void invoice_not_found_data() {
        // Each row holds an SQL statement that is run after the invoice is stored, so the id
        // passed to print_invoice was valid before it.
        QTest::addColumn<QString>("removal");
        QTest::newRow("no such invoice") << QStringLiteral("DELETE FROM invoices");
        // An invoice whose creator no longer exists counts as not found and gives the same message
        // as a deleted one.
        QTest::newRow("creator row gone") << QStringLiteral("DELETE FROM users");
    }
    void invoice_not_found() {
        QFETCH(QString, removal);
        TestEnvironment env;
        const qint64 id = store_worked_invoice(env);
        env.sql(removal);
        printing::print_invoice(env.context(), env.printers, id);
        QCOMPARE(env.dialogs.shown().size(), 1);
        QCOMPARE(env.dialogs.last().kind, Kind::Error);
        QCOMPARE(env.dialogs.last().title, ui::kErrorTitle);
        QCOMPARE(env.dialogs.last().text, QStringLiteral("فاکتور پیدا نشد"));
        QVERIFY(!open_dialog(env));
    }

    void line_of_a_deleted_product_prints_with_its_figures() {
        // The receipt shows the sale as the details and the editor do: every stored line, so its
        // lines add up to its total.
        TestEnvironment env;
        const qint64 id = store_worked_invoice(env);
        // Deleting the product after the sale takes away only its name. Price and quantity are
        // still printed, so they come from the stored line.
        env.sql(QStringLiteral("DELETE FROM products WHERE name = ?"), {QStringLiteral("چای")});
        printing::print_invoice(env.context(), env.printers, id);
        click(open_dialog(env), QStringLiteral("چاپ"));
        const QStringList lines = env.printers.jobs().first().lines;
        QCOMPARE(lines.size(), 25);
        // A placeholder stands in for the name and is cut like any long name, to eight characters
        // and two dots. The figures are the unit price and the quantity, 50,000 and 2, not their
        // product.
        QCOMPARE(lines[13], QStringLiteral("(محصول ح..       50,000       2"));
        QVERIFY(lines[14].startsWith(QStringLiteral("کیک شکلا..")));
        QCOMPARE(lines[15], QString(19, QLatin1Char('=')));
    }

    void lines_print_in_the_order_they_were_stored() {
        // The product ids and the names both run the other way, so only the lines' own order
        // gives this receipt.
        TestEnvironment env;
        const qint64 admin = env.admin_id();
        // Water is added first, so it gets the lower id, and its name also sorts before the
        // cake's. Sorting by id or by name would put it first on the receipt.
        const qint64 water = env.add_product(QStringLiteral("آب"), 10000.0, admin);
        const qint64 cake = env.add_product(QStringLiteral("کیک"), 60000.0, admin);
        // The invoice is inserted by hand because store_invoice adds no customer phone and takes
        // one product per line in line order, while this test needs products created in the
        // opposite order. The total is 60,000 + 10,000 = 70,000.
        const qint64 id =
            env.sql(QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, "
                                   "customer_phone, total_amount, created_by, created_date) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("INV-14040805-093000"), QStringLiteral("رضا"),
                     QStringLiteral("09121234567"), 70000.0, admin,
                     QStringLiteral("2025-10-27 06:00:00")})
                .lastInsertId()
                .toLongLong();
        // The cake's line goes in first and must print first. The quantity is fixed at 1, so the
        // same price serves as unit price and line total.
        for (const auto& [product, price] : {std::pair{cake, 60000.0}, std::pair{water, 10000.0}}) {
            env.sql(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                                   "unit_price, total_price) VALUES (?, ?, 1, ?, ?)"),
                    {id, product, price, price});
        }
        printing::print_invoice(env.context(), env.printers, id);
        click(open_dialog(env), QStringLiteral("چاپ"));
        QCOMPARE(env.printers.jobs().size(), 1);
        const auto& job = env.printers.jobs().first();
        QCOMPARE(job.document_name, QStringLiteral("فاکتور INV-14040805-093000"));
        const QStringList lines = job.lines;
        // Customer labels fill the same 15 characters as the invoice number's: 5 + 10 spaces here
        // and 10 + 5 spaces in the phone line.
        QCOMPARE(lines[9],
                 QStringLiteral("مشتری") + QString(10, QLatin1Char(' ')) + QStringLiteral(": رضا"));
        QCOMPARE(lines[10], QStringLiteral("تلفن مشتری") + QString(5, QLatin1Char(' ')) +
                                QStringLiteral(": 09121234567"));
        // The phone line at index 10 pushes the items down by one: they start at 14 here and at 13
        // for an invoice without a phone.
        QVERIFY2(lines[14].startsWith(QStringLiteral("کیک ")), qPrintable(lines[14]));
        QVERIFY2(lines[15].startsWith(QStringLiteral("آب ")), qPrintable(lines[15]));
    }

    void reading_failures_are_reported_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing table") << QStringLiteral("DROP TABLE invoice_items")
                                       << QStringLiteral("no such table: invoice_items");
        // The database accepts the text, so the failure appears only when the total is read as a
        // number. The message names the column and the value found there.
        QTest::newRow("total that is not a number")
            << QStringLiteral("UPDATE invoices SET total_amount = 'abc'")
            << QStringLiteral("invalid value in total_amount: abc");
    }
    void reading_failures_are_reported() {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        TestEnvironment env;
        const qint64 id = store_worked_invoice(env);
        env.sql(damage);
        printing::print_invoice(env.context(), env.printers, id);
        QCOMPARE(env.dialogs.shown().size(), 1);
        QCOMPARE(env.dialogs.last().title, ui::kErrorTitle);
        // Failures while reading the invoice carry their own prefix, different from those for
        // listing printers and for sending the job, so the user can tell which step failed.
        QCOMPARE(env.dialogs.last().text, QStringLiteral("خطا در چاپ فاکتور: ") + error);
        QVERIFY(!open_dialog(env));
    }

    void no_printer_opens_no_dialog() {
        TestEnvironment env;
        env.printers.set_printer_names({});
        printing::print_invoice(env.context(), env.printers, store_worked_invoice(env));
        // An empty list is an ordinary result with a message of its own, without the prefix used
        // when listing throws.
        QCOMPARE(env.dialogs.texts(Kind::Error),
                 QStringList{QStringLiteral("هیچ پرینتری پیدا نشد")});
        QCOMPARE(env.dialogs.last().title, ui::kErrorTitle);
        QVERIFY(!open_dialog(env));
    }

    void empty_selection_keeps_the_dialog_open() {
        TestEnvironment env;
        printing::print_invoice(env.context(), env.printers, store_worked_invoice(env));
        printing::PrintDialog* dialog = open_dialog(env);
        // Index -1 clears the selection, which leaves the combo box with no current printer
        // although its list is not empty.
        dialog->findChild<QComboBox*>(QStringLiteral("printer_combo"))->setCurrentIndex(-1);
        click(dialog, QStringLiteral("چاپ"));
        QCOMPARE(env.dialogs.texts(Kind::Error),
                 QStringList{QStringLiteral("لطفاً یک پرینتر انتخاب کنید")});
        QVERIFY(env.printers.jobs().isEmpty());
        test_support::flush_deleted_widgets();
        // Pending deletions have just been carried out, so finding the same pointer shows that the
        // refusal did not close the dialog and the user can still choose.
        QCOMPARE(open_dialog(env), dialog);
        QVERIFY(dialog->isVisible());
    }

    void failed_printer_reports_and_closes() {
        TestEnvironment env;
        // Here the back end returns its failure as text. The result for the user must match that
        // of a thrown error: one message with the sending prefix, then a closed dialog.
        env.printers.fail_with(QStringLiteral("the printer \"Receipt Printer\" cannot be opened"));
        printing::print_invoice(env.context(), env.printers, store_worked_invoice(env));
        click(open_dialog(env), QStringLiteral("چاپ"));
        QCOMPARE(env.dialogs.shown().size(), 1);
        QCOMPARE(env.dialogs.last().kind, Kind::Error);
        QCOMPARE(env.dialogs.last().title, ui::kErrorTitle);
        QCOMPARE(env.dialogs.last().text,
                 QStringLiteral("خطا در ارسال به پرینتر: ") +
                     QStringLiteral("the printer \"Receipt Printer\" cannot be opened"));
        test_support::flush_deleted_widgets();
        QVERIFY(!open_dialog(env));
    }

    void cancel_prints_nothing_and_shows_nothing() {
        TestEnvironment env;
        const qint64 id = store_worked_invoice(env);
        printing::print_invoice(env.context(), env.printers, id);
        click(open_dialog(env), QStringLiteral("انصراف"));
        test_support::flush_deleted_widgets();
        QVERIFY(!open_dialog(env));
        QVERIFY(env.printers.jobs().isEmpty());
        QVERIFY(env.dialogs.shown().isEmpty());
        // Cancelling leaves the stored sale as it was: the total of 285,000 and both item lines
        // are still there.
        QCOMPARE(env.value(QStringLiteral("SELECT total_amount FROM invoices WHERE id = ?"), {id}),
                 QVariant(285000.0));
        QCOMPARE(env.count(QStringLiteral("invoice_items")), 2);
    }

    void failure_while_listing_printers_opens_no_dialog() {
        TestEnvironment env;
        ThrowingPrinters printers;
        printers.fail_listing = true;
        printing::print_invoice(env.context(), printers, store_worked_invoice(env));
        QCOMPARE(env.dialogs.shown().size(), 1);
        QCOMPARE(env.dialogs.last().kind, Kind::Error);
        QCOMPARE(env.dialogs.last().title, ui::kErrorTitle);
        // The text after the prefix is the exception's own what(), passed on unchanged.
        QCOMPARE(env.dialogs.last().text, QStringLiteral("خطا در نمایش دیالوگ چاپ: ") +
                                              QStringLiteral("the print spooler is not running"));
        QVERIFY(!open_dialog(env));
    }

    void failure_inside_the_printer_back_end_reports_and_closes() {
        TestEnvironment env;
        ThrowingPrinters printers;
        printing::print_invoice(env.context(), printers, store_worked_invoice(env));
        click(open_dialog(env), QStringLiteral("چاپ"));
        QCOMPARE(env.dialogs.texts(Kind::Error),
                 QStringList{QStringLiteral("خطا در ارسال به پرینتر: ") +
                             QStringLiteral("the device context could not be created")});
        // The success message must not appear as well: a throw from print_lines has to skip it,
        // just as a returned failure does.
        QVERIFY(env.dialogs.texts(Kind::Information).isEmpty());
        test_support::flush_deleted_widgets();
        QVERIFY(!open_dialog(env));
    }

    void each_dialog_starts_from_a_fresh_list() {
        TestEnvironment env;
        // B is second in both lists. Had the first dialog's index or printer name been remembered,
        // the second dialog would open on B, so only a fresh start gives C.
        env.printers.set_printer_names({QStringLiteral("A"), QStringLiteral("B")});
        const qint64 id = store_worked_invoice(env);
        printing::print_invoice(env.context(), env.printers, id);
        open_dialog(env)
            ->findChild<QComboBox*>(QStringLiteral("printer_combo"))
            ->setCurrentIndex(1);
        click(open_dialog(env), QStringLiteral("انصراف"));
        // The cancelled dialog has to be gone before the next one opens, or open_dialog could find
        // the old one with its old list.
        test_support::flush_deleted_widgets();
        env.printers.set_printer_names({QStringLiteral("C"), QStringLiteral("B")});
        printing::print_invoice(env.context(), env.printers, id);
        QCOMPARE(
            open_dialog(env)->findChild<QComboBox*>(QStringLiteral("printer_combo"))->currentText(),
            QStringLiteral("C"));
    }
};

// QTEST_MAIN supplies a main function with the QApplication that widgets need. The class with
// Q_OBJECT is defined in this .cpp, so the moc output has to be included after it or its
// meta-object code would not be linked.
QTEST_MAIN(TestPrintDialog)
#include "tst_print_dialog.moc"
