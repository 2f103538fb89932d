// SPDX-License-Identifier: GPL-3.0-or-later
// The standard invoice screen driven as a user would: choosing products, typing quantities,
// removing lines, saving, and what is on show when the print question comes.
#include "sales/invoice_page.h"
#include "sales_fixture.h"
#include "store/bidi_text.h"
#include "store/sql.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "support/test_environment.h"
#include "ui/bidi_text.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSqlQuery>
#include <QTreeWidget>

using namespace sales_test;
using test_support::TestEnvironment;
using Kind = test_support::ScriptedDialogs::Kind;

namespace {

// Both constants repeat an entry exactly as the drop-down writes it: the name, " - ", then the
// price with grouped thousands and one decimal. 150000.0 therefore reads 150,000.0 here, though
// the table rows show 150,000. The screen matches the whole text, so a change of format breaks
// each test that types one of them.
const QString kTea = QStringLiteral("چای - 150,000.0 تومان");
const QString kCake = QStringLiteral("کیک - 12,500.5 تومان");

// A logged-in admin, two products and an open invoice page, built afresh for each test. The page
// belongs to the main window in env, and the widget pointers are borrowed from the page: they hold
// until it is deleted, and open() points them at a new one.
struct Screen {
    // The products go in before open(), because a page lists the catalogue as it stood when the
    // page was made. A test that adds a product or breaks the table later has to call open()
    // again.
    Screen() {
        env.log_in_admin();
        tea = env.add_product("چای", 150000.0, env.admin_id());
        cake = env.add_product("کیک", 12500.5, env.admin_id());
        open();
    }
    // May be called more than once. Setting a new central widget hands the former one to Qt for
    // deletion, so all the child pointers are looked up again here.
    void open() {
        page = new sales::InvoicePage(env.context(), env.printers);
        env.main_window().setCentralWidget(page);
        // The main window drops the page with a deferred delete, so replacing it from inside its
        // own signal is possible: the page's code can still finish, and the widget goes when the
        // event loop next handles deletions.
        QObject::connect(page, &sales::InvoicePage::main_menu_requested, [this] {
            // What the application does: the main screen replaces this one.
            main_menu_shown = true;
            auto* main_menu = new QLabel("main menu");
            // The name lets a test tell which widget was in the window at a given moment, as the
            // test of the print question does.
            main_menu->setObjectName("main_menu_stand_in");
            env.main_window().setCentralWidget(main_menu);
        });
        env.main_window().show();
        // Children are found by object name, which ties these strings to the page's own. A name
        // that no longer matches gives null, and combo is dereferenced a few lines further on.
        combo = page->findChild<QComboBox*>("product_combo");
        quantity = page->findChild<QLineEdit*>("quantity_entry");
        tree = page->findChild<QTreeWidget*>("invoice_tree");
        total = page->findChild<QLabel*>("total_label");
        name = page->findChild<QLineEdit*>("customer_name_entry");
        phone = page->findChild<QLineEdit*>("customer_phone_entry");
        // The products are read on a worker; a choice from the list needs them there.
        QTRY_VERIFY(combo->findChild<sales::ProductChoice*>()->is_loaded());
    }
    // Enters a line the way a cashier does and checks nothing itself, so it serves refused input
    // as well. The quantity is cleared first because the entry starts at "1" and typed digits
    // would join it.
    void add(const QString& product, const QString& count) {
        combo->setEditText(product);
        quantity->clear();
        type_text(quantity, count);
        click(page, "افزودن به فاکتور");
    }
    QStringList row(int i) const { return row_texts(tree, i); }

    // Declared first, so it is built before the other members and destroyed after them.
    TestEnvironment env;
    qint64 tea = 0;
    qint64 cake = 0;
    // Turns null when the page is deleted, which lets tests check with QVERIFY(s.page) that a
    // refused save or a "no" left the page alive.
    QPointer<sales::InvoicePage> page;
    QComboBox* combo = nullptr;
    QLineEdit* quantity = nullptr;
    QTreeWidget* tree = nullptr;
    QLabel* total = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* phone = nullptr;
    // Set by the signal and not reset by open(); a test that goes through two pages clears it
    // itself.
    bool main_menu_shown = false;
};

}  // namespace

// Each test makes its own environment, so they share no data and can run alone or in any order.
// Slots ending in _data supply the rows for the slot of the same name. The clock in the
// environment stands still unless a test advances it, which is why invoice numbers can be compared
// as fixed text.
class TestInvoicePage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs this once before the first test, so the pages and the measured sizes all get
    // the application's styles.
    void initTestCase() { ui::setup_styles(); }

    void drop_down_lists_entries_by_name() {
        Screen s;
        QCOMPARE(s.combo->count(), 2);
        QCOMPARE(s.combo->itemText(0), kTea);  // "چ" sorts before "ک"
        QCOMPARE(s.combo->itemText(1), kCake);
        // Nothing is chosen at the start, although a combo box normally selects its first item
        // when it is filled.
        QCOMPARE(s.combo->currentText(), QString());
        QCOMPARE(s.quantity->text(), QString("1"));
        // An empty invoice shows a bare 0, while a sum carries one decimal, as in 450,000.0.
        QCOMPARE(s.total->text(), QString("جمع کل: 0 تومان"));
        QVERIFY(s.combo->isEditable());
    }

    void drop_down_in_persian_alphabetical_order() {
        Screen s;
        for (const char* name : {"ژله", "پنیر", "زیتون", "بستنی"})
            s.env.add_product(QString::fromUtf8(name), 1000.0, s.env.admin_id());
        // The page opened by the constructor has already read its two products; only a new page
        // lists all six.
        s.open();
        QStringList names;
        for (int i = 0; i < s.combo->count(); ++i)
            names << s.combo->itemText(i).section(QStringLiteral(" - "), 0, 0);
        // The database's code-point order would put پ and ژ after every other letter.
        QCOMPARE(names, (QStringList{"بستنی", "پنیر", "چای", "زیتون", "ژله", "کیک"}));
    }

    void drop_down_list_shows_long_entries_whole() {
        Screen s;
        s.env.add_product(QStringLiteral("کیک شکلاتی مخصوص با خامه و گردو"), 185000.0,
                          s.env.admin_id());
        s.open();
        s.combo->showPopup();
        QAbstractItemView* list = s.combo->view();
        // The cells are measured only once the popup is on screen, since its layout is not settled
        // before that.
        QTRY_VERIFY(list->isVisible());
        // The list's own font is used, as it need not be the font of the closed drop-down.
        const QFontMetrics metrics(list->font());
        const QRect screen = s.combo->screen()->availableGeometry();
        for (int row = 0; row < s.combo->count(); ++row) {
            const QString text = s.combo->itemText(row);
            const QRect cell = list->visualRect(s.combo->model()->index(row, 0));
            QVERIFY2(cell.width() >= metrics.horizontalAdvance(text),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(text)
                                    .arg(cell.width())
                                    .arg(metrics.horizontalAdvance(text))));
            // Inside the list's visible width: nothing of it under the scroll bar or beyond.
            QVERIFY(cell.left() >= 0 && cell.right() < list->viewport()->width());
        }
        // The view sits inside a top-level popup, and it is this outer window, frame included,
        // that must fit on the screen.
        QWidget* popup = list->window();
        QVERIFY2(screen.contains(popup->geometry()),
                 qPrintable(QStringLiteral("popup outside the screen")));
        // The closed drop-down keeps its own width.
        QVERIFY(s.combo->width() < popup->width());
        s.combo->hidePopup();
    }

    void drop_down_list_is_no_wider_than_the_screen() {
        Screen s;
        // 400 joined letters with no blank between them: the popup cannot simply grow to the width
        // of its longest entry, so the screen has to set the limit.
        s.env.add_product(QString(400, QChar(0x0645)), 1000.0, s.env.admin_id());
        s.open();
        s.combo->showPopup();
        QWidget* popup = s.combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(popup->width() <= s.combo->screen()->availableGeometry().width());
        s.combo->hidePopup();
    }

    // The screen opens while the products are still being read: with the file locked by a
    // writer, the drop-down waits for the lock on a worker, keeps what is typed meanwhile, and
    // gets every entry once the writer is done.
    void the_screen_opens_before_the_products_are_read() {
        // Screen is not used here because its open() waits for the products, and this test needs
        // to act before they arrive.
        TestEnvironment env;
        env.log_in_admin();
        env.add_product("چای", 150000.0, env.admin_id());
        env.add_product("کیک", 12500.5, env.admin_id());
        // The writer takes hold before the page exists and lets go only after text is typed. A
        // page that read the products in its constructor on this thread would wait here for a
        // release that comes later in the same thread.
        sales_test::HeldProducts writer(env);
        {
            auto* page = new sales::InvoicePage(env.context(), env.printers);
            env.main_window().setCentralWidget(page);
            env.main_window().show();
            auto* combo = page->findChild<QComboBox*>("product_combo");
            combo->setEditText("چا");
            writer.release();
            QTRY_COMPARE(combo->count(), 2);
            QCOMPARE(combo->itemText(0), kTea);
            // Filling an empty combo box makes its first item current, which would replace the
            // typed text with the tea entry. Both the text and the index of -1 show that this did
            // not happen.
            QCOMPARE(combo->currentText(), QString("چا"));
            QCOMPARE(combo->currentIndex(), -1);
        }
    }

    void a_catalogue_that_cannot_be_read_leaves_the_drop_down_empty() {
        Screen s;
        s.env.sql("ALTER TABLE products RENAME TO products_gone");
        // The wait inside open() must end here too, so a read that fails has to count as loaded
        // just as a read that succeeds.
        s.open();
        QCOMPARE(s.combo->count(), 0);
        // The text is a correct entry, yet it is refused: a product is accepted only if it matches
        // an entry that was really loaded.
        s.add(kTea, "1");
        QCOMPARE(s.env.dialogs.last().text, QString("محصول انتخاب شده معتبر نیست"));
        QCOMPARE(s.tree->topLevelItemCount(), 0);
    }

    void keyboard_alone_composes_the_invoice() {
        Screen s;
        // The walk starts at the last widget of the page, so its first Tab lands on the customer
        // name and its twelfth returns to this button. That proves the whole circle with nothing
        // extra in it.
        QWidget* back = button(s.page, "بازگشت به منوی اصلی");
        const QList<QWidget*> expected = {s.name,
                                          s.phone,
                                          s.combo,
                                          s.quantity,
                                          button(s.page, "افزودن به فاکتور"),
                                          s.tree,
                                          sales_test::payment_choice(s.page, "نقدی"),
                                          sales_test::received_entry(s.page),
                                          button(s.page, "حذف آیتم انتخاب شده"),
                                          button(s.page, "ثبت فاکتور"),
                                          button(s.page, "انصراف"),
                                          back};
        const QList<QWidget*> visited = test_support::tab_sequence(back, expected.size());
        // Names are compared before pointers so that a failure says which widget is out of place.
        QCOMPARE(test_support::names_of(visited), test_support::names_of(expected));
        QCOMPARE(visited, expected);

        // Return in the quantity entry adds the line; the focus goes back to the product.
        s.combo->setEditText(kTea);
        // Selecting the text makes the typed 2 replace the default 1 instead of joining it.
        s.quantity->setFocus();
        s.quantity->selectAll();
        type_text(s.quantity, "2");
        QTest::keyClick(s.quantity, Qt::Key_Return);
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        QCOMPARE(s.row(0)[1], QString("2"));
        // With the focus back on the product, the next line can be entered without the mouse.
        QCOMPARE(QApplication::focusWidget(), s.combo);
        QVERIFY(s.env.dialogs.shown().isEmpty());
    }

    // The sale of 300,000 paid by keys alone: the method's key, the amounts typed, Tab to the
    // save button and Return; the change shows as the amount is typed.
    // The payment box whole, figures and refusals included, at the common window sizes.
    void payment_drawn_whole_data() { add_payment_pictures(); }
    void payment_drawn_whole() {
        Screen s;
        s.add(kTea, "2");
        check_payment_drawn_whole(s.env, s.page, "invoice_page_payment");
    }

    void paid_by_keyboard_data() { add_keyboard_payments(); }
    void paid_by_keyboard() {
        QFETCH(QStringList, rows);
        Screen s;
        // Qt reports a focus widget only in an active window, so the window is activated before
        // any focus is set or compared.
        test_support::show_active(s.page);
        s.combo->setFocus();
        s.combo->setEditText(kTea);
        QTest::keyClick(s.combo, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.quantity);
        type_text(s.quantity, "2");  // over the selected "1"
        QTest::keyClick(s.quantity, Qt::Key_Return);
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        // The helper enters the payment and moves to the save button, so the Return that follows
        // presses that button.
        pay_fetched_by_keyboard(s.env, s.page, button(s.page, "ثبت فاکتور"));
        test_support::press_return();
        QTRY_VERIFY(s.main_menu_shown);
        QCOMPARE(stored_payment_rows(s.env), rows);
        // The confirmation and the print question, nothing more, however it was paid.
        QCOMPARE(s.env.dialogs.shown().size(), 2);
        QCOMPARE(s.env.dialogs.shown()[0].kind, Kind::Information);
    }

    // The amounts are set against two teas, 300,000 in total. Key 1 pays in cash and key 3 splits
    // the sum between card and cash. In the last row a card amount of 100,000 leaves 200,000 in
    // cash, so 150,000 received is too little.
    void payment_refusals_keep_the_invoice_unsaved_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("message");
        QTest::newRow("less received") << 1 << ""
                                       << "299999" << sales::kReceivedTooLittle;
        QTest::newRow("split, card the whole total") << 3 << "300000"
                                                     << "" << sales::kCardAmountTooLarge;
        QTest::newRow("split, no card amount") << 3 << ""
                                               << "" << sales::kCardAmountNotWhole;
        QTest::newRow("split, less than its cash part received")
            << 3 << "100000"
            << "150000" << sales::kReceivedTooLittle;
    }
    void payment_refusals_keep_the_invoice_unsaved() {
        QFETCH(int, key);
        QFETCH(QString, card);
        QFETCH(QString, received);
        QFETCH(QString, message);
        Screen s;
        s.add(kTea, "2");
        test_support::show_active(s.page);
        pay_by_keyboard(s.page, key, card, received);
        // The refusal already shows in place of the change while the amount is typed, in the same
        // words the dialog uses on saving. With nothing typed as received, only the dialog is
        // checked.
        if (!received.isEmpty()) QCOMPARE(change_shown(s.page), message);
        // A split's cash part shows however little was received.
        if (key == 3 && message == sales::kReceivedTooLittle) {
            // 300,000 less the 100,000 on the card leaves 200,000, shown even though the 150,000
            // received does not cover it.
            QCOMPARE(s.page->findChild<QLabel*>("cash_part_label")->text(),
                     "نقدی: " + ui::isolate_number("200,000"));
        }
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.dialogs.shown().size(), 1);
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(s.env.dialogs.last().title, QString("خطا"));
        QCOMPARE(s.env.dialogs.last().text, message);
        // Neither the header nor a payment row may remain from a refused sale.
        QCOMPARE(s.env.count("invoices"), qint64(0));
        QCOMPARE(s.env.count("invoice_payments"), qint64(0));
        QVERIFY(!s.main_menu_shown);
        QCOMPARE(s.tree->topLevelItemCount(), 1);
    }

    // Some rows are wrong in two ways to fix the order of the checks: missing input first, then
    // the quantity, then the product. An unknown product with quantity 0 gets the message about
    // the quantity. The last two rows show that a product must match its entry to the letter,
    // price included.
    void add_refusals_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        const QString empty = "لطفا محصول و تعداد را انتخاب کنید";
        const QString bad_count = "تعداد باید عدد صحیح مثبت باشد";
        const QString bad_product = "محصول انتخاب شده معتبر نیست";
        QTest::newRow("no product, a word") << ""
                                            << "abc" << empty;
        QTest::newRow("no quantity") << kTea << "" << empty;
        QTest::newRow("unknown product, zero") << "قهوه"
                                               << "0" << bad_count;
        QTest::newRow("minus one") << kTea << "-1" << bad_count;
        QTest::newRow("fraction") << kTea << "2.5" << bad_count;
        QTest::newRow("word") << kTea << "سه" << bad_count;
        QTest::newRow("name alone") << "چای"
                                    << "1" << bad_product;
        QTest::newRow("entry with a blank added") << kTea + " "
                                                  << "1" << bad_product;
    }
    void add_refusals() {
        QFETCH(QString, product);
        QFETCH(QString, count);
        QFETCH(QString, message);
        Screen s;
        s.add(product, count);
        QCOMPARE(s.env.dialogs.shown().size(), 1);
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(s.env.dialogs.last().title, QString("خطا"));
        QCOMPARE(s.env.dialogs.last().text, message);
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QVERIFY(s.page->invoice_items().isEmpty());
        // What was typed stays after a refusal, so the cashier can correct it instead of starting
        // over.
        QCOMPARE(s.combo->currentText(), product);
        QCOMPARE(s.quantity->text(), count);
    }

    void typed_quantities_data() {
        QTest::addColumn<QString>("count");
        // Blanks around the number are ignored and a Persian digit counts as its Latin one, so
        // both rows must end as quantity 3.
        QTest::newRow("blanks around") << " 3 ";
        QTest::newRow("persian digit") << "۳";
    }
    void typed_quantities() {
        QFETCH(QString, count);
        Screen s;
        s.add(kTea, count);
        QVERIFY(s.env.dialogs.shown().isEmpty());
        QCOMPARE(s.row(0), (QStringList{"چای", "3", "150,000 تومان", "450,000 تومان"}));
        QCOMPARE(s.page->invoice_items()[0].quantity, qint64(3));
        QCOMPARE(s.page->invoice_items()[0].product_id, s.tea);
        // An accepted line resets both entries for the next one: no product and a quantity of 1.
        QCOMPARE(s.combo->currentText(), QString());
        QCOMPARE(s.quantity->text(), QString("1"));
        QCOMPARE(s.total->text(), QString("جمع کل: 450,000.0 تومان"));
    }

    void picking_from_the_list() {
        Screen s;
        // Index 1 is the cake, second in alphabetical order. The quantity is left at its default
        // of 1.
        s.combo->setCurrentIndex(1);
        click(s.page, "افزودن به فاکتور");
        QCOMPARE(s.row(0)[0], QString("کیک"));
    }

    // A product added again makes a line of its own and is not merged: 150,000 + 25,001 + 300,000
    // = 475,001.
    void same_product_twice_then_removed_lines() {
        Screen s;
        s.add(kTea, "1");
        s.add(kCake, "2");
        s.add(kTea, "2");
        QCOMPARE(s.tree->topLevelItemCount(), 3);
        QCOMPARE(s.row(0)[1], QString("1"));
        QCOMPARE(s.row(2)[1], QString("2"));
        QCOMPARE(s.total->text(), QString("جمع کل: 475,001.0 تومان"));

        // Two rows selected: only the first of them goes.
        s.tree->topLevelItem(1)->setSelected(true);
        s.tree->topLevelItem(2)->setSelected(true);
        click(s.page, "حذف آیتم انتخاب شده");
        QCOMPARE(s.tree->topLevelItemCount(), 2);
        // The table and the list of items must lose the same line, since the list is what the page
        // reports as its contents. What remains is 150,000 + 300,000 = 450,000.
        QCOMPARE(s.page->invoice_items().size(), 2);
        QCOMPARE(s.page->invoice_items()[1].quantity, qint64(2));
        QCOMPARE(s.row(1), (QStringList{"چای", "2", "150,000 تومان", "300,000 تومان"}));
        QCOMPARE(s.total->text(), QString("جمع کل: 450,000.0 تومان"));

        // With nothing selected the button has no line to act on, so it shows a message and leaves
        // both lines.
        s.tree->clearSelection();
        click(s.page, "حذف آیتم انتخاب شده");
        QCOMPARE(s.env.dialogs.last().text, QString("لطفا یک آیتم را انتخاب کنید"));
        QCOMPARE(s.tree->topLevelItemCount(), 2);
    }

    void selection_survives_adding_a_line() {
        Screen s;
        s.add(kTea, "1");
        s.add(kCake, "2");
        s.tree->topLevelItem(0)->setSelected(true);
        s.add(kTea, "3");
        // Adding a line must not move the selection, or the next removal would take the wrong
        // line. Here the first tea goes and 25,001 + 450,000 = 475,001 remains.
        QVERIFY(s.tree->topLevelItem(0)->isSelected());
        click(s.page, "حذف آیتم انتخاب شده");
        QVERIFY(s.env.dialogs.shown().isEmpty());
        QCOMPARE(s.tree->topLevelItemCount(), 2);
        QCOMPARE(s.row(0), (QStringList{"کیک", "2", "12,500 تومان", "25,001 تومان"}));
        QCOMPARE(s.row(1), (QStringList{"چای", "3", "150,000 تومان", "450,000 تومان"}));
        QCOMPARE(s.page->invoice_items()[0].product_id, s.cake);
        QCOMPARE(s.total->text(), QString("جمع کل: 475,001.0 تومان"));
    }

    void unreadable_catalogue_leaves_the_drop_down_empty() {
        TestEnvironment env;
        env.log_in_admin();
        env.add_product("چای", 150000.0, env.admin_id());
        env.sql("ALTER TABLE products RENAME TO products_elsewhere");
        // The page stands on the stack without a parent. Declared after env, it is destroyed
        // first, while the context and printers it was given still exist.
        sales::InvoicePage page(env.context(), env.printers);
        auto* combo = page.findChild<QComboBox*>("product_combo");
        QCOMPARE(combo->count(), 0);
        combo->setEditText(kTea);
        click(&page, "افزودن به فاکتور");
        QCOMPARE(env.dialogs.last().text, QString("محصول انتخاب شده معتبر نیست"));
        QVERIFY(page.invoice_items().isEmpty());
    }

    void amounts_too_large_are_refused() {
        Screen s;
        s.env.add_product("طلا", 1e308, s.env.admin_id());
        s.open();
        QString gold;
        // The entry is looked up by its name, because 1e308 written out as a price runs to
        // hundreds of digits.
        for (int i = 0; i < s.combo->count(); ++i) {
            if (s.combo->itemText(i).startsWith("طلا")) gold = s.combo->itemText(i);
        }
        QVERIFY(!gold.isEmpty());
        // 1e308 is a finite price, but two of it are not a finite total.
        s.add(gold, "2");
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(s.env.dialogs.last().title, QString("خطا"));
        QCOMPARE(s.env.dialogs.last().text, QString("مبلغ خیلی بزرگ است"));
        QCOMPARE(s.tree->topLevelItemCount(), 0);
        QVERIFY(s.page->invoice_items().isEmpty());
        QCOMPARE(s.total->text(), QString("جمع کل: 0 تومان"));
        // Each line finite, their sum not.
        s.add(gold, "1");
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        // Each line passes alone, so the sum with the lines already present has to be checked as
        // well. The refused line leaves the first one in place, and that one can still be saved.
        s.add(gold, "1");
        QCOMPARE(s.env.dialogs.last().text, QString("مبلغ خیلی بزرگ است"));
        QCOMPARE(s.tree->topLevelItemCount(), 1);
        QCOMPARE(s.page->invoice_items().size(), 1);
        s.env.dialogs.queue_answer(false);
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.value("SELECT total_amount FROM invoices").toDouble(), 1e308);
    }

    void total_texts() {
        Screen s;
        s.add(kTea, "1");
        QCOMPARE(s.row(0)[2], QString("150,000 تومان"));
        QCOMPARE(s.total->text(), QString("جمع کل: 150,000.0 تومان"));
        s.tree->topLevelItem(0)->setSelected(true);
        click(s.page, "حذف آیتم انتخاب شده");
        // Removing the last line brings back the bare 0 of a new page, not 0.0.
        QCOMPARE(s.total->text(), QString("جمع کل: 0 تومان"));

        s.add(kCake, "2");
        // The unit price of 12,500.5 is shown without its fraction, but the line total comes from
        // the full price: 2 × 12,500.5 = 25,001, not 25,000. The stored values below keep the
        // fraction too.
        QCOMPARE(s.row(0), (QStringList{"کیک", "2", "12,500 تومان", "25,001 تومان"}));
        QCOMPARE(s.total->text(), QString("جمع کل: 25,001.0 تومان"));
        s.env.dialogs.queue_answer(false);
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.value("SELECT unit_price FROM invoice_items").toDouble(), 12500.5);
        QCOMPARE(s.env.value("SELECT total_price FROM invoice_items").toDouble(), 25001.0);
        QCOMPARE(s.env.value("SELECT total_amount FROM invoices").toDouble(), 25001.0);
    }

    void empty_invoice_is_not_saved() {
        Screen s;
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.dialogs.last().text, QString("فاکتور خالی است"));
        QCOMPARE(s.env.dialogs.last().title, QString("خطا"));
        QCOMPARE(s.env.count("invoices"), qint64(0));
        QVERIFY(!s.main_menu_shown);
    }

    void saved_with_the_default_customer_and_main_screen_behind_the_question() {
        Screen s;
        s.add(kTea, "2");
        QString behind_question;
        // The hook runs while the question is on show, so it records what the user sees behind it
        // at that moment, not what is there after the save. It has to be set before the click.
        s.env.dialogs.on_next_question([&](const QString&) {
            auto* shown = s.env.main_window().centralWidget();
            behind_question = shown ? shown->objectName() : QString();
        });
        // The dialogs come up inside the click, so their answer must be queued beforehand.
        s.env.dialogs.queue_answer(false);
        click(s.page, "ثبت فاکتور");

        QSqlQuery header = s.env.sql(
            "SELECT invoice_number, customer_name, customer_phone, total_amount, created_by "
            "FROM invoices");
        QVERIFY(header.next());
        // The number is the prefix followed by the date and time of the standing clock, here
        // ending in second 45.
        QCOMPARE(header.value(0).toString(), QString("INV-14040801-153045"));
        QCOMPARE(header.value(1).toString(), QString("مشتری ناشناس"));
        // A null column also converts to an empty string, so the comparison below could not tell
        // the two apart. A customer without a phone is stored as empty text, not as null.
        QVERIFY(!header.value(2).isNull());
        QCOMPARE(header.value(2).toString(), QString(""));
        QCOMPARE(header.value(3).toDouble(), 300000.0);
        QCOMPARE(header.value(4).toLongLong(), s.env.admin_id());
        QCOMPARE(s.env.count("invoice_items"), qint64(1));

        const auto& shown = s.env.dialogs.shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, Kind::Information);
        QCOMPARE(shown[0].title, QString("موفقیت"));
        QCOMPARE(shown[0].text, QString("فاکتور با شماره INV-14040801-153045 با موفقیت ثبت شد\n"
                                        "مبلغ کل: 300,000 تومان\n"
                                        "مشتری: مشتری ناشناس"));
        QCOMPARE(shown[1].kind, Kind::Question);
        QCOMPARE(shown[1].title, QString("چاپ فاکتور"));
        QCOMPARE(shown[1].text,
                 QString("آیا می‌خواهید فاکتور را چاپ کنید؟"));
        QCOMPARE(behind_question, QString("main_menu_stand_in"));
        QVERIFY(s.main_menu_shown);
        QVERIFY(!printer_dialog(&s.env.main_window()));
    }

    void typed_customer_kept_as_typed() {
        Screen s;
        // Blanks and Persian digits in the customer's details are stored untouched, unlike those
        // in the quantity, which is read as a number.
        type_text(s.name, " رضا ");
        type_text(s.phone, "۰۹۱۲ abc");
        s.add(kTea, "1");
        s.env.dialogs.queue_answer(false);
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.value("SELECT customer_name FROM invoices").toString(), QString(" رضا "));
        QCOMPARE(s.env.value("SELECT customer_phone FROM invoices").toString(),
                 QString("۰۹۱۲ abc"));
        // Two blanks follow the colon: one from the message and one from the name as typed.
        QVERIFY(s.env.dialogs.shown()[0].text.endsWith("مشتری:  رضا "));
    }

    // An emoji is one character of two UTF-16 units: typed as one key, it is stored whole.
    void typed_emoji_kept_as_typed() {
        Screen s;
        type_text(s.name, "کافه 🍰 رضا");
        s.add(kTea, "1");
        s.env.dialogs.queue_answer(false);
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.value("SELECT customer_name FROM invoices").toString(),
                 QString("کافه 🍰 رضا"));
    }

    void yes_opens_the_printer_dialog_for_the_new_invoice() {
        Screen s;
        s.add(kCake, "1");
        s.env.dialogs.queue_answer(true);
        click(s.page, "ثبت فاکتور");
        // The dialog is looked for under the main window, because by now the main screen has taken
        // the place of the invoice page.
        QDialog* dialog = printer_dialog(&s.env.main_window());
        QVERIFY(dialog);
        click(dialog, "چاپ");
        QCOMPARE(s.env.printers.jobs().size(), 1);
        QCOMPARE(s.env.printers.jobs()[0].document_name, QString("فاکتور INV-14040801-153045"));
    }

    // Another till deletes a product, or this cashier's account, while the invoice is composed.
    void sale_refused_for_what_another_till_deleted_keeps_the_screen_data() {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("message");
        // The message names the missing product, set apart with isolating marks so that its
        // direction cannot disturb the sentence around it.
        QTest::newRow("product") << "DELETE FROM products WHERE name = 'چای'"
                                 << "این محصول دیگر وجود ندارد: " + store::isolate_auto("چای");
        QTest::newRow("cashier") << "DELETE FROM users WHERE username = 'admin'"
                                 << "این کاربر دیگر وجود ندارد";
    }
    void sale_refused_for_what_another_till_deleted_keeps_the_screen() {
        QFETCH(QString, deleted);
        QFETCH(QString, message);
        Screen s;
        // The cake still exists and comes first, so the refusal over the tea must undo or prevent
        // the whole sale and not leave a header or the cake line behind.
        s.add(kCake, "2");
        s.add(kTea, "1");
        s.name->setText("مینا");
        {
            // The inner block ends the life of this connection object before removeDatabase is
            // called. Qt expects no copy of a connection to be in use when it is removed.
            const QSqlDatabase other = s.env.open_another_connection(QStringLiteral("other_till"));
            store::run_query(other, deleted);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other_till"));
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.dialogs.texts(Kind::Error), QStringList{message});
        QCOMPARE(s.env.dialogs.shown().size(), 1);
        QCOMPARE(s.env.count("invoices"), qint64(0));
        QCOMPARE(s.env.count("invoice_items"), qint64(0));
        QVERIFY(!s.main_menu_shown);
        QCOMPARE(s.tree->topLevelItemCount(), 2);
        QCOMPARE(s.name->text(), QStringLiteral("مینا"));
    }

    void failed_printing_keeps_the_invoice_and_the_main_screen() {
        Screen s;
        s.add(kTea, "1");
        // Saving needs only the users' ids; reading the receipt back needs their names.
        s.env.sql("ALTER TABLE users RENAME TO users_elsewhere");
        // The view keeps the id column but not the username, so the sale is stored and the failure
        // comes only when the receipt is read.
        s.env.sql("CREATE VIEW users AS SELECT id FROM users_elsewhere");
        s.env.dialogs.queue_answer(true);
        click(s.page, "ثبت فاکتور");
        const auto& shown = s.env.dialogs.shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].kind, Kind::Information);
        QCOMPARE(shown[1].kind, Kind::Question);
        QCOMPARE(shown[2].kind, Kind::Error);
        QCOMPARE(shown[2].title, QString("خطا"));
        // The two texts are the same error in the words of SQLite and of PostgreSQL; the
        // environment picks the one for the engine under test.
        QCOMPARE(shown[2].text,
                 "خطا در چاپ فاکتور: " +
                     s.env.engine_says("no such column: u.username",
                                       "column u.username does not exist"));
        // The invoice is stored before printing begins, so a printing error does not take it back.
        QCOMPARE(s.env.count("invoices"), qint64(1));
        QCOMPARE(s.env.count("invoice_items"), qint64(1));
        QVERIFY(s.main_menu_shown);
        QVERIFY(!printer_dialog(&s.env.main_window()));
    }

    void two_saves_in_one_second() {
        Screen s;
        s.add(kTea, "1");
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.count("invoices"), qint64(1));
        // The first page is only marked for deletion at this point. Flushing removes it before a
        // second one is opened.
        test_support::flush_deleted_widgets();

        s.main_menu_shown = false;
        s.env.dialogs.clear();
        s.open();
        s.add(kCake, "2");
        s.add(kTea, "1");
        // The clock has not moved, so this sale gets the number of the first, and the unique
        // constraint on invoice numbers turns it down.
        click(s.page, "ثبت فاکتور");
        QCOMPARE(s.env.dialogs.shown().size(), 1);
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(s.env.dialogs.last().text,
                 "خطا در ثبت فاکتور: \u2068" +
                     s.env.engine_says("UNIQUE constraint failed: invoices.invoice_number",
                                       "duplicate key value violates unique constraint "
                                       "\"invoices_invoice_number_key\"") +
                     "\u2069");
        QCOMPARE(s.env.count("invoices"), qint64(1));
        // Still the one line of the first sale: the two lines of the failed one leave nothing in
        // the database, while on the screen they stay ready for another try.
        QCOMPARE(s.env.count("invoice_items"), qint64(1));
        QVERIFY(!s.main_menu_shown);
        QVERIFY(s.page);
        QCOMPARE(s.tree->topLevelItemCount(), 2);

        // One second more gives a number ending in 46 instead of 45, and the same page can save
        // its lines without retyping. The item count becomes 1 + 2 = 3.
        s.env.clock.advance_seconds(1);
        click(s.page, "ثبت فاکتور");
        QVERIFY(s.main_menu_shown);
        QCOMPARE(s.env.count("invoices"), qint64(2));
        QCOMPARE(s.env.value("SELECT invoice_number FROM invoices ORDER BY id DESC").toString(),
                 QString("INV-14040801-153046"));
        QCOMPARE(s.env.count("invoice_items"), qint64(3));
    }

    void back_buttons_ask_before_discarding_lines_data() {
        QTest::addColumn<QString>("button_text");
        QTest::addColumn<bool>("with_lines");
        QTest::addColumn<bool>("answer");
        // Both buttons must behave alike, so each gets the same three rows. With an empty invoice
        // no question is expected, and the answer in that row has no effect.
        for (const QString& button :
             {QStringLiteral("بازگشت به منوی اصلی"), QStringLiteral("انصراف")}) {
            const QByteArray name = button.toUtf8();
            QTest::newRow((name + " empty").constData()) << button << false << false;
            QTest::newRow((name + " lines, yes").constData()) << button << true << true;
            QTest::newRow((name + " lines, no").constData()) << button << true << false;
        }
    }
    void back_buttons_ask_before_discarding_lines() {
        QFETCH(QString, button_text);
        QFETCH(bool, with_lines);
        QFETCH(bool, answer);
        Screen s;
        if (with_lines) s.add(kTea, "1");
        s.env.dialogs.queue_answer(answer);
        click(s.page, button_text);
        QVERIFY(asked_only_leave_question(s.env.dialogs, with_lines));
        // The page is left at once when there is nothing to lose, and otherwise only after a yes.
        const bool leaves = !with_lines || answer;
        QCOMPARE(s.main_menu_shown, leaves);
        QCOMPARE(s.env.count("invoices"), qint64(0));
        if (!leaves) {
            // The lines are looked at only when the user stayed; after leaving, the main screen
            // has replaced the page.
            QVERIFY(s.page);
            QCOMPARE(s.tree->topLevelItemCount(), 1);
            QCOMPARE(s.page->invoice_items().size(), 1);
        }
    }

    void screenshot() {
        Screen s;
        s.env.main_window().resize(1366, 768);
        type_text(s.name, "مریم احمدی");
        type_text(s.phone, "09121234567");
        s.add(kTea, "2");
        s.add(kCake, "3");
        s.combo->setEditText(kTea);
        // Sizes and positions are read only after the drawing has settled, since the resize and
        // the added lines change the layout.
        QVERIFY(test_support::wait_until_drawn_steady(&s.env.main_window()));
        // The columns read from the left: product, quantity, unit price, total price.
        const QHeaderView* header = s.tree->header();
        // The columns must keep this order although the text is Persian; a mirrored layout would
        // put column 0 on the right.
        QVERIFY(header->sectionViewportPosition(0) < header->sectionViewportPosition(1));
        QVERIFY(header->sectionViewportPosition(2) < header->sectionViewportPosition(3));
        QVERIFY(header->sectionSize(0) >= 300);  // the product column takes the spare room
        QCOMPARE(header->sectionSize(1), 100);
        QCOMPARE(header->sectionSize(3), 150);
        // The customer row reads from the left: name label, name entry, phone label, phone entry.
        QVERIFY(s.name->mapTo(s.page, QPoint()).x() < s.phone->mapTo(s.page, QPoint()).x());
        // Blocks keep 10 px above and below themselves: 20 px between neighbours.
        const auto box = [&](const QString& title) -> QWidget* {
            // The boxes are found by their visible title. A title that changes gives null, which
            // the check below catches before any position is read.
            for (QGroupBox* candidate : s.page->findChildren<QGroupBox*>()) {
                if (candidate->title() == title) return candidate;
            }
            return nullptr;
        };
        QWidget* customer_box = box("اطلاعات مشتری");
        QWidget* product_box = box("افزودن محصول به فاکتور");
        QVERIFY(customer_box && product_box);
        QCOMPARE(product_box->y() - (customer_box->y() + customer_box->height()), 20);
        test_support::save_screenshot(&s.env.main_window(), "invoice_page");
        // An empty result means that no text on the page is cut off.
        QCOMPARE(test_support::first_cut_text(s.page), QString());
        // The same page is checked again in a narrower window, where texts are cut or buttons
        // pushed out of view more easily.
        s.env.main_window().resize(1024, 768);
        QVERIFY(test_support::wait_until_drawn_steady(&s.env.main_window()));
        test_support::save_screenshot(&s.env.main_window(), "invoice_page_1024");
        QCOMPARE(test_support::first_cut_text(s.page), QString());
        QVERIFY(test_support::inside_parents(button(s.page, "انصراف"), s.page));
    }
};

// Supplies main() with a QApplication, which the widgets need, and runs the test slots. The moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestInvoicePage)
#include "tst_invoice_page.moc"
