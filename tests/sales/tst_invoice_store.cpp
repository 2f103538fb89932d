// SPDX-License-Identifier: GPL-3.0-or-later
// Writing new invoices: the stored header and lines, the number, and nothing left after a failure.
#include "printing/invoice_receipt.h"
#include "printing/receipt_text.h"
#include "sales/invoice_store.h"
#include "store/sql.h"
#include "support/refusing_trigger.h"
#include "support/test_environment.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>
#include <cmath>
#include <limits>

using sales::InvoiceLine;
using sales::Payment;
using sales::PaymentChoice;
using test_support::TestEnvironment;

// QTest::addColumn and QFETCH carry table values through Qt's meta-type system, so the types used
// as columns below are declared to it here.
Q_DECLARE_METATYPE(QList<InvoiceLine>)
Q_DECLARE_METATYPE(Payment)

namespace {

// The invoice's payment rows as stored: "till method amount received" each, in id order.
QStringList stored_payments(TestEnvironment& env, qint64 invoice_id) {
    // Id order is insert order, so the rows of a split sale come back in the order they were
    // stored, and a caller can compare the whole list at once.
    QSqlQuery rows = env.sql(
        QStringLiteral(
            "SELECT till, method, amount, received FROM invoice_payments WHERE invoice_id = %1 "
            "ORDER BY id")
            .arg(invoice_id));
    QStringList found;
    while (rows.next()) {
        // The amount has one decimal, so 37501.5 reads "37501.5" and 30000 reads "30000.0". The
        // received amount uses Qt's default of six significant digits: 40000 reads "40000", but a
        // million would read "1e+06", so expected texts must keep to smaller or rounder values. A
        // NULL received amount reads "-", which keeps it apart from a stored zero.
        found << QStringLiteral("%1 %2 %3 %4")
                     .arg(rows.value(0).toString(), rows.value(1).toString(),
                          QString::number(rows.value(2).toDouble(), 'f', 1),
                          rows.value(3).isNull() ? QStringLiteral("-")
                                                 : QString::number(rows.value(3).toDouble()));
    }
    return found;
}

}  // namespace

namespace {

// The products "x" (id 1) and "y" (id 2) that the lines of the tests below sell.
void add_x_and_y(TestEnvironment& env) {
    // The tests write the product ids 1 and 2 as literals, so this pins them. A failed QCOMPARE
    // returns from this helper only: the test is marked as failed, yet the caller's body still
    // runs on.
    QCOMPARE(env.add_product("x", 1.0, env.admin_id()), qint64(1));
    QCOMPARE(env.add_product("y", 1.0, env.admin_id()), qint64(2));
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot named without that ending. The tests that touch the database build their own
// TestEnvironment, one per table row, so no invoice, trigger or clock step carries over, and
// counts of zero after a failure mean that the failed save left nothing.
class TestInvoiceStore : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void standard_invoice_with_its_lines() {
        TestEnvironment env;
        const qint64 cashier = env.add_user("sara", "pw");
        env.log_in("sara");
        const qint64 tea = env.add_product("چای", 50000.0, cashier);
        const qint64 cake = env.add_product("کیک", 12500.5, cashier);
        // The cake comes first though the tea was added first, so the check of the stored lines
        // shows that they keep the order of this list and not that of the product ids.
        const QList<InvoiceLine> lines{{cake, "کیک", 2, 12500.5, 25001.0},
                                       {tea, "چای", 1, 50000.0, 50000.0}};
        // Whole seconds, as the database stamps them.
        const qint64 before = QDateTime::currentDateTimeUtc().toSecsSinceEpoch();
        const sales::StoredInvoice stored =
            sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "علی",
                                 QString("0912"), lines, 75001.0);
        const qint64 after = QDateTime::currentDateTimeUtc().toSecsSinceEpoch();
        // The number is the prefix followed by the date and time of env.clock, while created_date
        // is checked against the real time read before and after the save. The two come from
        // different clocks.
        QCOMPARE(stored.invoice_number, QString("INV-14040801-153045"));
        QSqlQuery header = env.sql(
            "SELECT id, invoice_number, customer_name, customer_phone, total_amount, created_by, "
            "created_date FROM invoices");
        QVERIFY(header.next());
        QCOMPARE(header.value(0).toLongLong(), stored.id);
        QCOMPARE(header.value(1).toString(), stored.invoice_number);
        QCOMPARE(header.value(2).toString(), QString("علی"));
        QCOMPARE(header.value(3).toString(), QString("0912"));
        QCOMPARE(header.value(4).toDouble(), 75001.0);
        QCOMPARE(header.value(5).toLongLong(), cashier);
        // The database's UTC stamp of the moment of the save, never the local time: the tests'
        // zone is 3:30 ahead of UTC, so a local stamp lies hours away.
        QCOMPARE(QDateTime::currentDateTime().offsetFromUtc(), 3 * 3600 + 30 * 60);
        // fromString reads the text as local time. Taking its date and time apart and joining them
        // again with UTC keeps the digits and changes only the zone. The two seconds either side
        // allow for a small difference between the clocks; a local stamp would be 12600 seconds
        // off and fail.
        const QString created = header.value(6).toString();
        const QDateTime stamp = QDateTime::fromString(created, "yyyy-MM-dd HH:mm:ss");
        QVERIFY2(stamp.isValid(), qPrintable(created));
        const qint64 stamped =
            QDateTime(stamp.date(), stamp.time(), QTimeZone::utc()).toSecsSinceEpoch();
        QVERIFY2(stamped >= before - 2 && stamped <= after + 2, qPrintable(created));
        QSqlQuery items = env.sql(
            "SELECT invoice_id, product_id, quantity, unit_price, total_price FROM invoice_items "
            "ORDER BY id");
        QVERIFY(items.next());
        QCOMPARE(items.value(0).toLongLong(), stored.id);
        QCOMPARE(items.value(1).toLongLong(), cake);
        QCOMPARE(items.value(2).toLongLong(), qint64(2));
        QCOMPARE(items.value(3).toDouble(), 12500.5);
        QCOMPARE(items.value(4).toDouble(), 25001.0);
        QVERIFY(items.next());
        QCOMPARE(items.value(1).toLongLong(), tea);
        // Two lines went in, so a third row would mean that a line was stored twice.
        QVERIFY(!items.next());
    }

    // An absent phone is stored as NULL and an empty one as an empty text. QString() is itself a
    // null string in Qt, so the second save also shows that a null QString inside the optional
    // counts as empty and not as absent.
    void phone_absent_or_empty() {
        TestEnvironment env;
        env.log_in_admin();
        add_x_and_y(env);
        // The two prefixes do double duty: they keep the numbers apart within one second of the
        // test clock, and they let the queries below pick each invoice. LIKE 'INV-%' matches from
        // the start of the text, so it does not find "QINV-".
        sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "QINV-", "مشتری عمومی",
                             std::nullopt, {{1, "x", 1, 1.0, 1.0}}, 1.0);
        sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "مشتری ناشناس",
                             QString(), {{1, "x", 1, 1.0, 1.0}}, 1.0);
        QVERIFY(env.value("SELECT customer_phone FROM invoices WHERE invoice_number LIKE 'QINV-%'")
                    .isNull());
        const QVariant empty =
            env.value("SELECT customer_phone FROM invoices WHERE invoice_number LIKE 'INV-%'");
        QVERIFY(!empty.isNull());
        QCOMPARE(empty.toString(), QString(""));
    }

    // The test clock moves only when told to, so two saves in a row get the same number unless
    // their prefixes differ. The unique constraint on the number then refuses the second one.
    void same_second_is_refused_and_leaves_nothing() {
        TestEnvironment env;
        env.log_in_admin();
        add_x_and_y(env);
        const QList<InvoiceLine> lines{{1, "x", 1, 5.0, 5.0}, {2, "y", 2, 1.0, 2.0}};
        sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "a", QString(),
                             lines, 7.0);
        try {
            sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "b",
                                 QString(), lines, 7.0);
            QFAIL("the second invoice of the same second was stored");
        } catch (const store::SqlError& error) {
            // The first text is SQLite's wording and the second PostgreSQL's, so the same test can
            // run on either engine.
            QCOMPARE(error.text(),
                     env.engine_says("UNIQUE constraint failed: invoices.invoice_number",
                                     "duplicate key value violates unique constraint "
                                     "\"invoices_invoice_number_key\""));
        }
        // What is left is the first invoice with its two lines; the refused one added neither a
        // header nor a line.
        QCOMPARE(env.count("invoices"), qint64(1));
        QCOMPARE(env.count("invoice_items"), qint64(2));
        // A quick invoice of the same second differs by its prefix.
        sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "QINV-", "c",
                             std::nullopt, lines, 7.0);
        env.clock.advance_seconds(1);
        const auto later = sales::store_invoice(env.db, env.session.current_user, env.clock, 0,
                                                "INV-", "b", QString(), lines, 7.0);
        // One second on, 153045 becomes 153046 and the same prefix is accepted again. With the
        // quick invoice that makes three in all.
        QCOMPARE(later.invoice_number, QString("INV-14040801-153046"));
        QCOMPARE(env.count("invoices"), qint64(3));
    }

    void failing_line_rolls_the_header_back() {
        TestEnvironment env;
        env.log_in_admin();
        add_x_and_y(env);
        // The trigger refuses only a line with quantity 99, which is the second of the two. The
        // header and the first line are acceptable, so the save fails partway and has something to
        // roll back.
        test_support::refuse_rows(env.db, "refuse_line", "invoice_items", "INSERT", "line refused",
                                  "NEW.quantity = 99");
        const QList<InvoiceLine> lines{{1, "x", 1, 5.0, 5.0}, {2, "y", 99, 1.0, 99.0}};
        try {
            sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "a",
                                 QString(), lines, 104.0);
            QFAIL("a refused line did not fail the invoice");
        } catch (const store::SqlError& error) {
            QCOMPARE(error.text(), QString("line refused"));
        }
        QCOMPARE(env.count("invoices"), qint64(0));
        // The clock has not moved, so this save asks for the same number as the failed one. A
        // header left behind would make it fail on the unique constraint.
        QCOMPARE(env.count("invoice_items"), qint64(0));
        // The connection is usable afterwards: no transaction was left open.
        sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "a", QString(),
                             {lines[0]}, 5.0);
        QCOMPARE(env.count("invoices"), qint64(1));
    }

    // There is no login here, so current_user is as the environment starts it, and the save has to
    // throw store::SqlError and leave no header.
    void nobody_logged_in_stores_nothing() {
        TestEnvironment env;
        QVERIFY_THROWS_EXCEPTION(
            store::SqlError,
            sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "a",
                                 QString(), {{1, "x", 1, 5.0, 5.0}}, 5.0));
        QCOMPARE(env.count("invoices"), qint64(0));
    }

    void amounts_that_are_not_finite_store_nothing_data() {
        QTest::addColumn<QList<InvoiceLine>>("lines");
        QTest::addColumn<double>("total");
        constexpr double inf = std::numeric_limits<double>::infinity();
        // Twice 1e308 is beyond the largest double, about 1.8e308, so the line's own total is
        // already infinite.
        QTest::newRow("infinite line") << QList<InvoiceLine>{{1, "x", 2, 1e308, inf}} << inf;
        // Each line is finite here, but 1e308 + 1e308 overflows, so a check of the lines one by
        // one would not be enough.
        QTest::newRow("finite lines, infinite sum")
            << QList<InvoiceLine>{{1, "x", 1, 1e308, 1e308}, {2, "y", 1, 1e308, 1e308}} << inf;
        QTest::newRow("not a number")
            << QList<InvoiceLine>{{1, "x", 1, std::nan(""), std::nan("")}} << std::nan("");
        // The line adds up to 5, so only a check of the total that the caller passes in can refuse
        // this row.
        QTest::newRow("finite lines, infinite total given")
            << QList<InvoiceLine>{{1, "x", 1, 5.0, 5.0}} << inf;
    }

    void amounts_that_are_not_finite_store_nothing() {
        QFETCH(QList<InvoiceLine>, lines);
        QFETCH(double, total);
        TestEnvironment env;
        env.log_in_admin();
        add_x_and_y(env);
        try {
            sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "QINV-", "a",
                                 std::nullopt, lines, total);
            QFAIL("an amount that is not finite was stored");
        } catch (const std::exception& error) {
            // The catch takes any std::exception, so the message is what shows that the amount was
            // refused and that no other error got in the way.
            QCOMPARE(QString::fromUtf8(error.what()), QString("مبلغ خیلی بزرگ است"));
        }
        QCOMPARE(env.count("invoices"), qint64(0));
        QCOMPARE(env.count("invoice_items"), qint64(0));
    }

    // The invoice is three times 12500.5, that is 37501.5. A split with 30000 on the card leaves
    // 7501.5 in cash, and the 10000 received belongs to that cash row alone. The till is repeated
    // on both rows of a split.
    void payment_is_written_with_the_invoice_data() {
        QTest::addColumn<Payment>("payment");
        QTest::addColumn<int>("till");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("cash, as every caller pays by default")
            << Payment{} << 0 << QStringList{"0 cash 37501.5 -"};
        QTest::newRow("cash with the amount received")
            << Payment{PaymentChoice::Cash, 0, 40000.0} << 0 << QStringList{"0 cash 37501.5 40000"};
        QTest::newRow("card on till 3")
            << Payment{PaymentChoice::Card, 0, {}} << 3 << QStringList{"3 card 37501.5 -"};
        QTest::newRow("split with change")
            << Payment{PaymentChoice::Split, 30000.0, 10000.0} << 2
            << QStringList{"2 cash 7501.5 10000", "2 card 30000.0 -"};
    }
    void payment_is_written_with_the_invoice() {
        QFETCH(Payment, payment);
        QFETCH(int, till);
        QFETCH(QStringList, rows);
        TestEnvironment env;
        env.log_in_admin();
        env.add_product(QStringLiteral("x"), 1.0, env.admin_id());  // product 1 of the lines
        const QList<InvoiceLine> lines{{1, "x", 3, 12500.5, 37501.5}};
        // The first row calls store_invoice without a payment, to test the default argument
        // itself, and the others pass theirs. The row is recognised by its tag, so the text here
        // must match the one in the table: after a rename in one place the row would still pass,
        // but through the other call. QByteArray makes the comparison one of contents, not of
        // pointers.
        const sales::StoredInvoice stored =
            QTest::currentDataTag() == QByteArray("cash, as every caller pays by default")
                ? sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "a",
                                       QString(), lines, 37501.5)
                : sales::store_invoice(env.db, env.session.current_user, env.clock, till, "INV-", "a",
                                       QString(), lines, 37501.5, payment);
        QCOMPARE(stored_payments(env, stored.id), rows);
        // The same rows are read through the store's own reader too. Its recorded flag has to be
        // true for an invoice that has payment rows.
        const store::InvoicePayments read =
            store::read_invoice_payments(env.db, stored.id, 37501.5);
        QVERIFY(read.recorded);
        QCOMPARE(read.rows.size(), rows.size());
    }

    void payment_fails_and_rolls_back_with_the_invoice_data() {
        // The table whose inserts fail with the failure's text, and which of them.
        QTest::addColumn<QString>("refused_table");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<Payment>("payment");
        QTest::addColumn<QString>("failure");
        // A total of 5 with 4 on the card gives a cash row of 1 and then the card row. Refusing
        // only the card row makes the save fail after the cash row went in, so that row has to be
        // rolled back too.
        QTest::newRow("payment row refused")
            << "invoice_payments"
            << "NEW.method = 'card'" << Payment{PaymentChoice::Split, 4.0, {}} << "payment refused";
        QTest::newRow("line refused after the payment was checked")
            << "invoice_items" << QString() << Payment{PaymentChoice::Card, 0, {}}
            << "line refused";
        // A card part of 5 equals the total and leaves no cash, which is refused just as a larger
        // one would be. No trigger is needed, so the table and condition stay empty.
        QTest::newRow("card part not below the total")
            << QString() << QString() << Payment{PaymentChoice::Split, 5.0, {}}
            << sales::kCardAmountTooLarge;
        // Four were received for the five due, so the payment rule itself refuses the sale.
        QTest::newRow("less received than the cash due")
            << QString() << QString() << Payment{PaymentChoice::Cash, 0, 4.0}
            << sales::kReceivedTooLittle;
    }
    void payment_fails_and_rolls_back_with_the_invoice() {
        QFETCH(QString, refused_table);
        QFETCH(QString, condition);
        QFETCH(Payment, payment);
        QFETCH(QString, failure);
        TestEnvironment env;
        env.log_in_admin();
        env.add_product(QStringLiteral("x"), 1.0, env.admin_id());  // product 1 of the lines
        if (!refused_table.isEmpty())
            test_support::refuse_rows(env.db, "refuse_insert", refused_table, "INSERT", failure,
                                      condition);
        try {
            sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "a",
                                 QString(), {{1, "x", 1, 5.0, 5.0}}, 5.0, payment);
            QFAIL("the sale was stored");
        } catch (const store::SqlError& error) {
            // A refusal by a trigger comes back as store::SqlError and one by the payment rule as
            // std::invalid_argument. Both are compared with the row's text, so either way the
            // caller gets the reason unchanged.
            QCOMPARE(error.text(), failure);
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString::fromUtf8(error.what()), failure);
        }
        QCOMPARE(env.count("invoices"), qint64(0));
        QCOMPARE(env.count("invoice_items"), qint64(0));
        QCOMPARE(env.count("invoice_payments"), qint64(0));
    }

    // The printed receipt shows how the stored sale was paid; a cash sale with nothing received
    // prints as an invoice stored before payments were recorded.
    void receipt_shows_the_stored_payment() {
        TestEnvironment env;
        env.log_in_admin();
        env.add_product(QStringLiteral("x"), 1.0, env.admin_id());  // product 1 of the lines
        const QList<InvoiceLine> lines{{1, "x", 1, 5000.0, 5000.0}};
        const auto card =
            sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-", "a",
                                 QString(), lines, 5000.0, Payment{PaymentChoice::Card, 0, {}});
        // The quick prefix lets this sale share its second with the card sale. The two after it
        // use "INV-" again, so the clock has to move on before each of them.
        const auto change = sales::store_invoice(env.db, env.session.current_user, env.clock, 0,
                                                 "QINV-", "a", QString(), lines, 5000.0,
                                                 Payment{PaymentChoice::Cash, 0, 10000.0});
        env.clock.advance_seconds(1);
        const auto cash = sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-",
                                               "a", QString(), lines, 5000.0);
        env.clock.advance_seconds(1);
        const auto older = sales::store_invoice(env.db, env.session.current_user, env.clock, 0, "INV-",
                                                "a", QString(), lines, 5000.0);
        // Without its payment rows this invoice looks like one stored before payments were
        // recorded, which is the case the cash receipt is compared with.
        env.sql(QStringLiteral("DELETE FROM invoice_payments WHERE invoice_id = %1").arg(older.id));
        const auto text = [&](qint64 id) {
            return printing::invoice_receipt(env.db, env.session.cafe_settings, id)->text;
        };
        QVERIFY(text(card.id).contains(printing::center_text("پرداخت: کارت")));
        // 10000 received for 5000 leaves 5000, printed with a thousands separator. The expected
        // text goes through center_text as well, so the padding must match the receipt's.
        QVERIFY(text(change.id).contains(printing::center_text("باقی‌مانده: 5,000")));
        QVERIFY(!text(cash.id).contains("پرداخت"));
        // Same lines but the number's and the time's.
        QCOMPARE(text(cash.id).split('\n').size(), text(older.id).split('\n').size());
        QVERIFY(!text(older.id).contains("پرداخت"));
    }

    void lines_total_keeps_the_kind() {
        // An empty list has no total at all, which is not the same as a total of zero.
        QVERIFY(!sales::lines_total({}));
        // The sum is taken over the last field, the line totals: 0.1 + 0.2. Quantity times unit
        // price would give 0.6 instead. The expected value is what that addition gives in doubles.
        QCOMPARE(*sales::lines_total({{1, "x", 2, 0.1, 0.1}, {1, "x", 2, 0.2, 0.2}}),
                 0.30000000000000004);
    }
};

// The class is declared in this source file and has Q_OBJECT, so the code moc generates for it is
// included below, after the class is complete.
QTEST_MAIN(TestInvoiceStore)
#include "tst_invoice_store.moc"
