// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a cafe's file into a database on the throw-away server: every kind of row arrives as it
// was, the ids go on past the file's, values of the wrong kind, a target that is not empty or not
// of collation C and a file that is not the program's are refused with nothing written, the
// comparison finds a difference, ten years of 100,000 invoices arrive whole, and the moved file is
// renamed without replacing anything.
#include "store/database.h"
#include "store/dialect.h"
#include "store/migration.h"
#include "store/server_database.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/postgres_server.h"
#include "support/server_fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

using test_support::Connections;
using test_support::fill_every_kind_of_row;
using test_support::new_cafe_file;
using test_support::rows_of;
using test_support::ServerSide;

// The order matters: the tests match this list by index against the counts that
// copy_file_to_server returns. The payments table is left out because a file may lack it; when
// present, its count comes last.
const QStringList kTables{"users", "products", "invoices", "invoice_items", "cafe_settings"};

qint64 count(const QSqlDatabase& db, const QString& table) {
    return store::query_value(db, QStringLiteral("SELECT count(*) FROM %1").arg(table))
        .toLongLong();
}

// Turns a refusal into its text so that tests can search it. An empty string means the copy went
// through, which makes a later contains() check fail as it should. Exceptions of other types pass
// on to the test.
QString refusal_of(const QSqlDatabase& file, const QSqlDatabase& server) {
    try {
        store::copy_file_to_server(file, server);
    } catch (const store::MigrationRefused& refusal) {
        return refusal.text();
    }
    return {};
}

}  // namespace

// Most tests follow one path: make a cafe file, fill or spoil it, open a ServerSide, call
// copy_file_to_server, then look at the server's tables, rows and next ids. A refusal is judged
// twice, by its text and by what is left on the server. Connections is declared first in these
// tests, so it is destroyed after the database handles and the ServerSide that were opened through
// it.
class MigrationTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init before each test function and again before each data row, so the
    // requirement covers the rename test as well, though that one touches no database.
    void init() { REQUIRE_POSTGRES_SERVER(); }

    void every_kind_of_row_arrives_as_it_was() {
        Connections connections;
        const QSqlDatabase file = new_cafe_file(connections, m_dir.filePath("every-kind.db"));
        fill_every_kind_of_row(file);
        ServerSide server(connections);

        const QList<store::TableCount> counts = store::copy_file_to_server(file, server.db);

        // In the order of kTables: 2 users, 2 products, 3 invoices, 4 invoice lines and 1 settings
        // row. Fewer rows are left than ids were given out, which the test of the next ids relies
        // on.
        const QList<qint64> expected{2, 2, 3, 4, 1};
        // The five, then the payments table, empty here.
        QCOMPARE(counts.size(), kTables.size() + 1);
        QCOMPARE(counts.last().table, QStringLiteral("invoice_payments"));
        // Indexing is sound here because the size was compared first, and QCOMPARE leaves the test
        // on a mismatch.
        for (qsizetype i = 0; i < kTables.size(); ++i) {
            QCOMPARE(counts[i].table, kTables[i]);
            QCOMPARE(counts[i].in_file, expected[i]);
            QCOMPARE(counts[i].on_server, expected[i]);
            // Equal counts would not notice a changed value, so the rows themselves are compared
            // too.
            QCOMPARE(rows_of(server.db, kTables[i]), rows_of(file, kTables[i]));
        }
        // The server started without tables, so an empty list here means that the move itself
        // created the whole schema the dialect expects.
        QVERIFY(store::Dialect::of(server.db).missing_schema(server.db).isEmpty());
        // The line of the deleted product and the invoice of the deleted cashier are there.
        QCOMPARE(store::query_value(server.db,
                                    "SELECT count(*) FROM invoice_items WHERE "
                                    "product_id NOT IN (SELECT id FROM products)")
                     .toInt(),
                 2);
        // A missing phone has to stay NULL. Arriving as an empty text would count as a change, as
        // the comparison test below also requires.
        QVERIFY(store::query_value(server.db, "SELECT customer_phone FROM invoices WHERE id = 1")
                    .isNull());
        QCOMPARE(store::query_value(server.db, "SELECT logo_path FROM cafe_settings WHERE id = 1")
                     .toString(),
                 QStringLiteral("/srv/cafe/logo.png"));
    }

    // How each sale was paid crosses over with the sales, its ids and the next one included; a
    // file from before payments were recorded arrives with an empty payments table.
    void payments_arrive_with_the_sales() {
        Connections connections;
        const QSqlDatabase file = new_cafe_file(connections, m_dir.filePath("payments.db"));
        fill_every_kind_of_row(file);
        store::run_query(file,
                         "INSERT INTO invoice_payments (invoice_id, till, method, amount, "
                         "received) VALUES (1, 0, 'cash', 0.5, 1000), (1, 0, 'card', 20000, NULL), "
                         "(2, 0, 'card', 7, NULL)");
        // Leaves two payments while id 3 has already been given out. The server must therefore
        // continue at 4; counting from the highest remaining id would hand out 3 again.
        store::run_query(file, "DELETE FROM invoice_payments WHERE id = 3");
        ServerSide server(connections);
        const QList<store::TableCount> counts = store::copy_file_to_server(file, server.db);
        QCOMPARE(counts.last().table, QStringLiteral("invoice_payments"));
        QCOMPARE(counts.last().on_server, 2);
        QCOMPARE(rows_of(server.db, "invoice_payments"), rows_of(file, "invoice_payments"));
        // Rows alone do not prove the schema complete, so the index on the payments' invoice is
        // looked up as well.
        QVERIFY(store::Dialect::of(server.db).has_index(
            server.db, QStringLiteral("idx_invoice_payments_invoice_id")));
        // The insert gives no id, so the one returned comes from the server's own numbering.
        QCOMPARE(store::query_value(server.db,
                                    "INSERT INTO invoice_payments (invoice_id, till, method, "
                                    "amount) VALUES (5, 1, 'cash', 1) RETURNING id")
                     .toLongLong(),
                 4);

        const QSqlDatabase older = new_cafe_file(connections, m_dir.filePath("older.db"));
        // Dropping the table gives the file the shape it had before payments existed.
        store::run_unprepared(older, "DROP TABLE invoice_payments");
        ServerSide other(connections);
        const QList<store::TableCount> moved = store::copy_file_to_server(older, other.db);
        // Five counts instead of six: a table the file does not have gets no entry, so last()
        // would not be the payments here.
        QCOMPARE(moved.size(), kTables.size());
        // The table is still created on the server, with its columns in this order, so payments
        // can be recorded after the move.
        QCOMPARE(store::Dialect::of(other.db).table_columns(other.db, "invoice_payments"),
                 (QStringList{"id", "invoice_id", "till", "method", "amount", "received"}));
    }

    // The next row of every table takes an id past every id the file gave out, the deleted last
    // invoice's included, so a sale on the server never takes an id of the file's.
    void ids_go_on_past_the_files() {
        Connections connections;
        const QSqlDatabase file = new_cafe_file(connections, m_dir.filePath("ids.db"));
        fill_every_kind_of_row(file);
        ServerSide server(connections);
        store::copy_file_to_server(file, server.db);

        // Each call really inserts a row and returns the id the server chose, so the calls change
        // the database and later ones can build on earlier ones.
        const auto next_id = [&](const QString& insert) {
            return store::query_value(server.db, insert + QStringLiteral(" RETURNING id"))
                .toLongLong();
        };
        QCOMPARE(next_id("INSERT INTO users (username, password) VALUES ('new', 'd')"), 4);
        QCOMPARE(next_id("INSERT INTO products (name, price) VALUES ('new', 1)"), 4);
        // Three invoices arrived, with ids 1 to 3, yet the next is 5, since id 4 was used and
        // deleted in the file. Setting the numbering from the highest id among the copied rows
        // would give 4 and reuse it.
        QCOMPARE(next_id("INSERT INTO invoices (invoice_number, total_amount) VALUES ('N', 1)"), 5);
        // Belongs to invoice 5, which the insert before it has just created, so the two must stay
        // in this order.
        QCOMPARE(next_id("INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, "
                         "total_price) VALUES (5, 1, 1, 1, 1)"),
                 6);
        QCOMPARE(next_id("INSERT INTO cafe_settings (cafe_name) VALUES ('second')"), 2);
    }

    // No rows are filled in, so there is no highest id to continue from. A PostgreSQL sequence
    // with its default minimum of 1 does not accept 0 as its value, which makes the empty table a
    // case of its own: the first sale must still get 1.
    void an_empty_table_starts_at_one() {
        Connections connections;
        const QSqlDatabase file = new_cafe_file(connections, m_dir.filePath("no-sales.db"));
        ServerSide server(connections);
        store::copy_file_to_server(file, server.db);
        QCOMPARE(store::query_value(server.db,
                                    "INSERT INTO invoices (invoice_number, "
                                    "total_amount) VALUES ('N', 1) RETURNING id")
                     .toLongLong(),
                 1);
    }

    void a_value_of_the_wrong_kind_is_refused_data() {
        // The first column is the statement run on the file; the other three are the table, row id
        // and column that the refusal has to name.
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("column");
        // SQLite lets an ordinary column hold a value of another type when it cannot convert it,
        // while a PostgreSQL column does not. These rows use that to plant values in the file that
        // the server could not store as they are.
        QTest::newRow("a text price") << "UPDATE products SET price = 'گران' WHERE id = 2"
                                      << "products"
                                      << "2"
                                      << "price";
        // 1.5 cannot become a whole number without loss, so SQLite keeps it as a fraction even in
        // an integer column. Rounding it during the move would change the sale.
        QTest::newRow("a fractional quantity")
            << "UPDATE invoice_items SET quantity = 1.5 WHERE id = 2"
            << "invoice_items"
            << "2"
            << "quantity";
        QTest::newRow("a text quantity") << "UPDATE invoice_items SET quantity = 'دو' WHERE id = 1"
                                         << "invoice_items"
                                         << "1"
                                         << "quantity";
        QTest::newRow("a text id of a cashier")
            << "UPDATE invoices SET created_by = 'admin' WHERE id = 3"
            << "invoices"
            << "3"
            << "created_by";
        QTest::newRow("a fractional id of an invoice")
            << "UPDATE invoice_items SET invoice_id = 2.5 WHERE id = 3"
            << "invoice_items"
            << "3"
            << "invoice_id";
        // The comma is what makes this a text: SQLite would turn '50000' into a number in a
        // numeric column, but it cannot convert '50,000'.
        QTest::newRow("a text total") << "UPDATE invoices SET total_amount = '50,000' WHERE id = 1"
                                      << "invoices"
                                      << "1"
                                      << "total_amount";
        // A blob literal is never converted by a column's type, so the name stays binary data.
        QTest::newRow("binary data for a name")
            << "UPDATE users SET username = X'00FF' WHERE id = 2"
            << "users"
            << "2"
            << "username";
        // Dates are held as text such as '2020-01-01 10:00:00', so a number is of the wrong kind
        // even when its digits look like a date.
        QTest::newRow("a number as a date")
            << "UPDATE invoices SET created_date = 20251023 WHERE id = 2"
            << "invoices"
            << "2"
            << "created_date";
    }
    void a_value_of_the_wrong_kind_is_refused() {
        QFETCH(QString, spoil);
        QFETCH(QString, table);
        QFETCH(QString, id);
        QFETCH(QString, column);
        Connections connections;
        // All rows of the table share m_dir, so each takes a random file name. With a fixed name a
        // later row would open the earlier row's file, already filled and spoiled.
        const QSqlDatabase file =
            new_cafe_file(connections, m_dir.filePath(QUuid::createUuid().toString()));
        fill_every_kind_of_row(file);
        test_support::run(file, spoil);
        ServerSide server(connections);

        const QString refusal = refusal_of(file, server.db);
        QVERIFY2(refusal.contains(QStringLiteral("نوع نادرست")), qPrintable(refusal));
        for (const QString& part : {table, id, column}) {
            // U+2066 and U+2069 are the left-to-right isolate and its end, which keep Latin names
            // and digits in order inside right-to-left text. Searching for the wrapped form also
            // keeps an id such as 2 from matching a digit elsewhere in the message.
            QVERIFY2(refusal.contains(QChar(0x2066) + part + QChar(0x2069)),
                     qPrintable(part + QStringLiteral(" in ") + refusal));
        }
        // The spoiled value sits among good rows, so this also shows that a refusal leaves behind
        // neither tables nor the rows that were fine.
        QVERIFY(store::server_tables(server.db).isEmpty());
    }

    void a_target_that_is_not_empty_is_refused_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("a table of its own") << "CREATE TABLE notes (text text)";
        QTest::newRow("the program's tables, empty") << "";
    }
    void a_target_that_is_not_empty_is_refused() {
        QFETCH(QString, before);
        Connections connections;
        const QSqlDatabase file =
            new_cafe_file(connections, m_dir.filePath(QUuid::createUuid().toString()));
        fill_every_kind_of_row(file);
        ServerSide server(connections);
        // An empty statement selects the program's own schema in place of a foreign table. That
        // case must be refused too: what counts is whether tables exist, not whether they hold
        // rows.
        if (before.isEmpty())
            store::Dialect::of(server.db).create_schema(server.db);
        else
            store::run_unprepared(server.db, before);
        // Taken after the preparation and before the attempt, so the comparison below shows that
        // the refused move neither added nor dropped a table.
        const QStringList tables = store::server_tables(server.db);

        const QString refusal = refusal_of(file, server.db);
        QVERIFY2(refusal.contains(QStringLiteral("خالی نیست")), qPrintable(refusal));
        QCOMPARE(store::server_tables(server.db), tables);
        // Asked only in the schema case; the other database has no users table to count.
        if (before.isEmpty()) QCOMPARE(count(server.db, "users"), 0);
    }

    // A second move of the same file finds the first one's rows and leaves them as they were.
    void a_second_move_is_refused() {
        Connections connections;
        const QSqlDatabase file = new_cafe_file(connections, m_dir.filePath("twice.db"));
        fill_every_kind_of_row(file);
        ServerSide server(connections);
        store::copy_file_to_server(file, server.db);
        // Now the file holds one invoice more than the server. The count of 3 at the end shows
        // that the second move did not add the new row either.
        test_support::run(
            file, "INSERT INTO invoices (invoice_number, total_amount) VALUES ('later', 5)");

        QVERIFY(refusal_of(file, server.db).contains(QStringLiteral("خالی نیست")));
        QCOMPARE(count(server.db, "invoices"), 3);
    }

    void a_server_database_of_another_collation_is_refused() {
        Connections connections;
        const QSqlDatabase file = new_cafe_file(connections, m_dir.filePath("collation.db"));
        // PostgreSQL accepts a locale that differs from the template's only when the database is
        // made from template0.
        ServerSide server(connections,
                          "TEMPLATE template0 LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'");
        const QString refusal = refusal_of(file, server.db);
        // The quote right after the C matters: it matches the collation the program asks for and
        // not a mention of 'C.UTF-8'.
        QVERIFY2(refusal.contains(QStringLiteral("LC_COLLATE 'C'")), qPrintable(refusal));
        QVERIFY(store::server_tables(server.db).isEmpty());
    }

    void a_file_of_another_program_is_refused() {
        Connections connections;
        // Opened directly and not through new_cafe_file, so the table created next is the file's
        // only one.
        const QSqlDatabase file =
            store::open_database(connections.add(), m_dir.filePath("other.db"));
        // The table name is one the program uses, but the columns are not. A check of table names
        // alone would let this file through its first step; the refusal must name the missing
        // column as table.column.
        test_support::run(file, "CREATE TABLE invoices (id INTEGER PRIMARY KEY, amount REAL)");
        ServerSide server(connections);
        const QString refusal = refusal_of(file, server.db);
        QVERIFY2(refusal.contains(QStringLiteral("invoices.invoice_number")), qPrintable(refusal));
        QVERIFY(store::server_tables(server.db).isEmpty());
    }

    // The comparison the move runs before its commit sees any value changed and a missing row.
    void the_comparison_finds_a_difference_data() {
        // The change runs on the server after a good move; the expected text is a part of the
        // message, or empty when no difference may be reported.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a total") << "UPDATE invoices SET total_amount = 78000.25 WHERE id = 2"
                                 << QStringLiteral("فاکتور با شناسهٔ ⁦2⁩");
        QTest::newRow("a number") << "UPDATE invoices SET invoice_number = 'INV-X' WHERE id = 3"
                                  << QStringLiteral("فاکتور با شناسهٔ ⁦3⁩");
        // Row 3 is gone from the server and an unknown row 9 is there. The message must name the
        // file's id, 3.
        QTest::newRow("an id") << "UPDATE invoices SET id = 9 WHERE id = 3"
                               << QStringLiteral("فاکتور با شناسهٔ ⁦3⁩");
        QTest::newRow("a customer's name")
            << "UPDATE invoices SET customer_name = 'علی' WHERE id = 1"
            << QStringLiteral(
                   "فاکتور با شناسهٔ ⁦1⁩ روی سرور با فایل یکی "
                   "نیست "
                   "(ستون "
                   "⁦customer_name⁩)");
        // The phone is NULL in the file and an empty text on the server. The two look alike on a
        // screen but must be told apart.
        QTest::newRow("a missing phone given")
            << "UPDATE invoices SET customer_phone = '' WHERE id = 1"
            << QStringLiteral("(ستون ⁦customer_phone⁩)");
        QTest::newRow("a line's quantity")
            << "UPDATE invoice_items SET quantity = 3 WHERE id = 1"
            << QStringLiteral(
                   "ردیف با شناسهٔ ⁦1⁩ از جدول ⁦invoice_items⁩");
        QTest::newRow("a user's name") << "UPDATE users SET username = 'Admin' WHERE id = 1"
                                       << QStringLiteral("جدول ⁦users⁩ روی سرور");
        QTest::newRow("a line missing") << "DELETE FROM invoice_items WHERE id = 2"
                                        << QStringLiteral("جدول ⁦invoice_items⁩");
        // The control case: with both sides untouched the comparison has to stay silent, so one
        // that reported a difference every time would fail here.
        QTest::newRow("nothing") << ""
                                 << "";
    }
    void the_comparison_finds_a_difference() {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        Connections connections;
        const QSqlDatabase file =
            new_cafe_file(connections, m_dir.filePath(QUuid::createUuid().toString()));
        fill_every_kind_of_row(file);
        ServerSide server(connections);
        // The move has already passed its own comparison at this point, so a difference found
        // below can come only from the change.
        store::copy_file_to_server(file, server.db);
        if (!change.isEmpty()) test_support::run(server.db, change);

        // compare_sides answers through this argument: it stays empty when the sides agree and
        // otherwise holds the message.
        std::optional<QString> difference;
        store::compare_sides(file, server.db, difference);
        if (expected.isEmpty()) {
            // value_or keeps the message expression valid in the expected case, where there is no
            // text to print.
            QVERIFY2(!difference, qPrintable(difference.value_or(QString())));
        } else {
            QVERIFY(difference);
            QVERIFY2(difference->contains(expected), qPrintable(*difference));
        }
    }

    // Ten years of a busy cafe: every row arrives and the sums agree. The amounts are whole
    // tomans and halves, so the sums are exact in any order of adding.
    void a_hundred_thousand_invoices_arrive_whole() {
        Connections connections;
        const QSqlDatabase file = new_cafe_file(connections, m_dir.filePath("large.db"));
        {
            // One transaction for all 400,000 rows. Without it SQLite would commit each insert on
            // its own, which is far slower. The surrounding braces end the transaction and both
            // prepared statements before the copy reads the file.
            store::Transaction transaction(file);
            store::PreparedQuery invoice(
                file,
                "INSERT INTO invoices (id, invoice_number, customer_name, customer_phone, "
                "total_amount, created_by, created_date) VALUES (?, ?, ?, ?, ?, 1, ?)");
            store::PreparedQuery line(
                file,
                "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, "
                "total_price) VALUES (?, ?, ?, ?, ?)");
            for (int i = 1; i <= 100'000; ++i) {
                // Invoice 1 gets 1000.5 and invoice 97 gets 0.5; even multiples of 97, such as
                // 194, get 0. Halves are exact in binary, so no rounding enters the sums.
                const double price = 1000 * (i % 97) + 0.5 * (i % 2);
                // The total is price × 6 because the three lines below have quantities 1, 2 and 3.
                // The number is padded to eight digits, as in INV-00000001. Every third invoice
                // has no name and only every fifth has a phone, so NULLs cross over in bulk.
                invoice.run({i, QStringLiteral("INV-%1").arg(i, 8, 10, QLatin1Char('0')),
                             i % 3 ? QVariant(QStringLiteral("مشتری %1").arg(i)) : QVariant(),
                             i % 5 ? QVariant() : QVariant(QStringLiteral("0912%1").arg(i)),
                             price * 6, QStringLiteral("2020-01-01 10:00:00")});
                for (int j = 1; j <= 3; ++j) line.run({i, j, j, price, price * j});
            }
            transaction.commit();
        }
        ServerSide server(connections);

        const QList<store::TableCount> counts = store::copy_file_to_server(file, server.db);
        // Indexes 2 and 3 are invoices and invoice_items, in the order of kTables.
        QCOMPARE(counts[2].on_server, 100'000);
        QCOMPARE(counts[3].on_server, 300'000);
        for (const store::TableCount& table : counts) QCOMPARE(table.on_server, table.in_file);
        // count(customer_phone) skips NULLs, so it gives 20,000 on both sides only if missing
        // phones stayed missing. The quantities add up to 6 per invoice, 600,000 in all.
        for (const char* sum : {"SELECT sum(total_amount) FROM invoices",
                                "SELECT sum(total_price) FROM invoice_items",
                                "SELECT sum(quantity) FROM invoice_items",
                                "SELECT count(customer_phone) FROM invoices"}) {
            QCOMPARE(store::query_value(server.db, sum).toDouble(),
                     store::query_value(file, sum).toDouble());
        }
    }

    // No-SQL part: the moved file is renamed beside itself, with its journal, and never over
    // another file.
    void the_moved_file_is_renamed() {
        const QString path = m_dir.filePath("renamed.db");
        const auto write = [](const QString& name, const QByteArray& content) {
            QFile out(name);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        };
        write(path, "first");
        // SQLite finds a journal by the database's file name plus "-journal". It has to move along
        // with the file, or it would be left beside a path where a new database may appear.
        write(path + "-journal", "journal");
        const QDate day(2026, 12, 21);
        // The day is passed in rather than read from the clock, so the suffix is fixed: 21
        // December 2026 gives 20261221.
        QCOMPARE(store::retire_migrated_file(path, day), path + ".migrated-20261221");
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + "-journal"));
        QVERIFY(QFile::exists(path + ".migrated-20261221-journal"));

        // A second file at the same path, retired on the same day, finds the plain dated name
        // taken by the first.
        write(path, "second");
        // The name ending in -2 is itself free, but a log already lies beside it, and SQLite would
        // take that log as belonging to the renamed database. The name is therefore passed over
        // and the file ends up at -3.
        write(path + ".migrated-20261221-2-wal", "a log in the way");
        QCOMPARE(store::retire_migrated_file(path, day), path + ".migrated-20261221-3");
        QFile first(path + ".migrated-20261221");
        QVERIFY(first.open(QIODevice::ReadOnly));
        // The content tells more than existence would: the first retired file was not overwritten
        // by the second.
        QCOMPARE(first.readAll(), QByteArray("first"));
    }

  private:
    // One directory for the whole run, removed with its files when the test object is destroyed.
    // Being shared, it needs a different file name from each test.
    QTemporaryDir m_dir;
};

// The SQL drivers are loaded as plugins and need an application object, but no window system.
QTEST_GUILESS_MAIN(MigrationTest)
#include "tst_migration.moc"
