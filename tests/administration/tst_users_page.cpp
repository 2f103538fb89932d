// SPDX-License-Identifier: GPL-3.0-or-later
// The user management screen and its rules: adding, setting another user's password, deleting,
// the refusals in their order, database failures, and passwords kept out of every output.
#include "admin_fixture.h"

#include "administration/cafe_details.h"
#include "administration/users_page.h"
#include "store/database.h"
#include "store/password.h"
#include "store/sql.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QSemaphore>
#include <QTreeWidget>
#include <iostream>
#include <sstream>
#include <thread>

using namespace admin_test;
using administration::UserAccounts;
using administration::UsersPage;

namespace {

// Exercises the user management screen and the account rules beneath it. Screen tests fill the
// entries or select a row, queue the answers for the dialogs, click a button, and then compare the
// recorded dialogs with the users table. Rule tests leave the widgets out and call UserAccounts or
// find_account on a plain environment, which shows that the checks hold without the screen.
// Accounts written straight to the database are brought into the tree with load_users() before a
// test selects one. One test runs a second connection on its own thread, so that a delete meets a
// sale halfway.
struct UsersFixture : PageFixture<UsersPage> {
    UsersFixture() { open_page(); }

    QTreeWidget* tree() const {
        return page->findChild<QTreeWidget*>(QStringLiteral("users_tree"));
    }
    // Finds the box by type alone, so it relies on no other check box of the page being found
    // first.
    QCheckBox* admin_check() const { return page->findChild<QCheckBox*>(); }

    QList<QStringList> rows() const { return test_support::rows_of(tree()); }

    // Replaces the selection with the row whose first column shows this id. The ids are compared
    // as text, and an id that is not in the tree leaves nothing selected, so a new account needs
    // load_users() first.
    void select(qint64 id) {
        tree()->clearSelection();
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            if (tree()->topLevelItem(i)->text(0) == QString::number(id))
                tree()->topLevelItem(i)->setSelected(true);
        }
    }

    // Goes through the widgets as a user would and checks nothing itself; callers look at the
    // dialogs and the table. The check box is set either way, so a tick left from an earlier call
    // does not carry over.
    void add(const QString& username, const QString& password, bool admin = false) {
        type_into(entry("new_username_entry"), username);
        type_into(entry("new_password_entry"), password);
        admin_check()->setChecked(admin);
        click(page, QStringLiteral("افزودن کاربر"));
    }

    // Reads the stored digest past the page, so a test can tell whether a password really changed
    // by comparing it with hash_password() of the old or new text.
    QString digest_of(qint64 id) {
        return env.value(QStringLiteral("SELECT password FROM users WHERE id = ?"), {id})
            .toString();
    }

    // The invoice number is built from the account's id, INV-2 for id 2, so a second invoice for
    // the same account would repeat the number.
    void add_invoice(qint64 created_by) {
        env.sql(QStringLiteral("INSERT INTO invoices (invoice_number, total_amount, created_by) "
                               "VALUES (?, 10, ?)"),
                {QStringLiteral("INV-%1").arg(created_by), created_by});
    }
};

// One text for both cases: an acting user without administrator rights and no acting user at all.
const QString kNoAccess = QStringLiteral("شما دسترسی به این بخش را ندارید");

}  // namespace

// The cases share no state through this class: each one builds its own fixture or environment, so
// they can be run singly or in any order.
class TestUsersPage : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase() { ui::setup_styles(); }

    void table_lists_every_account_in_id_order() {
        UsersFixture f;
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        // Stored at 21:00 UTC: the next day in local time (UTC+3:30).
        f.env.sql(QStringLiteral("UPDATE users SET created_date = '2025-10-26 21:00:00' "
                                 "WHERE id = ?"),
                  {sara});
        // The page was opened before sara was added and her date changed, so the tree has to be
        // filled again.
        f.page->load_users();
        QCOMPARE(f.tree()->headerItem()->text(0), QStringLiteral("ID"));
        QCOMPARE(f.tree()->headerItem()->text(3), QStringLiteral("تاریخ ایجاد"));
        const QList<QStringList> rows = f.rows();
        QCOMPARE(rows.size(), 2);
        // Only three cells are compared, because the creation date of the seeded account is not
        // set by this test.
        QCOMPARE(rows[0].mid(0, 3), (QStringList{QString::number(f.env.admin_id()),
                                                 QStringLiteral("admin"), QStringLiteral("مدیر")}));
        // 21:00 on 26 October 2025 plus 3:30 is 00:30 on 27 October, which is 1404/08/05 in the
        // Solar Hijri calendar. Without the shift the cell would show 1404/08/04.
        QCOMPARE(rows[1],
                 (QStringList{QString::number(sara), QStringLiteral("sara"),
                              QStringLiteral("کاربر عادی"), QStringLiteral("1404/08/05")}));
        QCOMPARE(f.tree()->header()->sectionSize(1), 150);
    }

    void add_user_stores_the_digest_and_clears_the_row() {
        UsersFixture f;
        // The blanks around the password matter: they belong to it, and a trimmed password would
        // give another digest than the one compared below.
        f.add(QStringLiteral("Reza"), QStringLiteral(" رمز "), true);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Information);
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("کاربر با موفقیت افزوده شد"));
        QSqlQuery row = f.env.sql(
            QStringLiteral("SELECT password, is_admin FROM users WHERE username = 'Reza'"));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), store::hash_password(QStringLiteral(" رمز ")));
        QCOMPARE(row.value(1).toInt(), 1);
        // The add row is emptied after a success only; a refused name leaves it filled, as the
        // test of repeated names shows.
        QVERIFY(f.entry("new_username_entry")->text().isEmpty());
        QVERIFY(f.entry("new_password_entry")->text().isEmpty());
        QVERIFY(!f.admin_check()->isChecked());
        // No load_users() here: the page itself must refresh the tree after adding, giving the
        // seeded account and the new one.
        QCOMPARE(f.rows().size(), 2);
        // text() would return the password itself, while displayText() returns what is painted:
        // four characters typed, one of them a Persian digit, four asterisks shown.
        type_into(f.entry("new_password_entry"), QStringLiteral("رمز۱"));
        QCOMPARE(f.entry("new_password_entry")->displayText(), QStringLiteral("****"));
    }

    void names_differing_in_case_are_two_accounts_and_a_repeat_is_refused() {
        UsersFixture f;
        f.add(QStringLiteral("ali"), QStringLiteral("1"));
        f.add(QStringLiteral("Ali"), QStringLiteral("2"));
        // The seeded account, ali and Ali. Equal letters in another case make a different name.
        QCOMPARE(f.env.count(QStringLiteral("users")), 3);
        // Drops the messages of the two successful adds, so that the count of one below belongs to
        // the repeated name alone.
        f.env.dialogs.clear();
        f.add(QStringLiteral("ali"), QStringLiteral("3"), true);
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().title, QStringLiteral("خطا"));
        QCOMPARE(f.env.dialogs.last().text, QStringLiteral("نام کاربری قبلاً وجود دارد"));
        QCOMPARE(f.env.count(QStringLiteral("users")), 3);
        // After a refusal the name, the password and the tick stay, so the user can correct the
        // name without typing everything again.
        QCOMPARE(f.entry("new_username_entry")->text(), QStringLiteral("ali"));
        QCOMPARE(f.entry("new_password_entry")->text(), QStringLiteral("3"));
        QVERIFY(f.admin_check()->isChecked());
    }

    // The last three rows are names that look empty but are not. Zero-width characters, direction
    // marks and the byte-order mark are not spaces to Qt, so trimming alone would leave them in
    // place and accept a name nobody can see.
    void add_user_refuses_an_empty_field_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::newRow("no name") << QString() << QStringLiteral("pw");
        QTest::newRow("no password") << QStringLiteral("sara") << QString();
        QTest::newRow("neither") << QString() << QString();
        QTest::newRow("zero-width space as the name")
            << QStringLiteral("\u200B") << QStringLiteral("pw");
        QTest::newRow("non-joiner and byte-order mark as the name")
            << QStringLiteral("\u200C\uFEFF") << QStringLiteral("pw");
        QTest::newRow("direction marks and blanks as the name")
            << QStringLiteral(" \u200F\u00A0\u200E ") << QStringLiteral("pw");
    }
    void add_user_refuses_an_empty_field() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        UsersFixture f;
        f.add(username, password);
        QCOMPARE(f.env.dialogs.last().text,
                 QStringLiteral("لطفا نام کاربری و رمز عبور را وارد کنید"));
        // Only the seeded account is left, so nothing was inserted for any of the rows.
        QCOMPARE(f.env.count(QStringLiteral("users")), 1);
    }

    void password_of_another_user_is_set_after_the_masked_prompt() {
        UsersFixture f;
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("old"));
        f.page->load_users();
        f.select(sara);
        // The click returns only after the prompt and the message that follows it, so the answer
        // must be waiting beforehand.
        f.env.dialogs.queue_text(QStringLiteral("new secret"));
        click(f.page, QStringLiteral("تغییر رمز عبور"));
        const auto& shown = f.env.dialogs.shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, Kind::Prompt);
        QCOMPARE(shown[0].title, QStringLiteral("تغییر رمز عبور"));
        QCOMPARE(shown[0].text, QStringLiteral("رمز عبور جدید برای کاربر 'sara':"));
        QCOMPARE(shown[1].text, QStringLiteral("رمز عبور با موفقیت تغییر یافت"));
        // Compared with the digest of the typed text, which shows both that the right account was
        // changed and that the password was not stored in the clear.
        QCOMPARE(f.digest_of(sara), store::hash_password(QStringLiteral("new secret")));
    }

    // The two answers differ in type, not just in content: an optional without a value is a
    // cancelled prompt, while one that holds an empty string is a prompt confirmed with nothing
    // typed.
    void an_empty_or_cancelled_prompt_changes_nothing_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("cancelled") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void an_empty_or_cancelled_prompt_changes_nothing() {
        QFETCH(std::optional<QString>, answer);
        UsersFixture f;
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("old"));
        f.page->load_users();
        f.select(sara);
        f.env.dialogs.queue_text(answer);
        click(f.page, QStringLiteral("تغییر رمز عبور"));
        // The prompt is the only dialog: an empty answer ends the action quietly, with neither an
        // error nor a success message.
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Prompt);
        QCOMPARE(f.digest_of(sara), store::hash_password(QStringLiteral("old")));
    }

    // Each row names the button to click, the account to select beforehand and the one error
    // expected. An empty selection means that no row is selected.
    void refusals_before_any_prompt_or_question_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("select");  // "", "self" or "admin"
        QTest::addColumn<QString>("message");
        const QString password = QStringLiteral("تغییر رمز عبور");
        const QString remove = QStringLiteral("حذف کاربر");
        const QString choose = QStringLiteral("لطفا یک کاربر را انتخاب کنید");
        QTest::newRow("password, nothing selected") << password << QString() << choose;
        QTest::newRow("delete, nothing selected") << remove << QString() << choose;
        QTest::newRow("own password")
            << password << QStringLiteral("self")
            << QStringLiteral(
                   "شما نمی‌توانید رمز عبور خود را از این بخش "
                   "تغییر "
                   "دهید");
        QTest::newRow("delete oneself")
            << remove << QStringLiteral("self")
            << QStringLiteral("شما نمی‌توانید خودتان را حذف کنید");
        // The seeded account is protected even from another administrator, whereas other
        // administrators can be deleted.
        QTest::newRow("delete the seeded admin")
            << remove << QStringLiteral("admin")
            << QStringLiteral("کاربر ادمین پیش‌فرض قابل حذف نیست");
    }
    void refusals_before_any_prompt_or_question() {
        QFETCH(QString, button);
        QFETCH(QString, select);
        QFETCH(QString, message);
        UsersFixture f;
        // Another administrator acts, so "self" and "admin" are different accounts.
        const qint64 boss = f.env.add_user(QStringLiteral("boss"), QStringLiteral("pw"), true);
        f.env.log_in(QStringLiteral("boss"));
        f.page->load_users();
        if (select == QLatin1String("self")) f.select(boss);
        if (select == QLatin1String("admin")) f.select(f.env.admin_id());
        const QString digest = f.digest_of(f.env.admin_id());
        // These answers should stay unused. They are queued so that a prompt or question opened by
        // mistake would be answered and go through, and the counts and digests below would then
        // show the change.
        f.env.dialogs.queue_answer(true);
        f.env.dialogs.queue_text(QStringLiteral("x"));
        click(f.page, button);
        // Exactly one dialog, the error: the refusal comes before the user is asked anything.
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().text, message);
        QCOMPARE(f.env.count(QStringLiteral("users")), 2);
        QCOMPARE(f.digest_of(f.env.admin_id()), digest);
        // Both digests are checked, since a password set on the wrong account would otherwise go
        // unnoticed.
        QCOMPARE(f.digest_of(boss), store::hash_password(QStringLiteral("pw")));
    }

    // Administrator rights do not protect an account from deletion. The question comes first, then
    // the delete, the message and the refreshed tree.
    void another_administrator_is_deleted_after_the_question() {
        UsersFixture f;
        const qint64 boss = f.env.add_user(QStringLiteral("boss"), QStringLiteral("pw"), true);
        // Products the account created keep their creator id.
        const qint64 product = f.env.add_product(QStringLiteral("چای"), 10, boss);
        f.page->load_users();
        f.select(boss);
        f.env.dialogs.queue_answer(true);
        click(f.page, QStringLiteral("حذف کاربر"));
        const auto& shown = f.env.dialogs.shown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, Kind::Question);
        QCOMPARE(shown[0].title, QStringLiteral("تأیید حذف"));
        QCOMPARE(shown[0].text, QStringLiteral("آیا از حذف کاربر 'boss' مطمئنید؟"));
        QCOMPARE(shown[0].default_answer, ui::DefaultAnswer::No);  // Return alone keeps the user
        QCOMPARE(shown[1].text, QStringLiteral("کاربر با موفقیت حذف شد"));
        QCOMPARE(f.env.count(QStringLiteral("users")), 1);
        QCOMPARE(f.rows().size(), 1);
        // The product keeps the id although no account has it any more: the delete neither clears
        // the column nor removes the product, so a reader of created_by must expect ids without a
        // user.
        QCOMPARE(
            f.env.value(QStringLiteral("SELECT created_by FROM products WHERE id = ?"), {product})
                .toLongLong(),
            boss);
    }

    void answering_no_keeps_the_account() {
        UsersFixture f;
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        f.page->load_users();
        f.select(sara);
        f.env.dialogs.queue_answer(false);
        click(f.page, QStringLiteral("حذف کاربر"));
        // Only the question was shown; answering no ends the action without a further message.
        QCOMPARE(f.env.dialogs.shown().size(), 1);
        QCOMPARE(f.env.count(QStringLiteral("users")), 2);
    }

    void an_account_with_invoices_is_refused_after_the_question() {
        UsersFixture f;
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        // Written straight to the table: what counts for the refusal is that an invoice names this
        // account as its creator.
        f.add_invoice(sara);
        f.page->load_users();
        f.select(sara);
        f.env.dialogs.queue_answer(true);
        click(f.page, QStringLiteral("حذف کاربر"));
        const auto& shown = f.env.dialogs.shown();
        QCOMPARE(shown.size(), 2);
        // Unlike the refusals for oneself or the seeded account, this one comes after the user has
        // said yes, because invoices are looked at as part of the delete and not in the check
        // before the question.
        QCOMPARE(shown[0].kind, Kind::Question);
        QCOMPARE(shown[1].kind, Kind::Error);
        QCOMPARE(shown[1].text, QStringLiteral("این کاربر دارای فاکتور است و قابل حذف "
                                               "نمی‌باشد"));
        QCOMPARE(f.env.count(QStringLiteral("users")), 2);
    }

    // Another till sells as the cashier while the delete runs: the sale, which has written its
    // header and checked its cashier inside its transaction, is counted before the delete can
    // go on.
    void a_sale_in_progress_on_another_till_keeps_its_cashier() {
        test_support::TestEnvironment env;
        if (env.engine() == store::Engine::Sqlite)
            QSKIP("one program writes to a file at a time: no other till sells into it");
        env.log_in_admin();
        const qint64 mina = env.add_user(QStringLiteral("mina"), QStringLiteral("pw"));

        // Two signals between the threads: selling tells the main thread that the sale is written
        // but not committed, and waited_for records that the till saw a session waiting for a
        // lock.
        QSemaphore selling;
        QSemaphore waited_for;
        std::thread till([&] {
            const QString name = QStringLiteral("till");
            {
                // Opened inside the thread because a Qt database connection may only be used by
                // the thread that created it. The block around it ends the handle's life before
                // the connection's name is removed.
                QSqlDatabase db = env.open_another_connection(name);
                // Everything up to COMMIT is one open transaction. Until then other connections
                // cannot see the new invoice, so a delete that merely counted invoices without
                // waiting would find none.
                store::run_unprepared(db, QStringLiteral("BEGIN"));
                store::run_query(db,
                                 QStringLiteral("INSERT INTO invoices (invoice_number, "
                                                "total_amount, created_by) VALUES ('INV-T', 1, ?)"),
                                 {mina});
                store::run_query(db, QStringLiteral("SELECT id FROM users WHERE id = ?"), {mina});
                // Lets the main thread start its delete only now, with the header written and the
                // cashier looked up, and the transaction still open.
                selling.release();
                // The sale commits once the delete waits for it (or, when nothing makes it wait,
                // after a long while, and the delete has gone through meanwhile).
                const bool blocked = QTest::qWaitFor(
                    [&] {
                        // pg_stat_activity has a row for each session of the PostgreSQL server.
                        // The condition asks for any session in this database that waits for a
                        // lock, and the delete on the main connection is the one expected here.
                        return store::query_value(
                                   db, QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                      "WHERE datname = current_database() "
                                                      "AND wait_event_type = 'Lock'"))
                                   .toLongLong() > 0;
                    },
                    10000);
                // Released only if a waiting session was seen. After a timeout the sale still
                // commits, so the thread ends either way and the main thread can judge the
                // outcome.
                if (blocked) waited_for.release();
                store::run_unprepared(db, QStringLiteral("COMMIT"));
                db.close();
            }
            // Stands outside the block because Qt wants no handle left on a connection when its
            // name is removed.
            QSqlDatabase::removeDatabase(name);
        });
        // Blocks until the till has written its invoice; without this the delete could run before
        // there is any sale to protect.
        selling.acquire();
        const administration::Refusal refusal =
            UserAccounts(env.db).remove(mina, env.session.current_user);
        // Comes before any check: a failing QVERIFY or QCOMPARE returns at once, and destroying a
        // std::thread that was not joined ends the program. The thread also uses the semaphores
        // and env of this function by reference.
        till.join();
        // tryAcquire() does not block. It fails if the till timed out, so the case passes only
        // when the delete was really held up, not when it was refused by luck of timing.
        QVERIFY(waited_for.tryAcquire());
        QCOMPARE(refusal, std::optional(administration::kHasInvoices));
        QVERIFY(!env.value(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {mina}).isNull());
        QCOMPARE(env.count(QStringLiteral("invoices")), 1);
    }

    // The order of selecting does not matter, the order of the rows does: omid in row 2 is
    // selected first, then sara in row 1, and sara is the one deleted.
    void the_first_selected_row_counts() {
        UsersFixture f;
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        const qint64 omid = f.env.add_user(QStringLiteral("omid"), QStringLiteral("pw"));
        f.page->load_users();
        // select() clears the selection, so sara's row is added to it directly on the next line
        // and both end up selected.
        f.select(omid);
        f.tree()->topLevelItem(1)->setSelected(true);  // sara's row, above omid's
        f.env.dialogs.queue_answer(true);
        click(f.page, QStringLiteral("حذف کاربر"));
        QVERIFY(f.env.value(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {sara}).isNull());
        QVERIFY(!f.env.value(QStringLiteral("SELECT 1 FROM users WHERE id = ?"), {omid}).isNull());
    }

    void the_rules_refuse_anyone_but_an_administrator_data() {
        QTest::addColumn<bool>("logged_in");
        QTest::newRow("ordinary user") << true;
        QTest::newRow("nobody") << false;
    }
    void the_rules_refuse_anyone_but_an_administrator() {
        QFETCH(bool, logged_in);
        test_support::TestEnvironment env;
        env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        const qint64 omid = env.add_user(QStringLiteral("omid"), QStringLiteral("pw"));
        // In the other row nobody logs in, so the session has no current user to pass on.
        if (logged_in) env.log_in(QStringLiteral("sara"));
        const UserAccounts accounts(env.db);
        const auto& acting = env.session.current_user;
        QCOMPARE(accounts.add(QStringLiteral("new"), QStringLiteral("pw"), true, acting),
                 std::optional(kNoAccess));
        QCOMPARE(accounts.set_password(omid, QStringLiteral("x"), acting),
                 std::optional(kNoAccess));
        QCOMPARE(accounts.check_can_delete(omid, QStringLiteral("omid"), acting),
                 std::optional(kNoAccess));
        QCOMPARE(accounts.remove(omid, acting), std::optional(kNoAccess));
        // The seeded account, sara and omid: the new account was not added and omid was not
        // removed.
        QCOMPARE(env.count(QStringLiteral("users")), 3);
        // The refused set_password() must also have left omid's digest as it was.
        QCOMPARE(
            env.value(QStringLiteral("SELECT password FROM users WHERE id = ?"), {omid}).toString(),
            store::hash_password(QStringLiteral("pw")));
    }

    // The login's rule: the name exactly as stored, the password by its digest.
    void find_account_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("found");
        QTest::newRow("name and password") << "سارا"
                                           << "رمز ۱" << true;
        QTest::newRow("wrong password") << "سارا"
                                        << "رمز ۲" << false;
        QTest::newRow("password with a blank more") << "سارا"
                                                    << "رمز ۱ " << false;
        QTest::newRow("name with a blank more") << "سارا "
                                                << "رمز ۱" << false;
        QTest::newRow("Latin name in other case") << "Omid"
                                                  << "pw" << false;
        QTest::newRow("Latin name as stored") << "omid"
                                              << "pw" << true;
        QTest::newRow("no such name") << "nobody"
                                      << "pw" << false;
        // The typed text is hashed before it is compared, so the stored digest is no key by
        // itself: its own digest is a different value.
        QTest::newRow("the digest typed as the password")
            << "omid" << store::hash_password(QStringLiteral("pw")) << false;
    }
    void find_account() {
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(bool, found);
        test_support::TestEnvironment env;
        // The two accounts differ in rights and in script, so the checks below can tell which one
        // was returned and whether its administrator flag came along.
        const qint64 sara = env.add_user(QStringLiteral("سارا"), QStringLiteral("رمز ۱"), true);
        const qint64 omid = env.add_user(QStringLiteral("omid"), QStringLiteral("pw"));
        const std::optional<store::CurrentUser> account =
            administration::find_account(env.db, username, password);
        QCOMPARE(account.has_value(), found);
        // Without an account there is nothing more to compare, and reading through the empty
        // optional would be undefined.
        if (!found) return;
        const bool is_sara = username == QStringLiteral("سارا");
        QCOMPARE(account->id, is_sara ? sara : omid);
        QCOMPARE(account->username, username);
        QCOMPARE(account->admin(), is_sara);
    }

    // remove() and set_password() get just an id and the acting user, so they must find out for
    // themselves whose account the id belongs to. They repeat the screen's refusals even when no
    // check was called first.
    void the_rules_check_the_stored_account_not_the_callers_word() {
        test_support::TestEnvironment env;
        const qint64 boss = env.add_user(QStringLiteral("boss"), QStringLiteral("pw"), true);
        env.log_in(QStringLiteral("boss"));
        const UserAccounts accounts(env.db);
        const auto& acting = env.session.current_user;
        QCOMPARE(accounts.remove(env.admin_id(), acting),
                 std::optional(QStringLiteral(
                     "کاربر ادمین پیش‌فرض قابل حذف نیست")));
        QCOMPARE(accounts.remove(boss, acting),
                 std::optional(QStringLiteral(
                     "شما نمی‌توانید خودتان را حذف کنید")));
        QCOMPARE(accounts.set_password(boss, QStringLiteral("x"), acting),
                 std::optional(QStringLiteral(
                     "شما نمی‌توانید رمز عبور خود را از این بخش "
                     "تغییر "
                     "دهید")));
        // The screen treats an empty prompt as a change of mind; the rule, called directly, has to
        // answer it with a refusal.
        QVERIFY(accounts.set_password(env.admin_id(), QString(), acting).has_value());
        // No account has the id 9999. A statement that touches no row is not a database error, so
        // the rule must report the missing account itself. Only the presence of a refusal is
        // checked, not its wording.
        QVERIFY(accounts.remove(9999, acting).has_value());
        QVERIFY(accounts.set_password(9999, QStringLiteral("x"), acting).has_value());
        QCOMPARE(env.count(QStringLiteral("users")), 2);
    }

    // Two copies of the program on one file: the second changes the account that the first
    // still has logged in as an administrator. The first's session keeps what its login read.
    void an_administrator_changed_elsewhere_changes_nothing_data() {
        QTest::addColumn<QString>("elsewhere");
        QTest::newRow("account deleted") << QStringLiteral("DELETE FROM users WHERE id = ?");
        QTest::newRow("no longer an administrator")
            << QStringLiteral("UPDATE users SET is_admin = 0 WHERE id = ?");
    }
    void an_administrator_changed_elsewhere_changes_nothing() {
        QFETCH(QString, elsewhere);
        test_support::TestEnvironment env;
        const qint64 mina = env.add_user(QStringLiteral("mina"), QStringLiteral("pw"), true);
        const qint64 omid = env.add_user(QStringLiteral("omid"), QStringLiteral("pw"));
        env.log_in(QStringLiteral("mina"));
        // Makes sure of the starting point: the session does hold an administrator before the
        // account is changed elsewhere.
        QVERIFY(env.session.current_user->admin());
        {
            // The block ends the handle before removeDatabase() is called on the connection's
            // name.
            const QSqlDatabase other = env.open_another_connection(QStringLiteral("other copy"));
            store::run_query(other, elsewhere, {mina});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other copy"));

        // Takes a picture of the columns the rules could change, in id order so that two pictures
        // can be compared as lists.
        const auto users = [&] {
            QList<QVariantList> rows;
            QSqlQuery query = env.sql(
                QStringLiteral("SELECT id, username, password, is_admin FROM users ORDER BY id"));
            while (query.next()) {
                rows.append({query.value(0), query.value(1), query.value(2), query.value(3)});
            }
            return rows;
        };
        // Taken after the outside change, so the comparison at the end covers only what the
        // refused calls might have done.
        const QList<QVariantList> before = users();
        // Still says administrator, as read at login. Each call below must therefore look the
        // account up in the database again, the two checks before a dialog and the cafe settings
        // rule included.
        const auto& stale = env.session.current_user;
        const UserAccounts accounts(env.db);
        QCOMPARE(accounts.add(QStringLiteral("intruder"), QStringLiteral("pw"), true, stale),
                 std::optional(kNoAccess));
        QCOMPARE(accounts.check_can_set_password(omid, stale), std::optional(kNoAccess));
        QCOMPARE(accounts.set_password(omid, QStringLiteral("x"), stale), std::optional(kNoAccess));
        QCOMPARE(accounts.check_can_delete(omid, QStringLiteral("omid"), stale),
                 std::optional(kNoAccess));
        QCOMPARE(accounts.remove(omid, stale), std::optional(kNoAccess));
        store::CafeSettings settings;
        settings.cafe_name = QStringLiteral("کافه دیگر");
        QCOMPARE(administration::CafeDetails(env.db).save(settings, stale),
                 std::optional(kNoAccess));

        QCOMPARE(users(), before);
        // The cafe settings rule follows the same check, so the stored name is still the default
        // one.
        QCOMPARE(store::load_cafe_settings(env.db).cafe_name, store::kDefaultCafeName);
    }

    // Each row pairs the kind of statement that is made to fail with the button that issues it and
    // the lead of the message shown for it.
    void a_database_failure_is_shown_and_changes_nothing_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("lead");
        QTest::newRow("add") << QStringLiteral("INSERT") << QStringLiteral("افزودن کاربر")
                             << QStringLiteral("خطا در افزودن کاربر: ");
        QTest::newRow("password") << QStringLiteral("UPDATE") << QStringLiteral("تغییر رمز عبور")
                                  << QStringLiteral("خطا در تغییر رمز عبور: ");
        QTest::newRow("delete") << QStringLiteral("DELETE") << QStringLiteral("حذف کاربر")
                                << QStringLiteral("خطا در حذف کاربر: ");
    }
    void a_database_failure_is_shown_and_changes_nothing() {
        QFETCH(QString, event);
        QFETCH(QString, button);
        QFETCH(QString, lead);
        UsersFixture f;
        const qint64 sara = f.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        f.page->load_users();
        // Set up after sara has been added and the tree loaded: in the INSERT row a failure set
        // earlier would stop the preparation as well.
        f.make_fail(QStringLiteral("users"), event, QStringLiteral("disk is full"));
        // Everything that the three buttons could need is prepared at once, so one body serves all
        // rows: entries for adding, a selected row and text for the password, a yes for the
        // delete.
        type_into(f.entry("new_username_entry"), QStringLiteral("omid"));
        type_into(f.entry("new_password_entry"), QStringLiteral("Secret-42"));
        f.select(sara);
        f.env.dialogs.queue_answer(true);
        f.env.dialogs.queue_text(QStringLiteral("Secret-43"));

        // Nothing typed as a password reaches the standard streams or Qt's message log.
        std::ostringstream out, err;
        QStringList logged;
        std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
        std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
        // The handler is passed as a plain function pointer, so its lambda may capture nothing; a
        // static variable is how it reaches the local list.
        static QStringList* sink;
        sink = &logged;
        const QtMessageHandler old_handler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { *sink << text; });
        click(f.page, button);
        // The handler and both stream buffers go back before the first check. A failing check
        // returns at once, and the streams would then be left pointing at buffers that no longer
        // exist.
        qInstallMessageHandler(old_handler);
        std::cout.rdbuf(old_out);
        std::cerr.rdbuf(old_err);

        QCOMPARE(f.env.dialogs.last().kind, Kind::Error);
        QCOMPARE(f.env.dialogs.last().text, lead + QStringLiteral("disk is full"));
        QCOMPARE(f.env.count(QStringLiteral("users")), 2);
        QCOMPARE(f.digest_of(sara), store::hash_password(QStringLiteral("pw")));
        // After a failed add the name stays in its entry; the other two buttons have no reason to
        // touch it.
        QCOMPARE(f.entry("new_username_entry")->text(), QStringLiteral("omid"));
        const QString everything =
            QString::fromStdString(out.str() + err.str()) + logged.join(QLatin1Char('\n'));
        // "Secret-4" is the common start of Secret-42, typed into the entry, and Secret-43, given
        // to the prompt, so one search covers both.
        QVERIFY(!everything.contains(QStringLiteral("Secret-4")));
    }

    // The key is pressed in the password entry and no button is clicked, so the new row can only
    // come from Return.
    void return_in_an_entry_adds_the_user() {
        UsersFixture f;
        type_into(f.entry("new_username_entry"), QStringLiteral("sara"));
        type_into(f.entry("new_password_entry"), QStringLiteral("pw"));
        QTest::keyClick(f.entry("new_password_entry"), Qt::Key_Return);
        QCOMPARE(f.env.count(QStringLiteral("users")), 2);
    }

    void screenshot_shows_the_add_row_and_the_table() {
        UsersFixture f;
        f.env.add_user(QStringLiteral("sara"), QStringLiteral("pw"));
        // A Persian name beside the Latin ones, and an administrator beside an ordinary user, so
        // the picture shows both kinds of row.
        f.env.add_user(QStringLiteral("مریم"), QStringLiteral("pw"), true);
        f.page->load_users();
        for (const QSize size : {QSize(1366, 768), QSize(1024, 768)}) {
            f.env.main_window().resize(size);
            // The new size reaches the child widgets through events, so these are handled before
            // the picture is taken and positions are read.
            QApplication::processEvents();
            const QString name = QStringLiteral("users_page_%1").arg(size.width());
            const QImage picture(test_support::save_screenshot(&f.env.main_window(), name));
            QCOMPARE(picture.width(), size.width());
            // The add row reads from the left: the user name label left of its entry, the
            // button right of the check box; the table's ID column at the left.
            auto x_of = [&](QWidget* w) { return w->mapTo(&f.env.main_window(), QPoint()).x(); };
            QVERIFY(x_of(f.entry("new_username_entry")) < x_of(f.entry("new_password_entry")));
            QVERIFY(x_of(f.admin_check()) < x_of(button(f.page, QStringLiteral("افزودن کاربر"))));
            // Section positions follow the direction of the header: laid out from the right,
            // column 0 would have the larger position of the two.
            QVERIFY(f.tree()->header()->sectionViewportPosition(0) <
                    f.tree()->header()->sectionViewportPosition(3));
            // At both widths each button needs at least its hinted width, so that its text is not
            // cut, and must lie inside the page. A failure of the first check prints the text of
            // the button concerned.
            for (QPushButton* b : f.page->findChildren<QPushButton*>()) {
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(b->text()));
                QVERIFY(f.page->rect().contains(QRect(b->mapTo(f.page, QPoint()), b->size())));
            }
        }
    }
};

QTEST_MAIN(TestUsersPage)
#include "tst_users_page.moc"
