// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's changing operations keep the ownership rule by themselves, whoever calls them.
#include "catalog/catalog.h"
#include "support/test_environment.h"

#include <QTest>

using test_support::TestEnvironment;

class TestCatalogRules : public QObject {
    Q_OBJECT
  private Q_SLOTS:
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
        if (!user.isEmpty()) env.log_in(user);
        catalog::Catalog catalog(env.db);

        const catalog::Refusal updated =
            catalog.update(tea, "چای سبز", "60000", env.session.current_user);
        const catalog::Refusal removed = catalog.remove(cake, env.session.current_user);
        if (allowed) {
            QCOMPARE(updated, std::nullopt);
            QCOMPARE(removed, std::nullopt);
            QCOMPARE(env.value("SELECT name FROM products WHERE id = ?", {tea}).toString(),
                     QString("چای سبز"));
            QCOMPARE(env.count("products"), qint64(1));
        } else {
            QCOMPARE(updated, QString("شما فقط می‌توانید محصولات خود را ویرایش کنید"));
            QCOMPARE(removed, QString("شما فقط می‌توانید محصولات خود را حذف کنید"));
            QCOMPARE(env.value("SELECT name FROM products WHERE id = ?", {tea}).toString(),
                     QString("چای"));
            QCOMPARE(env.value("SELECT price FROM products WHERE id = ?", {tea}).toDouble(),
                     50000.0);
            QCOMPARE(env.count("products"), qint64(2));
        }
    }
};

QTEST_MAIN(TestCatalogRules)
#include "tst_catalog_rules.moc"
