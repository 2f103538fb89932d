// SPDX-License-Identifier: GPL-3.0-or-later
// The product management screen driven as a user drives it: typing, clicking, answering boxes.
#include "catalog/product_edit_dialog.h"
#include "catalog_fixture.h"
#include "store/transaction.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "ui/bidi_text.h"
#include "ui/theme.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>

using catalog_test::click;
using catalog_test::Kind;
using catalog_test::PageFixture;
using catalog_test::type_into;

namespace {

// click() and button() are handed these captions to pick a button, so a caption changed on the
// page must be changed here as well. The edit caption is also spelled out once more in the tab
// order test.
const QString kAddButton = QStringLiteral("افزودن محصول");
const QString kEditButton = QStringLiteral("ویرایش محصول انتخاب شده");
const QString kDeleteButton = QStringLiteral("حذف محصول انتخاب شده");
const QString kSaveButton = QStringLiteral("ذخیره تغییرات");

// The edit dialog that is open over the main window, or nothing.
catalog::ProductEditDialog* open_dialog(PageFixture& f) {
    // A closed dialog can stay a child of the main window until it is deleted, so finding one is
    // not enough: visibility decides. Tests use the null result as proof that a dialog was refused
    // or has closed.
    for (auto* dialog : f.env.main_window().findChildren<catalog::ProductEditDialog*>()) {
        if (dialog->isVisible()) return dialog;
    }
    return nullptr;
}

// Goes through the entries and the button instead of the database, so the page's own reading of
// the price and its checks take part. It judges nothing itself: a refusal shows up in env.dialogs,
// where the caller has to look.
void add_through_form(PageFixture& f, const QString& name, const QString& price) {
    type_into(f.entry("product_name_entry"), name);
    type_into(f.entry("product_price_entry"), price);
    click(f.page, kAddButton);
}

}  // namespace

// Each test builds its own PageFixture, stores users and products through env, opens the page and
// then acts on its widgets. The outcome is read from up to three places: the boxes recorded in
// env.dialogs, the cells of the table, and the database itself. The order matters: rows stored
// after open_page() are not in the table until something refills it, and an answer for a question
// box must be queued before the click that raises it.
class TestProductsPage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs this once before the first test, so the styles are in place before a page is
    // built and its column widths and margins are measured.
    void initTestCase() { ui::setup_styles(); }
    // Qt Test calls this after each test function and each data row, failed ones included. The
    // test's local PageFixture is destroyed by then.
    void cleanup() { test_support::flush_deleted_widgets(); }

    void the_table_shows_every_product_in_id_order() {
        PageFixture f;
        const qint64 cook = f.env.add_user(QStringLiteral("cook"), QStringLiteral("pw"));
        // This user exists only to be deleted again once a product carries the id as its creator.
        const qint64 gone = f.env.add_user(QStringLiteral("gone"), QStringLiteral("pw"));
        f.env.add_product(QStringLiteral("قهوه"), 25000.0, f.env.admin_id());
        f.env.add_product(QStringLiteral("Cake"), 1234.5, cook);
        f.env.add_product(QStringLiteral("Gold"), 1e16, gone);
        // Product 3 now names a creator who no longer exists. It must still be listed, with an
        // empty creator cell, and not drop out of the table.
        f.env.sql(QStringLiteral("DELETE FROM users WHERE id = ?"), {gone});
        // There is no WHERE, so the three products share one time stamp and the expected dates do
        // not depend on the day the test runs.
        f.env.sql(QStringLiteral("UPDATE products SET created_date = '2025-03-20 22:30:00'"));
        // 22:30 UTC on the last day of 1403 is 02:00 local (UTC+3:30) on the first day of 1404.
        f.open_page();

        // The prices cover three forms of the number text: a whole number keeps its ".0", a
        // fraction stays as it is, and 1e16 turns to exponent form as "1e+16". The price cells
        // carry the ui::left_to_right() wrapping, so a plain "25000.0" would not compare equal.
        const QList<QStringList> expected = {
            {"1", QStringLiteral("قهوه"), ui::left_to_right("25000.0"), "admin", "1404/01/01"},
            {"2", "Cake", ui::left_to_right("1234.5"), "cook", "1404/01/01"},
            {"3", "Gold", ui::left_to_right("1e+16"), "", "1404/01/01"},
        };
        QCOMPARE(f.rows(), expected);

        QTreeView* tree = f.tree();
        const QStringList headings = {"ID", QStringLiteral("نام محصول"), QStringLiteral("قیمت"),
                                      QStringLiteral("ایجاد کننده"), QStringLiteral("تاریخ ایجاد")};
        const QList<int> widths = {50, 200, 100, 150, 150};
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(tree->model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
            QCOMPARE(tree->columnWidth(c), widths[c]);
        }
        // On screen the columns read ID, name, price, creator, date from the left.
        QList<int> lefts;
        // sectionViewportPosition() gives the real place on screen. In a mirrored header the
        // logical order 0 to 4 would still hold while these positions ran downwards, which is what
        // the sort check catches.
        for (int c = 0; c < 5; ++c) lefts << tree->header()->sectionViewportPosition(c);
        QVERIFY2(std::is_sorted(lefts.begin(), lefts.end()), qPrintable(QDebug::toString(lefts)));
    }

    void adding_a_product() {
        PageFixture f;
        f.open_page();
        // Stored behind the open page's back, so the table does not hold it yet. The two rows
        // counted at the end can only come from a fresh read of the database, not from appending
        // the new product to what was shown.
        f.env.add_product(QStringLiteral("Tea"), 9000.0, f.env.admin_id());
        // The price is typed in Persian digits with a blank on both sides. It has to be trimmed
        // and converted, since the stored value is compared with the number 25000.0.
        add_through_form(f, QStringLiteral("قهوه ترک"), QStringLiteral(" ۲۵۰۰۰ "));
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("موفقیت"));
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("محصول با موفقیت افزوده شد"));
        QCOMPARE(f.env.value(QStringLiteral("SELECT price FROM products WHERE name = ?"),
                             {QStringLiteral("قهوه ترک")}),
                 QVariant(25000.0));
        QCOMPARE(f.env
                     .value(QStringLiteral("SELECT created_by FROM products WHERE name = ?"),
                            {QStringLiteral("قهوه ترک")})
                     .toLongLong(),
                 f.env.admin_id());
        // Success empties both entries for the next product, while a refusal leaves them as typed;
        // adding_is_refused() checks that other half.
        QVERIFY(f.entry("product_name_entry")->text().isEmpty());
        QVERIFY(f.entry("product_price_entry")->text().isEmpty());
        // The table was refilled: the new product is its last row.
        QCOMPARE(f.rows().size(), 2);
        // mid(1, 3) keeps name, price and creator. The id and the creation date are left out, the
        // date because it depends on the day of the run.
        QCOMPARE(f.rows().last().mid(1, 3),
                 QStringList({QStringLiteral("قهوه ترک"), ui::left_to_right("25000.0"), "admin"}));
    }

    void keyboard_alone_adds_a_product() {
        PageFixture f;
        f.open_page();
        // Tab runs the screen as it is read: back, the add form from the left, the table, the
        // buttons from the right.
        const QList<QWidget*> expected = {f.entry("product_name_entry"),
                                          f.entry("product_price_entry"),
                                          catalog_test::button(f.page, kAddButton),
                                          f.tree(),
                                          catalog_test::button(f.page, "بارگذاری مجدد"),
                                          catalog_test::button(f.page, "ویرایش محصول انتخاب شده"),
                                          catalog_test::button(f.page, kDeleteButton),
                                          catalog_test::button(f.page, "📥 وارد کردن از Excel"),
                                          catalog_test::button(f.page, "📤 خروجی به Excel"),
                                          catalog_test::button(f.page, "بازگشت به منوی اصلی")};
        const QList<QWidget*> visited = test_support::tab_sequence(
            catalog_test::button(f.page, "بازگشت به منوی اصلی"), expected.size());
        // Names are compared first because a failure then prints readable text. The pointer
        // comparison after it makes sure that they are the very same widgets.
        QCOMPARE(test_support::names_of(visited), test_support::names_of(expected));
        QCOMPARE(visited, expected);

        // Return in either entry adds the product; the focus goes back to the name.
        type_into(f.entry("product_name_entry"), QStringLiteral("چای"));
        type_into(f.entry("product_price_entry"), QStringLiteral("30000"));
        QTest::keyClick(f.entry("product_price_entry"), Qt::Key_Return);
        QCOMPARE(f.env.count(QStringLiteral("products")), 1);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("محصول با موفقیت افزوده شد"));
        // With the focus back on the name, the next product can be typed without touching the
        // mouse.
        QCOMPARE(QApplication::focusWidget(), f.entry("product_name_entry"));
        type_into(f.entry("product_name_entry"), QStringLiteral("قهوه"));
        type_into(f.entry("product_price_entry"), QStringLiteral("50000"));
        // The second product is sent from the name entry with both entries filled, so the count
        // going from 1 to 2 shows that Return works there too and not just in the last entry of
        // the form.
        QTest::keyClick(f.entry("product_name_entry"), Qt::Key_Return);
        QCOMPARE(f.env.count(QStringLiteral("products")), 2);
    }

    // Each row is one refusal with the exact message it must give. The rows use the name "Tea2",
    // apart from the empty name and the duplicate, so that the "Tea" stored beforehand cannot be
    // the reason for the refusal.
    void adding_is_refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("لطفا نام و قیمت محصول را وارد کنید");
        const QString numeric = QStringLiteral("قیمت باید عددی باشد");
        QTest::newRow("no name") << ""
                                 << "100" << missing;
        QTest::newRow("no price") << "Tea2"
                                  << "" << missing;
        // A grouped number is refused, not read as 25000 or cut down to 25.
        QTest::newRow("group separator") << "Tea2"
                                         << "25,000" << numeric;
        QTest::newRow("word") << "Tea2"
                              << "abc" << numeric;
        QTest::newRow("infinity") << "Tea2"
                                  << "inf" << numeric;
        // The price is valid here, which leaves the name already in the database as the only
        // ground for refusal.
        QTest::newRow("same name") << "Tea"
                                   << "100" << QStringLiteral("محصول با این نام قبلاً وجود دارد");
    }
    void adding_is_refused() {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, message);
        PageFixture f;
        f.env.add_product(QStringLiteral("Tea"), 9000.0, f.env.admin_id());
        f.open_page();
        add_through_form(f, name, price);
        // Exactly one box: a refused product must not raise a second message, nor a success
        // message after the error.
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("خطا"));
        QCOMPARE(f.env.dialogs.last().text, message);
        // The one product left is the "Tea" stored before the page opened, so nothing was written
        // before the check failed.
        QCOMPARE(f.env.count(QStringLiteral("products")), 1);
        // Nothing typed is lost.
        QCOMPARE(f.entry("product_name_entry")->text(), name);
        QCOMPARE(f.entry("product_price_entry")->text(), price);
    }

    void names_differing_in_case_or_a_trailing_blank_are_different() {
        PageFixture f;
        f.env.add_product(QStringLiteral("Tea"), 9000.0, f.env.admin_id());
        f.open_page();
        add_through_form(f, QStringLiteral("tea"), QStringLiteral("1"));
        add_through_form(f, QStringLiteral("Tea "), QStringLiteral("1"));
        // No error box after both additions means that names are compared exactly as typed,
        // without folding case or trimming. A trimmed "Tea " would collide with the stored "Tea".
        QCOMPARE(f.env.dialogs.texts(Kind::Error), QStringList());
        // The names are joined by the database, with one statement for each engine because the
        // joining function differs. The brackets make the trailing blank of the third name visible
        // in the result.
        QCOMPARE(f.env.value(f.env.engine_says(
                     QStringLiteral("SELECT group_concat('[' || name || ']') FROM products"),
                     QStringLiteral("SELECT string_agg('[' || name || ']', ',' ORDER BY id) "
                                    "FROM products"))),
                 QVariant(QStringLiteral("[Tea],[tea],[Tea ]")));
    }

    void editing_through_the_dialog() {
        PageFixture f;
        const qint64 tea = f.env.add_product(QStringLiteral("Tea"), 25000.0, f.env.admin_id());
        // "Cake" is there to be collided with when "Tea" is renamed further down.
        f.env.add_product(QStringLiteral("Cake"), 1.0, f.env.admin_id());
        f.open_page();
        // Nothing is selected yet, so the click has to end in a message and must not open a
        // dialog.
        click(f.page, kEditButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("لطفا یک محصول را انتخاب کنید"));
        QVERIFY(!open_dialog(f));

        f.select_row_of(tea);
        click(f.page, kEditButton);
        catalog::ProductEditDialog* dialog = open_dialog(f);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("ویرایش محصول"));
        QCOMPARE(dialog->size(), QSize(350, 250));
        // Any modality will do, as long as the page behind cannot be used while the dialog is
        // open.
        QVERIFY(dialog->windowModality() != Qt::NonModal);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("edit_name_entry"));
        auto* price = dialog->findChild<QLineEdit*>(QStringLiteral("edit_price_entry"));
        QCOMPARE(name->text(), QStringLiteral("Tea"));
        // The entry holds the plain number text, without the ui::left_to_right() wrapping of the
        // table cell, so what the user edits and saves is only the number.
        QCOMPARE(price->text(), QStringLiteral("25000.0"));
        test_support::save_screenshot(dialog, QStringLiteral("product_edit_dialog"));

        // A refusal keeps the dialog open with what was typed.
        type_into(name, QStringLiteral("Cake"));
        click(dialog, kSaveButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("محصول با این نام قبلاً وجود دارد"));
        type_into(name, QStringLiteral("Tea"));
        type_into(price, QStringLiteral("25,000"));
        click(dialog, kSaveButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("قیمت باید عددی باشد"));
        type_into(price, QString());
        click(dialog, kSaveButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("لطفا نام و قیمت محصول را وارد کنید"));
        // The same pointer as before: the dialog stayed open through the refusals and was not
        // closed and built anew.
        QCOMPARE(open_dialog(f), dialog);
        QCOMPARE(name->text(), QStringLiteral("Tea"));

        // Its own name kept, a new price: accepted, the table refilled before the message.
        type_into(price, QStringLiteral("۳۰۰۰۰"));
        click(dialog, kSaveButton);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("موفقیت"));
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("محصول با موفقیت ویرایش شد"));
        QCOMPARE(f.rows().first().mid(1, 2), QStringList({"Tea", ui::left_to_right("30000.0")}));
        QCOMPARE(f.env.value(QStringLiteral("SELECT price FROM products WHERE id = ?"), {tea}),
                 QVariant(30000.0));
        QVERIFY(!open_dialog(f));
    }

    void opens_with_the_name_entry_focused() {
        PageFixture f;
        f.open_page();
        test_support::show_active(f.page);
        // A window becomes active through the event loop and not at once, so the focus is polled
        // for instead of being compared a single time.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(f.entry("product_name_entry")));
        // The keys go to whatever holds the focus, not to the entry by name, so this shows that a
        // user can type right after opening the page.
        QTest::keyClicks(QApplication::focusWidget(), "Tea");
        QCOMPARE(f.entry("product_name_entry")->text(), QStringLiteral("Tea"));
    }

    void return_saves_in_the_edit_dialog_data() {
        QTest::addColumn<QString>("focus");
        QTest::newRow("in the name entry") << "edit_name_entry";
        QTest::newRow("in the price entry") << "edit_price_entry";
        // An empty string stands for the save button, which return_saves_in_the_edit_dialog()
        // takes by its caption instead of by an object name.
        QTest::newRow("on the save button") << "";
    }
    void return_saves_in_the_edit_dialog() {
        QFETCH(QString, focus);
        PageFixture f;
        const qint64 tea = f.env.add_product(QStringLiteral("Tea"), 25000.0, f.env.admin_id());
        f.open_page();
        f.select_row_of(tea);
        click(f.page, kEditButton);
        catalog::ProductEditDialog* dialog = open_dialog(f);
        QVERIFY(dialog);
        auto* save = catalog_test::button(dialog, kSaveButton);
        // In a QDialog, Return pressed in a line edit is passed on to the default button. The two
        // rows that start in an entry rely on this.
        QVERIFY(save->isDefault());
        // The price is changed in each row, so that 30000.0 in the database proves a save and not
        // merely a closed dialog.
        type_into(dialog->findChild<QLineEdit*>(QStringLiteral("edit_price_entry")),
                  QStringLiteral("30000"));
        QWidget* target =
            focus.isEmpty() ? static_cast<QWidget*>(save) : dialog->findChild<QLineEdit*>(focus);
        // Only an active window can hold the keyboard focus. The window is therefore shown first,
        // then the focus is set and waited for, and only then is Return pressed; pressed earlier
        // it could reach another widget.
        test_support::show_active(target);
        target->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), target);
        test_support::press_return();
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("محصول با موفقیت ویرایش شد"));
        QCOMPARE(f.env.value(QStringLiteral("SELECT price FROM products WHERE id = ?"), {tea}),
                 QVariant(30000.0));
        QTRY_VERIFY(!open_dialog(f));
    }

    void ownership_rule_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("ordinary user") << false;
        QTest::newRow("administrator") << true;
    }
    // A product of "owner" is handled by a second user, who is an administrator in one row and an
    // ordinary user in the other. Edit and delete must both follow the same rule: an administrator
    // may do it, an ordinary user gets an error.
    void ownership_rule() {
        QFETCH(bool, admin);
        PageFixture f;
        const qint64 owner = f.env.add_user(QStringLiteral("owner"), QStringLiteral("pw"));
        f.env.add_user(QStringLiteral("other"), QStringLiteral("pw"), admin);
        const qint64 mine = f.env.add_product(QStringLiteral("Mine"), 1.0, owner);
        // The login comes before open_page(), so the page is opened by the user whose rights are
        // tested.
        f.env.log_in(QStringLiteral("other"));
        f.open_page();

        f.select_row_of(mine);
        click(f.page, kEditButton);
        if (admin) {
            QVERIFY(open_dialog(f));
            // Closed without saving, because the dialog is modal and the delete button on the page
            // is needed next.
            open_dialog(f)->close();
        } else {
            QCOMPARE(f.env.dialogs.shown().size(), 1);
            QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
            QCOMPARE(f.env.dialogs.last().text, QStringLiteral("شما فقط می‌توانید محصولات خود را "
                                                               "ویرایش کنید"));
            QVERIFY(!open_dialog(f));
        }

        // Drops the boxes of the edit step, so the first box and the count below belong to the
        // deletion alone.
        f.env.dialogs.clear();
        // "Yes" is queued in both rows. For the ordinary user it must go unused: the refusal comes
        // before the question, so even a ready "yes" cannot delete the product.
        f.env.dialogs.queue_answer(true);
        click(f.page, kDeleteButton);
        if (admin) {
            QCOMPARE(f.env.dialogs.shown().first().kind, Kind::Question);
            QCOMPARE(f.env.count(QStringLiteral("products")), 0);
        } else {
            QCOMPARE(f.env.dialogs.shown().size(), 1);  // no question was asked
            QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
            QCOMPARE(f.env.dialogs.last().text, QStringLiteral("شما فقط می‌توانید محصولات خود را "
                                                               "حذف کنید"));
            QCOMPARE(f.env.count(QStringLiteral("products")), 1);
        }
    }

    void an_ordinary_user_changes_own_products() {
        PageFixture f;
        f.env.add_user(QStringLiteral("cook"), QStringLiteral("pw"));
        f.env.log_in(QStringLiteral("cook"));
        f.open_page();
        add_through_form(f, QStringLiteral("Soup"), QStringLiteral("100"));
        // The statement needs no WHERE, as the product just added is the only one in the table.
        const qint64 soup = f.env.value(QStringLiteral("SELECT id FROM products")).toLongLong();
        f.select_row_of(soup);
        click(f.page, kEditButton);
        QVERIFY(open_dialog(f));
        // Opening was the thing to prove: the creator may edit without being an administrator. The
        // product is left unchanged for the deletion.
        open_dialog(f)->close();
        f.env.dialogs.queue_answer(true);
        click(f.page, kDeleteButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("محصول با موفقیت حذف شد"));
        QCOMPARE(f.env.count(QStringLiteral("products")), 0);
    }

    void deleting() {
        PageFixture f;
        const qint64 sold = f.env.add_product(QStringLiteral("Sold"), 10.0, f.env.admin_id());
        const qint64 unsold = f.env.add_product(QStringLiteral("Unsold"), 10.0, f.env.admin_id());
        // The product_id of this row is what marks "Sold" as used; the test stores no invoice to
        // go with it.
        f.env.sql(QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                                 "unit_price, total_price) VALUES (1, ?, 1, 10, 10)"),
                  {sold});
        f.open_page();
        click(f.page, kDeleteButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("لطفا یک محصول را انتخاب کنید"));

        // "No" at the question changes nothing.
        f.env.dialogs.clear();
        f.select_row_of(unsold);
        // No answer is queued for this question, and the result has to be that of a "No": one box,
        // and both products still there.
        click(f.page, kDeleteButton);
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("تأیید حذف"));
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("آیا از حذف محصول 'Unsold' مطمئنید؟"));
        // Return alone at the question answers "خیر".
        QCOMPARE(f.env.dialogs.last().default_answer, ui::DefaultAnswer::No);
        QCOMPARE(f.env.count(QStringLiteral("products")), 2);

        // A product that an invoice line uses is refused after the confirmation.
        f.env.dialogs.clear();
        f.select_row_of(sold);
        f.env.dialogs.queue_answer(true);
        click(f.page, kDeleteButton);
        // The order counts: the question comes first, the refusal second. The use in invoices is
        // reported only after the user has confirmed.
        QCOMPARE(f.env.dialogs.shown().size(), 2);
        QCOMPARE(f.env.dialogs.shown()[0].kind, Kind::Question);
        QCOMPARE(f.env.dialogs.shown()[1].kind, Kind::Error);
        QCOMPARE(f.env.dialogs.shown()[1].title, QStringLiteral("خطا"));
        QCOMPARE(f.env.dialogs.shown()[1].text,
                 QStringLiteral("این محصول در فاکتورها استفاده شده و قابل حذف نیست"));
        QCOMPARE(f.env.count(QStringLiteral("products")), 2);

        // "Unsold" goes through the same steps with the same answer, so its missing invoice line
        // is the only difference from the refusal above.
        f.env.dialogs.clear();
        f.select_row_of(unsold);
        f.env.dialogs.queue_answer(true);
        click(f.page, kDeleteButton);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("محصول با موفقیت حذف شد"));
        QCOMPARE(f.rows().size(), 1);
        QCOMPARE(f.rows().first()[1], QStringLiteral("Sold"));
    }

    // The table reads its rows a page at a time: every row comes in id order, whatever gaps
    // deleted products left and wherever a page ends, and the last row is right too.
    void rows_across_pages_keep_id_order() {
        PageFixture f;
        // One transaction spares 300 separate commits. It must be committed before open_page(), so
        // that the page reads finished data.
        store::Transaction transaction(f.env.db);
        for (int i = 1; i <= 300; ++i) {
            f.env.sql(QStringLiteral("INSERT INTO products (name, price, created_by) "
                                     "VALUES (?, ?, ?)"),
                      {QStringLiteral("p%1").arg(i), double(i), f.env.admin_id()});
        }
        transaction.commit();
        // Gaps at the start, across the first page's end and at the end.
        f.env.sql(QStringLiteral("DELETE FROM products WHERE id IN (1, 128, 129, 130, 200, 300)"));
        f.open_page();
        QStringList expected;
        // The database itself gives the expected list, so the comparison holds for whatever gaps
        // the deletion left. The table has to show 300 - 6 = 294 rows, the last being product 299.
        QSqlQuery query = f.env.sql(QStringLiteral("SELECT id, name FROM products ORDER BY id"));
        while (query.next()) {
            expected << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString();
        }
        QStringList shown;
        for (const QStringList& row : f.rows()) shown << row[0] + QLatin1Char(' ') + row[1];
        QCOMPARE(shown.size(), 294);
        QCOMPARE(shown, expected);
        QCOMPARE(f.rows().last()[2], ui::left_to_right(QStringLiteral("299.0")));
        // Selecting the last row and deleting names that product.
        f.select_row(293);
        f.env.dialogs.queue_answer(false);
        click(f.page, kDeleteButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("آیا از حذف محصول 'p299' مطمئنید؟"));
    }

    // Only the rows on show are read when the screen opens; the rest are read as they come into
    // view, so a large catalogue opens as fast as a small one.
    void rows_out_of_view_are_read_when_shown() {
        PageFixture f;
        store::Transaction transaction(f.env.db);
        for (int i = 1; i <= 1000; ++i) {
            f.env.sql(QStringLiteral("INSERT INTO products (name, price, created_by) "
                                     "VALUES (?, ?, ?)"),
                      {QStringLiteral("p%1").arg(i), double(i), f.env.admin_id()});
        }
        transaction.commit();
        f.open_page();
        // Handling the events and repainting makes the table draw, and thereby read, its first
        // rows before the database is changed below.
        QApplication::processEvents();
        f.page->repaint();
        QCOMPARE(f.cell(0, 1), QStringLiteral("p1"));
        // Changes one product already read and one still out of view, without telling the page.
        // Row 999 must then show the new name, as it is read only now, while row 0 keeps the old
        // one until the reload.
        f.env.sql(QStringLiteral("UPDATE products SET name = 'renamed' WHERE id IN (1, 1000)"));
        f.tree()->scrollToBottom();
        QCOMPARE(f.cell(999, 1), QStringLiteral("renamed"));
        // The first rows were read already; a reload reads them again.
        QCOMPARE(f.cell(0, 1), QStringLiteral("p1"));
        click(f.page, QStringLiteral("بارگذاری مجدد"));
        QCOMPARE(f.cell(0, 1), QStringLiteral("renamed"));
    }

    void the_first_selected_row_counts() {
        PageFixture f;
        f.env.add_product(QStringLiteral("A"), 1.0, f.env.admin_id());
        f.env.add_product(QStringLiteral("B"), 1.0, f.env.admin_id());
        f.open_page();
        // The lower row is picked first and the upper one second. The question must name "A", so
        // the place in the table decides and not which was picked first.
        f.select_row(1);
        f.select_row(0);
        click(f.page, kDeleteButton);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("آیا از حذف محصول 'A' مطمئنید؟"));
    }

    void the_back_button_asks_for_the_main_menu() {
        PageFixture f;
        f.open_page();
        // The spy has to be connected before the click. The page only sends the signal, and
        // exactly once.
        QSignalSpy spy(f.page, &catalog::ProductsPage::main_menu_requested);
        click(f.page, QStringLiteral("بازگشت به منوی اصلی"));
        QCOMPARE(spy.size(), 1);
    }

    void screenshot_with_a_few_products() {
        PageFixture f;
        const qint64 cook = f.env.add_user(QStringLiteral("cook"), QStringLiteral("pw"));
        f.env.add_product(QStringLiteral("قهوه ترک"), 45000.0, f.env.admin_id());
        f.env.add_product(QStringLiteral("کیک شکلاتی"), 85000.0, cook);
        f.env.add_product(QStringLiteral("چای سبز"), 30000.5, cook);
        f.env.add_product(QStringLiteral("Espresso"), 1e16, f.env.admin_id());
        // The negative price comes last and so stands in row 4, the row whose pixels are examined
        // below.
        f.env.add_product(QStringLiteral("تخفیف"), -5000.0, f.env.admin_id());
        f.env.main_window().resize(1024, 768);
        f.open_page();
        QVERIFY(test_support::wait_until_drawn_steady(&f.env.main_window()));
        test_support::save_screenshot(&f.env.main_window(), QStringLiteral("products_page_1024"));
        // first_cut_text() gives an empty string when it finds nothing cut off, so a failure
        // prints the text concerned. This is the narrow window; the check is repeated at the wider
        // size.
        QCOMPARE(test_support::first_cut_text(f.page), QString());
        f.env.main_window().resize(1366, 768);
        QVERIFY(test_support::wait_until_drawn_steady(&f.env.main_window()));
        const QString path =
            test_support::save_screenshot(&f.env.main_window(), QStringLiteral("products_page"));
        QCOMPARE(test_support::first_cut_text(f.page), QString());
        // The negative price reads -5000.0: its minus sign stands at the left of the digits.
        QCOMPARE(f.cell(4, 2), ui::left_to_right(QStringLiteral("-5000.0")));
        const QImage picture(path);
        // visualRect() counts from the table's viewport, but the picture shows the whole main
        // window, so the corner is mapped before pixels are read. This relies on one picture pixel
        // for each widget pixel.
        const QRect cell = f.tree()->visualRect(f.tree()->model()->index(4, 2));
        const QRect on_picture(f.tree()->viewport()->mapTo(&f.env.main_window(), cell.topLeft()),
                               cell.size());
        // Looks for the leftmost column with a dark pixel, where lightness below 100 on the scale
        // of 0 to 255 counts as ink. The outer loop ends after the first such column; -1
        // afterwards means that the cell was drawn empty.
        int first_ink = -1;
        for (int x = on_picture.left(); x <= on_picture.right() && first_ink < 0; ++x) {
            for (int y = on_picture.top(); y <= on_picture.bottom(); ++y) {
                if (picture.pixelColor(x, y).lightness() < 100) first_ink = x;
            }
        }
        QVERIFY(first_ink >= 0);
        // The leftmost ink is the minus sign: a short dash across the middle of the line, not the
        // full-height stroke of a digit.
        int dash_rows = 0;
        for (int y = on_picture.top(); y <= on_picture.bottom(); ++y) {
            if (picture.pixelColor(first_ink, y).lightness() < 100) ++dash_rows;
        }
        QVERIFY2(dash_rows <= 3, qPrintable(QString::number(dash_rows)));

        // The add form reads from the left: label, entry, label, entry, button.
        auto x_of = [&](QWidget* w) { return w->mapTo(f.page, QPoint(0, 0)).x(); };
        QLabel* name_label = nullptr;
        for (QLabel* label : f.page->findChildren<QLabel*>()) {
            if (label->text() == QStringLiteral("نام محصول:")) name_label = label;
        }
        QVERIFY(name_label);
        QVERIFY(x_of(name_label) < x_of(f.entry("product_name_entry")));
        QVERIFY(x_of(f.entry("product_name_entry")) < x_of(f.entry("product_price_entry")));
        QVERIFY(x_of(f.entry("product_price_entry")) <
                x_of(catalog_test::button(f.page, kAddButton)));
        // Buttons run from the right towards the left.
        QVERIFY(x_of(catalog_test::button(f.page, QStringLiteral("بارگذاری مجدد"))) >
                x_of(catalog_test::button(f.page, QStringLiteral("📤 خروجی به Excel"))));

        // Form, table and button row each keep 10 pixels above and below, 20 from the sides.
        auto rect_of = [&](QWidget* w) { return QRect(w->mapTo(f.page, QPoint(0, 0)), w->size()); };
        const QRect form = rect_of(f.page->findChild<QGroupBox*>());
        const QRect table = rect_of(f.tree());
        // Starts at the bottom of the page, so any button above it lowers the value. The row's top
        // is then the top of its highest button, found through the parent that the reload button
        // shares with the others.
        int buttons_top = f.page->height();
        for (QPushButton* b : catalog_test::button(f.page, QStringLiteral("بارگذاری مجدد"))
                                  ->parentWidget()
                                  ->findChildren<QPushButton*>()) {
            buttons_top = std::min(buttons_top, rect_of(b).top());
        }
        // QRect::bottom() is the last pixel inside, one less than top plus height, hence the extra
        // 1. A form ending at pixel 99 and a table starting at 120 give 120 - 99 - 1 = 20: ten
        // below the form and ten above the table.
        QCOMPARE(table.top() - form.bottom() - 1, 20);
        QCOMPARE(buttons_top - table.bottom() - 1, 20);
        QCOMPARE(form.left(), 20);
        QCOMPARE(table.left(), 20);
        // right() is the last pixel inside as well: in a page 1000 wide, a table whose right() is
        // 979 leaves 1000 - 979 - 1 = 20.
        QCOMPARE(f.page->width() - table.right() - 1, 20);
    }
};

QTEST_MAIN(TestProductsPage)
#include "tst_products_page.moc"
