// SPDX-License-Identifier: GPL-3.0-or-later
// The editing dialog driven from the invoice list: who may open it, the lines it shows, adding
// and removing, and saving or failing to save.
#include "records/invoice_edit_dialog.h"
#include "records/invoice_list_model.h"
#include "records/invoices_page.h"
#include "records_fixture.h"
#include "store/sql.h"
#include "support/bidi_order.h"
#include "support/keyboard.h"
#include "support/picture_checks.h"
#include "ui/bidi_text.h"
#include "ui/row_window_model.h"
#include "ui/theme.h"
#include "ui/windowed_table.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>

using namespace records_test;
using test_support::TestEnvironment;
using Kind = test_support::ScriptedDialogs::Kind;

namespace {

// Drives the invoice editor as a user would, from the invoice list through to the stored rows. A
// test builds a Screen, stores its invoices straight in the database, calls open_list and then
// edit, and works the dialog through widgets found by object name or visible text. Messages to the
// user are collected in the environment's scripted dialogs, where the tests read them back. Tests
// of a refused, failed or cancelled save take the stored header or line ids beforehand and compare
// them afterwards, so a partial write would show.
QRadioButton* find_choice(QWidget* root, const QString& text) {
    for (QRadioButton* choice : root->findChildren<QRadioButton*>()) {
        if (choice->text() == text) return choice;
    }
    return nullptr;
}

// A main window, two products and a cashier account, with the admin logged in. The list is not
// opened here, so that a test can first store invoices or log in as someone else. The helpers
// below edit() go through the dialog pointer without checking it, so they need an edit() that
// opened the dialog.
struct Screen {
    Screen() {
        env.log_in_admin();
        cashier = env.add_user("cashier", "pw");
        tea = env.add_product("چای", 12500.5, env.admin_id());
        cake = env.add_product("کیک", 80000, env.admin_id());
    }
    // Call it after the invoices are stored and before edit(). The main window takes ownership of
    // the page as its central widget, so nothing here deletes it.
    void open_list() {
        page = new records::InvoicesPage(env.context(), env.printers);
        env.main_window().setCentralWidget(page);
        env.main_window().show();
    }
    // Opens the editing dialog of list row `row`; the dialog, or null when none opened.
    records::InvoiceEditDialog* edit(int row = 0) {
        // ClearAndSelect with Rows drops any earlier selection, which leaves exactly the wanted
        // row for the edit button to act on.
        page->table()->selection()->select(
            page->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        click(page, "ویرایش فاکتور انتخاب شده");
        dialog = open_dialog<records::InvoiceEditDialog>(&env.main_window());
        // The products are read on a worker; a choice from the list needs them there.
        if (dialog) {
            auto* choice = dialog->findChild<sales::ProductChoice*>();
            // A product list that does not load in time also gives null, so QVERIFY(s.edit())
            // stops the test there and not later at a choice that cannot be matched.
            if (!QTest::qWaitFor([&] { return choice->is_loaded(); })) return nullptr;
        }
        return dialog;
    }
    QTreeWidget* lines() const { return dialog->findChild<QTreeWidget*>("invoice_tree"); }
    QString total() const { return dialog->findChild<QLabel*>("total_label")->text(); }
    QLineEdit* entry(const char* name) const { return dialog->findChild<QLineEdit*>(name); }
    // The first four cells of a line: product, quantity, unit price and line total, as in "چای",
    // "2", "12,500 تومان", "25,001 تومان".
    QStringList row(int i) const { return test_support::row_texts(lines(), i).mid(0, 4); }

    TestEnvironment env;
    qint64 cashier = 0;
    qint64 tea = 0;
    qint64 cake = 0;
    // Both widgets belong to Qt and can be deleted while the Screen lives. A QPointer then turns
    // null, which is why tests of a closed dialog accept either a null pointer or a hidden dialog.
    QPointer<records::InvoicesPage> page;
    QPointer<records::InvoiceEditDialog> dialog;
};

}  // namespace

class TestInvoiceEditDialog : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_styles(); }
    // Runs after each test function and each data row, when the test's Screen is already gone, so
    // that widgets still waiting for deletion do not reach into the next test.
    void cleanup() { test_support::flush_deleted_widgets(); }

    void ownership_in_the_dialog_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("own_invoice");
        QTest::addColumn<bool>("opens");
        QTest::newRow("cashier, own") << "cashier" << true << true;
        QTest::newRow("cashier, another's") << "cashier" << false << false;
        QTest::newRow("admin, another's") << "admin" << false << true;
    }
    void ownership_in_the_dialog() {
        QFETCH(QString, user);
        QFETCH(bool, own_invoice);
        QFETCH(bool, opens);
        Screen s;
        // Replaces the admin session of the Screen. It must come before the creator is chosen,
        // because an own invoice takes the id of whoever is logged in now.
        s.env.log_in(user);
        const qint64 creator =
            own_invoice ? s.env.session.current_user->id : s.env.add_user("other", "pw");
        add_invoice(s.env, "INV-1", "علی", "0912", 25001.0, creator, "2025-10-21 10:00:00",
                    {{s.tea, 2, 12500.5, 25001.0}});
        s.open_list();
        // edit() gives null when no dialog opened, so one comparison covers the allowed and the
        // refused rows.
        QCOMPARE(s.edit() != nullptr, opens);
        if (!opens) {
            QCOMPARE(s.env.dialogs.texts(Kind::Error),
                     QStringList{"شما فقط می‌توانید فاکتورهای "
                                 "خود را ویرایش کنید"});
        }
    }

    void stored_line_shows_whole_tomans_and_is_stored_again_unchanged() {
        Screen s;
        // A quick invoice: its phone is missing.
        const qint64 id =
            add_invoice(s.env, "QINV-1", "مشتری عمومی", QVariant(), 25001.0, s.env.admin_id(),
                        "2025-10-21 10:00:00", {{s.tea, 2, 12500.5, 25001.0}});
        // Kept to show below that a save replaces the line rows instead of updating them.
        const QList<qint64> old_ids = line_ids(s.env, id);
        s.open_list();
        QVERIFY(s.edit());
        QCOMPARE(s.dialog->windowTitle(), QStringLiteral("ویرایش فاکتور QINV-1"));
        QCOMPARE(s.dialog->size(), QSize(900, 700));
        // The unit price 12500.5 is shown without its half, but the line total is still 2 ×
        // 12500.5 = 25,001. Working from the shown price would give 25,000.
        QCOMPARE(s.row(0), (QStringList{"چای", "2", "12,500 تومان", "25,001 تومان"}));
        QCOMPARE(s.total(), QStringLiteral("جمع کل: 25,001 تومان"));
        QCOMPARE(s.entry("customer_name_entry")->text(), QStringLiteral("مشتری عمومی"));
        QCOMPARE(s.entry("customer_phone_entry")->text(), QString());

        click(s.dialog, "ذخیره تغییرات");
        QCOMPARE(s.env.dialogs.last().title, QStringLiteral("موفقیت"));
        QCOMPARE(s.env.dialogs.last().text,
                 "فاکتور با شماره " + ui::isolate_auto("QINV-1") +
                     " با موفقیت ویرایش شد\nمبلغ کل: 25,001 تومان\nمشتری: " +
                     ui::isolate_auto("مشتری عمومی"));
        QVERIFY(!s.dialog || !s.dialog->isVisible());
        // The price is still 12500.5 after the save: the shortened text on the screen must not
        // find its way back into the database.
        QCOMPARE(stored_lines(s.env, id),
                 QStringList{QStringLiteral("%1|2|12500.5|25001|real|real").arg(s.tea)});
        // A successful save writes the lines as new rows with higher ids. Other tests rely on
        // this: unchanged ids there mean that the lines were not rewritten.
        QVERIFY(line_ids(s.env, id).first() > old_ids.first());
        // The phone that was missing is now an empty text, since the dialog saves what its empty
        // entry holds.
        QVERIFY(stored_header(s.env, id).startsWith("مشتری عمومی||text|25001|"));
    }

    void adding_and_removing_follow_the_invoice_rules() {
        Screen s;
        const qint64 id = add_invoice(s.env, "INV-1", "علی", "0912", 25001.0, s.env.admin_id(),
                                      "2025-10-21 10:00:00", {{s.tea, 2, 12500.5, 25001.0}});
        s.open_list();
        QVERIFY(s.edit());
        auto* combo = s.dialog->findChild<QComboBox*>("product_combo");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(1), QStringLiteral("کیک - 80,000.0 تومان"));
        // Sets the combo's text as if typed, without picking an item, so the dialog itself has to
        // match the text to a product.
        const auto add = [&](const QString& product, const QString& quantity) {
            combo->setEditText(product);
            s.entry("quantity_entry")->setText(quantity);
            click(s.dialog, "افزودن به فاکتور");
        };
        // Three refusals, in the order of the texts expected below: a quantity of zero, a product
        // name without the price that belongs to the item's text, and no product at all. None of
        // them may add a line.
        add("کیک - 80,000.0 تومان", "0");
        add("کیک", "1");
        add("", "1");
        QCOMPARE(s.env.dialogs.texts(Kind::Error),
                 (QStringList{"تعداد باید عدد صحیح مثبت باشد", "محصول انتخاب شده معتبر نیست",
                              "لطفا محصول و تعداد را انتخاب کنید"}));
        add("کیک - 80,000.0 تومان", "3");
        QCOMPARE(s.lines()->topLevelItemCount(), 2);
        // 25,001 for the tea already there plus 3 × 80,000 for the cake.
        QCOMPARE(s.total(), QStringLiteral("جمع کل: 265,001 تومان"));
        // After a successful add the quantity is back at 1 and the product is empty, ready for the
        // next line.
        QCOMPARE(s.entry("quantity_entry")->text(), QStringLiteral("1"));
        QCOMPARE(combo->currentText(), QString());

        // Forgets the three refusals above, so that the next check sees the removal's error alone.
        s.env.dialogs.clear();
        // Nothing is selected yet: adding a line does not select it, so this removal is refused.
        click(s.dialog, "حذف آیتم انتخاب شده");
        QCOMPARE(s.env.dialogs.texts(Kind::Error), QStringList{"لطفا یک آیتم را انتخاب کنید"});
        s.lines()->topLevelItem(0)->setSelected(true);
        click(s.dialog, "حذف آیتم انتخاب شده");
        // With the tea gone the cake moves up to the first row, and 265,001 − 25,001 leaves
        // 240,000.
        QCOMPARE(s.row(0)[0], QStringLiteral("کیک"));
        QCOMPARE(s.total(), QStringLiteral("جمع کل: 240,000 تومان"));

        // Everything removed: the save refuses and writes nothing.
        s.lines()->topLevelItem(0)->setSelected(true);
        click(s.dialog, "حذف آیتم انتخاب شده");
        const QString header = stored_header(s.env, id);
        click(s.dialog, "ذخیره تغییرات");
        QCOMPARE(s.env.dialogs.last().text, QStringLiteral("فاکتور خالی است"));
        QCOMPARE(stored_header(s.env, id), header);
        // The tea line is still stored although it was removed in the dialog: removals reach the
        // database on a successful save.
        QCOMPARE(stored_lines(s.env, id).size(), 1);
        QVERIFY(s.dialog->isVisible());
    }

    // The payment box shows how the invoice was paid and asks again only once the total changes,
    // starting from the old method; by keys alone the new total is split and saved.
    void changed_total_asks_for_the_payment_again() {
        Screen s;
        const qint64 id = add_invoice(s.env, "INV-1", "علی", "0912", 25001.0, s.env.admin_id(),
                                      "2025-10-21 10:00:00", {{s.tea, 2, 12500.5, 25001.0}});
        // The whole total was paid by card, so the box has an old method to start from.
        s.env.sql(
            "INSERT INTO invoice_payments (invoice_id, till, method, amount) "
            "VALUES (?, 0, 'card', 25001)",
            {id});
        s.open_list();
        QVERIFY(s.edit());
        // Focus and shortcuts need an active window, and the rest of this test depends on where
        // the focus goes.
        test_support::activate_window(s.dialog);
        auto* box = s.dialog->findChild<QGroupBox*>("payment_box");
        QVERIFY(!box->isEnabled());
        QVERIFY(find_choice(s.dialog, "کارت")->isChecked());

        auto* combo = s.dialog->findChild<QComboBox*>("product_combo");
        combo->setFocus();
        combo->setEditText("کیک - 80,000.0 تومان");
        // Tab leads from the product to the quantity, which still holds 1, and Return there adds
        // the line: 25,001 + 80,000 = 105,001.
        QTest::keyClick(combo, Qt::Key_Tab);
        QTest::keyClick(s.entry("quantity_entry"), Qt::Key_Return);
        QCOMPARE(s.total(), QStringLiteral("جمع کل: 105,001 تومان"));
        QVERIFY(box->isEnabled());
        QCOMPARE(box->title(), QStringLiteral("پرداخت مبلغ جدید"));
        QVERIFY(find_choice(s.dialog, "کارت")->isChecked());

        // The shortcut picks the split payment and puts the focus in the card amount, so the
        // amount can be typed at once.
        QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_3));
        QCOMPARE(QApplication::focusWidget(), s.entry("card_amount_entry"));
        test_support::type_text(s.entry("card_amount_entry"), "100000");
        // The cash part is worked out from the card part: 105,001 − 100,000 = 5,001.
        QCOMPARE(s.dialog->findChild<QLabel*>("cash_part_label")->text(),
                 "نقدی: " + ui::isolate_number("5,001"));
        // The check for cut texts and the picture both need the final layout, after the box has
        // changed its contents.
        QVERIFY(test_support::wait_until_drawn_steady(s.dialog));
        QCOMPARE(test_support::first_cut_text(box), QString());
        QVERIFY(!test_support::save_screenshot(s.dialog, "invoice_edit_dialog_payment").isEmpty());
        click(s.dialog, "ذخیره تغییرات");
        QCOMPARE(s.env.dialogs.last().title, QStringLiteral("موفقیت"));
        // The single card payment of 25,001 is replaced by the two new parts, not kept beside
        // them. Each engine has its own function for joining rows into one text, hence two
        // statements with the same result.
        QCOMPARE(s.env
                     .value(s.env.engine_says(
                         "SELECT group_concat(method || ' ' || amount, ', ') FROM "
                         "(SELECT * FROM invoice_payments ORDER BY id)",
                         // The file's text of a real: a whole one keeps its ".0".
                         "SELECT string_agg(method || ' ' || CASE WHEN amount = trunc(amount) "
                         "THEN CAST(CAST(amount AS bigint) AS text) || '.0' "
                         "ELSE CAST(amount AS text) END, ', ' ORDER BY id) FROM invoice_payments"))
                     .toString(),
                 QStringLiteral("card 100000.0, cash 5001.0"));
    }

    void empty_name_is_stored_as_the_anonymous_customer_and_the_list_reloads() {
        Screen s;
        // The header's total of 1 deliberately disagrees with its line of 80,000: the save has to
        // work the total out from the lines, as the stored header shows below.
        const qint64 id = add_invoice(s.env, "INV-1", "علی", "0912", 1.0, s.env.admin_id(),
                                      "2025-10-21 10:00:00", {{s.cake, 1, 80000.0, 80000.0}});
        // A day newer, so it stands above INV-1 in the full list and INV-1 is at row 1 there.
        add_invoice(s.env, "INV-2", "سارا", "0935", 1.0, s.env.admin_id(), "2025-10-22 10:00:00");
        s.open_list();
        // Narrows the list to INV-1, which makes it row 0 for edit() and lets the reload after the
        // save be seen as a growth from one row to two.
        s.page->findChild<QLineEdit*>("search_entry")->setText("INV-1");
        click(s.page, "جستجو");
        QCOMPARE(s.page->model()->rowCount(), 1);
        QVERIFY(s.edit(0));
        s.entry("customer_name_entry")->clear();
        click(s.dialog, "ذخیره تغییرات");
        QVERIFY(s.env.dialogs.last().text.endsWith("\nمشتری: " + ui::isolate_auto("مشتری ناشناس")));
        QVERIFY(stored_header(s.env, id).startsWith("مشتری ناشناس|0912|text|80000|"));
        // The full list, whatever the search was, with the invoice at its old place.
        QCOMPARE(s.page->model()->rowCount(), 2);
        QCOMPARE(s.page->model()->row_texts(1)[2], QStringLiteral("مشتری ناشناس"));
        QCOMPARE(s.page->model()->row_texts(1)[4], QStringLiteral("80,000 تومان"));
    }

    void latin_name_and_negative_total_are_drawn_as_stored() {
        // A refund line stored by another till: its sum is negative.
        Screen s;
        add_invoice(s.env, "INV-1", "Sara M.", "0912", -1234.0, s.env.admin_id(),
                    "2025-10-21 10:00:00", {{s.cake, 1, -1234.0, -1234.0}});
        s.open_list();
        QVERIFY(s.edit(0));
        // Inside right-to-left text a minus sign or the full stop of "Sara M." can be drawn on the
        // wrong side even when the characters are in the right order, so the drawn order is
        // checked, not the string.
        QVERIFY2(test_support::drawn_as_stored(s.total(), "-1,234"), qPrintable(s.total()));
        click(s.dialog, "ذخیره تغییرات");
        const QStringList message = s.env.dialogs.last().text.split('\n');
        // One line each for the invoice number, the total and the customer; the last two are
        // checked below.
        QCOMPARE(message.size(), 3);
        QVERIFY2(test_support::drawn_as_stored(message[1], "-1,234"), qPrintable(message[1]));
        QVERIFY2(test_support::drawn_as_stored(message[2], "Sara M."), qPrintable(message[2]));
    }

    void failing_save_keeps_the_invoice_and_the_dialog() {
        Screen s;
        const qint64 id = add_invoice(s.env, "INV-1", "علی", "0912", 25001.0, s.env.admin_id(),
                                      "2025-10-21 10:00:00", {{s.tea, 2, 12500.5, 25001.0}});
        const QString header = stored_header(s.env, id);
        const QList<qint64> ids = line_ids(s.env, id);
        s.open_list();
        QVERIFY(s.edit());
        // Set up only now, because add_invoice itself inserts into invoice_items and would be
        // refused too.
        test_support::refuse_rows(s.env.db, "refuse", "invoice_items", "INSERT", "disk full");
        s.entry("customer_name_entry")->setText("حسن");
        click(s.dialog, "ذخیره تغییرات");
        QCOMPARE(s.env.dialogs.last().text, QStringLiteral("خطا در ویرایش فاکتور: disk full"));
        // The new name must not be stored without its lines: the failed insert takes the change of
        // the header back with it.
        QCOMPARE(stored_header(s.env, id), header);
        // The same ids, not just equal lines, show that the old rows were never replaced.
        QCOMPARE(line_ids(s.env, id), ids);
        QVERIFY(s.dialog && s.dialog->isVisible());
        // What the user typed stays in the dialog, so the save can be tried again.
        QCOMPARE(s.entry("customer_name_entry")->text(), QStringLiteral("حسن"));
        QCOMPARE(s.lines()->topLevelItemCount(), 1);
    }

    void invoice_changed_on_another_till_keeps_the_dialog_and_its_lines() {
        Screen s;
        const qint64 id = add_invoice(s.env, "INV-1", "علی", "0912", 25001.0, s.env.admin_id(),
                                      "2025-10-21 10:00:00", {{s.tea, 2, 12500.5, 25001.0}});
        s.open_list();
        QVERIFY(s.edit());
        auto* combo = s.dialog->findChild<QComboBox*>("product_combo");
        combo->setEditText(QStringLiteral("کیک - 80,000.0 تومان"));
        click(s.dialog, "افزودن به فاکتور");
        s.entry("customer_name_entry")->setText("حسن");
        {
            // Lives in its own block because Qt wants no connection object left in use when
            // removeDatabase is called for its name.
            const QSqlDatabase other = s.env.open_another_connection(QStringLiteral("other_till"));
            // Changes a field this user did not touch; that is still enough to refuse the save.
            store::run_query(other, "UPDATE invoices SET customer_phone = '0935' WHERE id = ?",
                             {id});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other_till"));
        // Taken after the other till's change, so the comparison below shows that its new phone
        // stands.
        const QString header = stored_header(s.env, id);
        click(s.dialog, "ذخیره تغییرات");
        QCOMPARE(s.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(s.env.dialogs.last().text,
                 QStringLiteral("این فاکتور در صندوق دیگری تغییر کرده است؛ "
                                "آن را دوباره باز کنید"));
        QCOMPARE(stored_header(s.env, id), header);
        // One line is stored while the dialog goes on showing two: the added cake stays unsaved
        // but is not lost to the user.
        QCOMPARE(stored_lines(s.env, id).size(), 1);
        QVERIFY(s.dialog && s.dialog->isVisible());
        QCOMPARE(s.entry("customer_name_entry")->text(), QStringLiteral("حسن"));
        QCOMPARE(s.lines()->topLevelItemCount(), 2);
    }

    void line_of_a_deleted_product_is_shown_and_kept() {
        Screen s;
        const qint64 gone = s.env.add_product("قهوه", 50000, s.env.admin_id());
        const qint64 id = add_invoice(s.env, "INV-1", "علی", "0912", 130000.0, s.env.admin_id(),
                                      "2025-10-21 10:00:00",
                                      {{gone, 1, 50000.0, 50000.0}, {s.cake, 1, 80000.0, 80000.0}});
        // The invoice line keeps the id of a product that no longer exists, so the dialog has no
        // name to show for it.
        s.env.sql("DELETE FROM products WHERE id = ?", {gone});
        s.open_list();
        QVERIFY(s.edit());
        QCOMPARE(s.row(0), (QStringList{"(محصول حذف شده)", "1", "50,000 تومان", "50,000 تومان"}));
        QCOMPARE(s.total(), QStringLiteral("جمع کل: 130,000 تومان"));
        QVERIFY(test_support::wait_until_drawn_steady(s.dialog));
        const QString path = test_support::save_screenshot(s.dialog, "invoice_edit_dialog");
        QVERIFY(QFile::exists(path));
        auto* save = button(s.dialog, "ذخیره تغییرات");
        // The button's geometry is relative to its parent. It is moved into the dialog's
        // coordinates first, and then has to lie wholly inside the dialog.
        QVERIFY(s.dialog->rect().contains(
            save->geometry().translated(save->parentWidget()->mapTo(s.dialog, QPoint(0, 0)))));
        click(s.dialog, "ذخیره تغییرات");
        QCOMPARE(stored_lines(s.env, id).size(), 2);
        // The line is written again with the id of the deleted product and its own price, so
        // saving does not depend on finding the product.
        QVERIFY(stored_lines(s.env, id).first().startsWith(QString::number(gone) + "|1|50000"));
        QVERIFY(stored_header(s.env, id).contains("|130000|"));
    }

    void cancel_writes_nothing() {
        Screen s;
        const qint64 id = add_invoice(s.env, "INV-1", "علی", "0912", 25001.0, s.env.admin_id(),
                                      "2025-10-21 10:00:00", {{s.tea, 2, 12500.5, 25001.0}});
        const QString header = stored_header(s.env, id);
        const QList<qint64> ids = line_ids(s.env, id);
        s.open_list();
        QVERIFY(s.edit());
        s.entry("customer_name_entry")->setText("حسن");
        click(s.dialog, "انصراف");
        QVERIFY(!s.dialog || !s.dialog->isVisible());
        QCOMPARE(stored_header(s.env, id), header);
        // A save would have given the lines new ids even with the same contents, so equal ids show
        // that none took place.
        QCOMPARE(line_ids(s.env, id), ids);
    }
};

// The test class is declared in a source file, so the moc output has to be included after it;
// without that the Q_OBJECT class would not link.
QTEST_MAIN(TestInvoiceEditDialog)
#include "tst_invoice_edit_dialog.moc"
