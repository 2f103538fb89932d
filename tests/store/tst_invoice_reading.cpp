// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a stored invoice back from a real database, with no screen around it.
#include "store/invoice_reading.h"
#include "store/sql.h"
#include "support/test_environment.h"

#include <QTest>

namespace {

// A seeded database with a cashier, two products and one invoice of two lines, the second line
// stored before the first so that only the line ids give the order.
class StoredInvoice {
  public:
    // Rows go in by dependency: the user first, since the products and the invoice store its id in
    // created_by, then the invoice, then the lines that point at both. The ids the database gives
    // out are kept in fields so that tests compare against them.
    StoredInvoice() : db(env.db) {
        cashier =
            insert(QStringLiteral("INSERT INTO users (username, password, is_admin) "
                                  "VALUES ('sara', 'x', 0)"));
        tea = insert(QStringLiteral("INSERT INTO products (name, price, created_by) "
                                    "VALUES ('چای', 50000, ?)"),
                     {cashier});
        cake = insert(QStringLiteral("INSERT INTO products (name, price, created_by) "
                                     "VALUES ('کیک', 120000, ?)"),
                      {cashier});
        invoice = insert(QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, "
                                        "customer_phone, total_amount, created_by, created_date) "
                                        "VALUES ('INV-1', NULL, '0912', 220000, ?, "
                                        "'2025-10-27 11:02:10')"),
                         {cashier});
        const QString line = QStringLiteral(
            "INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit_price, "
            "total_price) VALUES (?, ?, ?, ?, ?, ?)");
        // The amounts agree with the header: 1 × 120000 here plus 2 × 50000 for the tea make the
        // stored 220000. Sorted by id the tea comes first, by insertion the cake would.
        insert(line, {20, invoice, cake, 1, 120000.0, 120000.0});
        insert(line, {10, invoice, tea, 2, 50000.0, 100000.0});
    }

    qint64 insert(const QString& statement, const QVariantList& values = {}) {
        return store::insert_returning_id(db, statement, values);
    }
    // Deletes a row as another copy of the program may; neither engine keeps the sales from it.
    void remove(const QString& table, qint64 id) {
        if (env.engine() == store::Engine::Sqlite)
            store::run_query(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
        // A placeholder can bind a value but not a table name, hence arg() for the table.
        store::run_query(db, QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(table), {id});
    }

    // Must stay declared before db: members are initialised in declaration order, and db is copied
    // from env.db.
    test_support::TestEnvironment env;
    QSqlDatabase db;
    qint64 cashier = 0;
    qint64 tea = 0;
    qint64 cake = 0;
    qint64 invoice = 0;
};

}  // namespace

class TestInvoiceReading : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void header_carries_the_stored_values_and_the_creator() {
        StoredInvoice file;
        const auto header = store::read_invoice_header(file.db, file.invoice);
        // QVERIFY leaves the test on failure, so header is dereferenced below only when it holds a
        // value.
        QVERIFY(header);
        QCOMPARE(header->invoice_number, QStringLiteral("INV-1"));
        // The name was stored as NULL. It must read as null and still report QString as its type,
        // as checked below.
        QVERIFY(header->customer_name.isNull());
        QCOMPARE(header->customer_phone.toString(), QStringLiteral("0912"));
        QCOMPARE(header->total_amount.toDouble(), 220000.0);
        QCOMPARE(header->created_date.toString(), QStringLiteral("2025-10-27 11:02:10"));
        QCOMPARE(header->creator, QStringLiteral("sara"));
        // The screens and the receipt format a value by its type: both engines give the same.
        QCOMPARE(header->customer_name.typeId(), QMetaType::QString);
        QCOMPARE(header->customer_phone.typeId(), QMetaType::QString);
        QCOMPARE(header->total_amount.typeId(), QMetaType::Double);
        QCOMPARE(header->created_date.typeId(), QMetaType::QString);
    }

    void header_of_a_missing_invoice_or_creator_is_nothing() {
        StoredInvoice file;
        QVERIFY(!store::read_invoice_header(file.db, file.invoice + 1));
        // The invoice row itself remains; losing its creator alone makes the header empty, unlike
        // a lost product, which keeps its line.
        file.remove(QStringLiteral("users"), file.cashier);
        QVERIFY(!store::read_invoice_header(file.db, file.invoice));
    }

    void lines_come_in_stored_order_with_deleted_products_kept() {
        StoredInvoice file;
        file.remove(QStringLiteral("products"), file.cake);
        const QList<store::StoredLine> lines = store::read_invoice_lines(file.db, file.invoice);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].item_id, 10);
        QCOMPARE(lines[0].product_name, QStringLiteral("چای"));
        QVERIFY(!lines[0].product_missing);
        QCOMPARE(lines[0].quantity.toLongLong(), 2);
        QCOMPARE(lines[1].item_id, 20);
        QCOMPARE(lines[1].product_id, file.cake);
        // The name is replaced, while the product id and prices still come from the line's own
        // row.
        QCOMPARE(lines[1].product_name, store::kDeletedProductName);
        QVERIFY(lines[1].product_missing);
        QCOMPARE(lines[1].unit_price.toDouble(), 120000.0);
        QCOMPARE(lines[1].total_price.toDouble(), 120000.0);
        QCOMPARE(lines[0].quantity.typeId(), QMetaType::LongLong);
        QCOMPARE(lines[0].unit_price.typeId(), QMetaType::Double);
        QCOMPARE(lines[1].total_price.typeId(), QMetaType::Double);
        // An unknown invoice gives an empty list, not an error.
        QVERIFY(store::read_invoice_lines(file.db, file.invoice + 1).isEmpty());
    }
};

QTEST_MAIN(TestInvoiceReading)
#include "tst_invoice_reading.moc"
