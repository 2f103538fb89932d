// SPDX-License-Identifier: GPL-3.0-or-later
// The payment rows on either engine: written under an invoice, rewritten for a new total, and
// read back, rows that do not account for the invoice counting as cash.
#include "sales/payment.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/payment_rows.h"
#include "support/test_environment.h"

#include <QTest>

using store::PaymentMethod;
using store::PaymentRow;
using test_support::TestEnvironment;

Q_DECLARE_METATYPE(QList<PaymentRow>)

namespace {

const QList<PaymentRow> kSplit{{PaymentMethod::Cash, 501.5, 1000.0},
                               {PaymentMethod::Card, 37000.0, {}}};

QString ids(TestEnvironment& env) {
    QSqlQuery rows = env.sql("SELECT id FROM invoice_payments ORDER BY id");
    QStringList found;
    while (rows.next()) found << rows.value(0).toString();
    return found.join(',');
}

}  // namespace

class TestPaymentRows : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void written_rows_read_back() {
        TestEnvironment env;
        {
            store::Transaction transaction(env.db);
            sales::insert_payments(env.db, 7, 3, kSplit);
            transaction.commit();
        }
        QCOMPARE(test_support::stored_payment_rows(env),
                 (QStringList{"cash 502 1000", "card 37000 -"}));
        QCOMPARE(env.value("SELECT min(till) || '-' || max(till) FROM invoice_payments").toString(),
                 QString("3-3"));
        const store::InvoicePayments read = store::read_invoice_payments(env.db, 7, 37501.5);
        QVERIFY(read.recorded);
        QCOMPARE(read.rows, kSplit);
        QCOMPARE(store::change_of(read.rows), std::optional<double>(498.5));
    }

    // Rows written or changed by another program that no longer account for the invoice: it
    // counts by its total as paid in cash.
    void rows_that_do_not_account_for_the_invoice_count_as_cash_data() {
        QTest::addColumn<QString>("rows");
        QTest::newRow("no rows") << QString();
        QTest::newRow("a total changed since") << "(7, 0, 'cash', 30000, NULL)";
        QTest::newRow("a method the program does not know")
            << "(7, 0, 'cash', 500, NULL), (7, 0, 'voucher', 37001.5, NULL)";
        QTest::newRow("another invoice's rows") << "(8, 0, 'card', 37501.5, NULL)";
    }
    void rows_that_do_not_account_for_the_invoice_count_as_cash() {
        QFETCH(QString, rows);
        TestEnvironment env;
        if (!rows.isEmpty()) {
            env.sql(
                "INSERT INTO invoice_payments (invoice_id, till, method, amount, received) "
                "VALUES " +
                rows);
        }
        const store::InvoicePayments read = store::read_invoice_payments(env.db, 7, 37501.5);
        QVERIFY(!read.recorded);
        QCOMPARE(read.rows, (QList<PaymentRow>{{PaymentMethod::Cash, 37501.5, {}}}));
    }

    // A rewrite keeps the id of a row whose method stays, so the row keeps its place among the
    // till's payments; a method that goes is removed and a new one added after the others.
    void rewrite_keeps_the_rows_whose_method_stays() {
        TestEnvironment env;
        sales::insert_payments(env.db, 7, 1, kSplit);
        sales::insert_payments(env.db, 8, 1, {{PaymentMethod::Card, 5.0, {}}});
        const QStringList before = ids(env).split(',');
        sales::replace_payments(env.db, 7, 2, {{PaymentMethod::Card, 40000.0, {}}});
        QCOMPARE(ids(env), before[1] + ',' + before[2]);
        QCOMPARE(test_support::stored_payment_rows(env), (QStringList{"card 40000 -", "card 5 -"}));
        sales::replace_payments(
            env.db, 7, 2,
            {{PaymentMethod::Cash, 100.0, 200.0}, {PaymentMethod::Card, 39900.0, {}}});
        const QStringList after = ids(env).split(',');
        QCOMPARE(after.size(), 3);
        QCOMPARE(after[0], before[1]);
        QVERIFY(after[2].toLongLong() > before[2].toLongLong());
        QCOMPARE(test_support::stored_payment_rows(env),
                 (QStringList{"card 39900 -", "card 5 -", "cash 100 200"}));
        // The row added on the rewrite is the rewriting till's.
        QCOMPARE(env.value("SELECT till FROM invoice_payments WHERE method = 'cash'").toInt(), 2);
    }
};

QTEST_MAIN(TestPaymentRows)
#include "tst_payment_rows.moc"
