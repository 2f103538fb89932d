// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's changing operations keep the ownership rule by themselves, whoever calls them,
// against the acting user's stored account; and a name that shows nothing is no name.
#include "catalog/catalog.h"
#include "store/database.h"
#include "store/sql.h"
#include "support/test_environment.h"

#include <QTest>

using test_support::TestEnvironment;

// Calls the catalogue's operations directly, with no screen between, and checks both the refusal
// they return and what the database holds afterwards. Each test builds its own TestEnvironment,
// fills it with users and products, logs somebody in or nobody, and hands the session's current
// user to a Catalog on the same database. A result of std::nullopt means that the change was made;
// a text means that it was refused, and the queries after it show that the rows stayed as they
// were.
class TestCatalogRules : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Both products in the test belong to sara, so "sara" is the owner here, "reza" a stranger,
    // and "admin" passes without owning anything.
    void ownership_guards_update_and_remove_data() {
        QTest::addColumn<QString>("user");  // empty: nobody logged in
        QTest::addColumn<bool>("allowed");
        QTest::newRow("administrator, another's product") << "admin" << true;
        QTest::newRow("owner") << "sara" << true;
        QTest::newRow("ordinary user, another's product") << "reza" << false;
        QTest::newRow("nobody logged in") << "" << false;
    }

    void ownership_guards_update_and_remove() {
        QFETCH(QString, user);
        QFETCH(bool, allowed);
        TestEnvironment env;
        const qint64 sara = env.add_user("sara", "pw");
        env.add_user("reza", "pw");
        const qint64 tea = env.add_product("چای", 50000.0, sara);
        const qint64 cake = env.add_product("کیک", 80000.0, sara);
        // The empty name skips the login, so the operations below get the current user of a
        // session that nobody has opened.
        if (!user.isEmpty()) env.log_in(user);
        catalog::Catalog catalog(env.db);

        // Update and remove work on different products, so tea can still be read back after cake
        // is gone.
        const catalog::Refusal updated =
            catalog.update(tea, "چای سبز", "60000", env.session.current_user);
        const catalog::Refusal removed = catalog.remove(cake, env.session.current_user);
        if (allowed) {
            QCOMPARE(updated, std::nullopt);
            QCOMPARE(removed, std::nullopt);
            QCOMPARE(env.value("SELECT name FROM products WHERE id = ?", {tea}).toString(),
                     QString("چای سبز"));
            // Two products were added and cake was removed, which leaves tea alone.
            QCOMPARE(env.count("products"), qint64(1));
        } else {
            QCOMPARE(updated, QString("شما فقط می‌توانید محصولات خود را ویرایش "
                                      "کنید"));
            QCOMPARE(removed, QString("شما فقط می‌توانید محصولات خود را حذف "
                                      "کنید"));
            QCOMPARE(env.value("SELECT name FROM products WHERE id = ?", {tea}).toString(),
                     QString("چای"));
            // The refused update carried a new price as well as a new name, so both columns must
            // still hold their first values.
            QCOMPARE(env.value("SELECT price FROM products WHERE id = ?", {tea}).toDouble(),
                     50000.0);
            QCOMPARE(env.count("products"), qint64(2));
        }
    }

    // Each of these names has at least one character, so a test for an empty string alone would
    // let them through.
    void a_name_that_shows_nothing_is_missing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("zero-width space") << QStringLiteral("\u200B");
        QTest::newRow("non-joiner and joiner") << QStringLiteral("\u200C\u200D");
        QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF");
        QTest::newRow("direction marks") << QStringLiteral("\u200F\u200E");
        QTest::newRow("isolates around a blank") << QStringLiteral("\u2068 \u2069");
        QTest::newRow("no-break spaces") << QStringLiteral("\u00A0\u00A0");
    }
    void a_name_that_shows_nothing_is_missing() {
        QFETCH(QString, name);
        TestEnvironment env;
        env.log_in_admin();
        const qint64 tea = env.add_product("چای", 50000.0, env.admin_id());
        catalog::Catalog catalog(env.db);
        const QString missing = QStringLiteral("لطفا نام و قیمت محصول را وارد کنید");
        // The price "1000" is valid, so only the name can cause the refusal. Adding and updating
        // must give the same text.
        QCOMPARE(catalog.add(name, "1000", env.session.current_user), std::optional(missing));
        QCOMPARE(catalog.update(tea, name, "1000", env.session.current_user),
                 std::optional(missing));
        QCOMPARE(env.count("products"), qint64(1));
        QCOMPARE(env.value("SELECT name FROM products WHERE id = ?", {tea}).toString(),
                 QString("چای"));
        // The same marks inside a visible name are kept as typed.
        const QString marked = QStringLiteral("چای") + name + QStringLiteral("سبز");
        // The name check only judges the text: the marks that make a name missing on their own
        // must be stored unchanged between two visible words.
        QCOMPARE(catalog.add(marked, "1000", env.session.current_user), std::nullopt);
        QCOMPARE(env.value("SELECT name FROM products ORDER BY id DESC LIMIT 1").toString(),
                 marked);
    }

    // Two copies of the program on one file: the second deletes an account that the first
    // still has logged in. The first's session says what the login read; the rules must not
    // take its word for it.
    void an_account_deleted_elsewhere_changes_nothing_data() {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("ordinary user, own products") << false;
    }
    void an_account_deleted_elsewhere_changes_nothing() {
        QFETCH(bool, admin);
        TestEnvironment env;
        // The flag makes mina an administrator or an ordinary user. The stale session must help
        // neither kind.
        const qint64 mina = env.add_user("mina", "pw", admin);
        const qint64 own = env.add_product("چای", 50000.0, mina);
        const qint64 other = env.add_product("کیک", 80000.0, env.admin_id());
        env.log_in("mina");
        QVERIFY(env.session.current_user->admin() == admin);

        {
            // The block ends the life of the connection handle before removeDatabase, which Qt
            // requires: a connection still referred to is reported as in use.
            const QSqlDatabase elsewhere = env.open_another_connection(QStringLiteral("elsewhere"));
            store::run_query(elsewhere, QStringLiteral("DELETE FROM users WHERE id = ?"), {mina});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("elsewhere"));
        // Asked through the environment's own connection, to be sure that the deletion is visible
        // there before the rules are tried.
        QVERIFY(env.value("SELECT 1 FROM users WHERE id = ?", {mina}).isNull());

        catalog::Catalog catalog(env.db);
        // Nothing refreshes this user after the login, so it still carries mina's id and role
        // although her row is gone.
        const auto& stale = env.session.current_user;
        const QString no_edit = QStringLiteral(
            "شما فقط می‌توانید محصولات خود را ویرایش کنید");
        const QString no_delete = QStringLiteral(
            "شما فقط می‌توانید محصولات خود را حذف کنید");
        QCOMPARE(catalog.add("قهوه", "60000", stale),
                 std::optional(QStringLiteral("شما دسترسی به این بخش را ندارید")));
        // If the session were believed, the owner rule would let mina change `own`, and the
        // administrator's role would let her change `other` too.
        for (const qint64 id : {own, other}) {
            QCOMPARE(catalog.check_can_edit(id, stale), std::optional(no_edit));
            QCOMPARE(catalog.update(id, "نو", "1", stale), std::optional(no_edit));
            QCOMPARE(catalog.check_can_delete(id, stale), std::optional(no_delete));
            QCOMPARE(catalog.remove(id, stale), std::optional(no_delete));
        }
        QSqlQuery rows = env.sql("SELECT id, name, price FROM products ORDER BY id");
        QList<QVariantList> products;
        while (rows.next()) products.append({rows.value(0), rows.value(1), rows.value(2)});
        // Deleting the account leaves its product in place, and none of the refused calls has
        // added, renamed, repriced or removed a row.
        QCOMPARE(products, (QList<QVariantList>{{own, QString("چای"), 50000.0},
                                                {other, QString("کیک"), 80000.0}}));
    }
};

QTEST_MAIN(TestCatalogRules)
#include "tst_catalog_rules.moc"
