// SPDX-License-Identifier: GPL-3.0-or-later
// The database file: schema as the sqlite3 shell sees it, seeding, restarts, the digest.
#include "store/cafe_settings.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/invoice_payments.h"
#include "store/password.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

namespace {

// The sqlite3 shell's answer to a statement on the file, as one text.
QString shell(const QString& path, const QString& statement) {
    // The path and the statement go to the program as separate arguments, with no command
    // interpreter between, so spaces, quotes and semicolons in the SQL need no escaping.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {path, statement});
    // waitForFinished also returns false when the program cannot be started. Any failure becomes a
    // marker text instead of an exception, so it turns up as a mismatch in the comparison that
    // uses the answer.
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        qWarning() << process.readAllStandardError();
        return QStringLiteral("<sqlite3 failed>");
    }
    // Rows come as lines and columns are parted by '|'. Trimming takes off the last line break,
    // and also any blanks at either end of the answer itself.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Wraps a text as the answer of a seed password callback. The lambdas take their return type from
// it, and an optional without a value is the other answer, the one that means cancelled.
std::optional<QString> password(const QString& text) { return text; }

// The raw bytes of the file, not its contents as SQL shows them, so that a comparison also notices
// a changed header or a page written again with the same rows.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes a file with the given statements through the sqlite3 shell, as another program would.
void make_file(const QString& path, const QString& statements) {
    // The closing SELECT is the proof that everything before it ran: the answer must be "ok" and
    // nothing more. The statements must therefore print no rows themselves, and the last one needs
    // no semicolon.
    QCOMPARE(shell(path, statements + QStringLiteral("; SELECT 'ok';")), QStringLiteral("ok"));
}

// The program's own complete file, as the first start leaves it.
void make_cafe_file(const QString& path) {
    QSqlDatabase db;
    // Qt keeps connections in one registry for the whole process, keyed by name. A fresh name each
    // time lets several connections, even to the same file, live side by side.
    const QString name = QUuid::createUuid().toString();
    {
        db = store::open_database(name, path);
        store::init_database(db, [] { return password(QStringLiteral("x")); });
        db.close();
        // removeDatabase wants no handle left on the connection, or Qt warns that it is still in
        // use. The variable is therefore emptied first, and the removal comes after the block.
        db = QSqlDatabase();
    }
    QSqlDatabase::removeDatabase(name);
}

// A connection that lasts as long as its scope. Tests put it in a block of its own when the file
// must be closed before the shell or a byte comparison looks at it.
struct OpenFile {
    explicit OpenFile(const QString& path) : name(QUuid::createUuid().toString()) {
        db = store::open_database(name, path);
    }
    // The order matters: close, let go of the handle, and only then take the name out of Qt's
    // registry.
    ~OpenFile() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // Set in the initializer list, because the constructor's body already needs it to open the
    // connection; the destructor needs the same name to remove it.
    QString name;
    QSqlDatabase db;
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without that ending. Tests that need a file make their own temporary
// directory, so they share no state and can run alone or in any order. Where the file itself
// matters, it is read back through the sqlite3 shell or as bytes, not through the connection that
// wrote it.
class TestDatabase : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void first_start_creates_the_schema_and_seed_rows() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe_accounting.db"));
        {
            // The block closes the connection before the shell opens the file from another
            // process.
            OpenFile file(path);
            QCOMPARE(
                store::init_database(file.db, [] { return password(QStringLiteral("s3cret")); }),
                store::InitResult::Ready);
        }
        // The rowid order of sqlite_master is the order in which the tables were created. The
        // filter drops SQLite's own tables, such as the sqlite_sequence that AUTOINCREMENT brings.
        QCOMPARE(shell(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND "
                                            "name NOT LIKE 'sqlite_%' ORDER BY rowid")),
                 QStringLiteral(
                     "users\nproducts\ninvoices\ninvoice_items\ncafe_settings\ninvoice_payments"));
        // Writes each column as name, type, not-null flag, default and primary key position, with
        // '-' for no default. A username TEXT NOT NULL thus reads "username TEXT 1 - 0". The word
        // notnull is quoted because it is also an SQL keyword.
        const QString columns = QStringLiteral(
            "SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || "
            "ifnull(dflt_value,'-') || ' ' || pk, '|') FROM pragma_table_info('%1')");
        QCOMPARE(
            shell(path, columns.arg(QStringLiteral("users"))),
            QStringLiteral("id INTEGER 0 - 1|username TEXT 1 - 0|password TEXT 1 - 0|"
                           "is_admin INTEGER 0 0 0|created_date TIMESTAMP 0 CURRENT_TIMESTAMP 0"));
        QCOMPARE(shell(path, columns.arg(QStringLiteral("products"))),
                 QStringLiteral(
                     "id INTEGER 0 - 1|name TEXT 1 - 0|price REAL 1 - 0|created_by INTEGER 0 - 0|"
                     "created_date TIMESTAMP 0 CURRENT_TIMESTAMP 0"));
        QCOMPARE(shell(path, columns.arg(QStringLiteral("invoices"))),
                 QStringLiteral(
                     "id INTEGER 0 - 1|invoice_number TEXT 1 - 0|customer_name TEXT 0 - 0|"
                     "customer_phone TEXT 0 - 0|total_amount REAL 1 - 0|created_by INTEGER 0 - 0|"
                     "created_date TIMESTAMP 0 CURRENT_TIMESTAMP 0"));
        QCOMPARE(
            shell(path, columns.arg(QStringLiteral("invoice_items"))),
            QStringLiteral("id INTEGER 0 - 1|invoice_id INTEGER 0 - 0|product_id INTEGER 0 - 0|"
                           "quantity INTEGER 1 - 0|unit_price REAL 1 - 0|total_price REAL 1 - 0"));
        // Defaults appear as the SQL text of the declaration, quotes included, so an empty text
        // default shows as '' and differs from the '-' of a column without one.
        QCOMPARE(shell(path, columns.arg(QStringLiteral("cafe_settings"))),
                 QStringLiteral(
                     "id INTEGER 0 - 1|cafe_name TEXT 0 'نام کافه شما' 0|cafe_address TEXT 0 '' 0|"
                     "instagram_id TEXT 0 '' 0|phone_number TEXT 0 '' 0|logo_path TEXT 0 '' 0|"
                     "created_date TIMESTAMP 0 CURRENT_TIMESTAMP 0"));
        QCOMPARE(
            shell(
                path,
                QStringLiteral(
                    "SELECT group_concat(\"table\" || '.' || \"from\" || '->' || \"to\", ' ') FROM "
                    "(SELECT 'invoice_items' AS t, * FROM pragma_foreign_key_list('invoice_items') "
                    "ORDER BY \"from\")")),
            QStringLiteral("invoices.invoice_id->id products.product_id->id"));
        // table_info does not tell whether a key is AUTOINCREMENT, so the stored CREATE text is
        // searched for it, and each of the five named tables must have it.
        QCOMPARE(
            shell(path, QStringLiteral(
                            "SELECT count(*) FROM sqlite_master WHERE sql LIKE '%AUTOINCREMENT%' "
                            "AND name IN ('users', 'products', 'invoices', 'invoice_items', "
                            "'cafe_settings')")),
            QStringLiteral("5"));
        // The creation time differs from run to run, so only its length is compared: "yyyy-MM-dd
        // HH:mm:ss" has 19 characters.
        QCOMPARE(
            shell(path,
                  QStringLiteral(
                      "SELECT id, username, password, is_admin, length(created_date) FROM users")),
            QStringLiteral("1|admin|") + store::hash_password(QStringLiteral("s3cret")) +
                QStringLiteral("|1|19"));
        // Fields 0 to 5 are the id, the name and four empty texts; the creation time after them is
        // cut off. Six fields have five separators, one after the id and four after the name, so
        // chopped(1) takes the fifth '|' off the end of the literal.
        QCOMPARE(shell(path, QStringLiteral("SELECT * FROM cafe_settings"))
                     .section(QLatin1Char('|'), 0, 5),
                 QStringLiteral("1|نام کافه شما|||||").chopped(1));
        QCOMPARE(shell(path, QStringLiteral("SELECT count(*) FROM products")), QStringLiteral("0"));
    }

    void second_start_changes_nothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        {
            OpenFile file(path);
            store::init_database(file.db, [] { return password(QStringLiteral("first")); });
        }
        // Both tables are taken whole, digest and creation times included, so a row replaced or
        // added by the second start would show.
        const QString before =
            shell(path, QStringLiteral("SELECT * FROM users; SELECT * FROM cafe_settings;"));
        // Set only inside the callback, so it tells whether init_database asked for a password at
        // all, whatever it then did with the answer.
        bool asked = false;
        {
            OpenFile file(path);
            store::init_database(file.db, [&] {
                asked = true;
                return password(QStringLiteral("second"));
            });
        }
        QVERIFY(!asked);  // the stored admin account needs no seed password
        QCOMPARE(shell(path, QStringLiteral("SELECT * FROM users; SELECT * FROM cafe_settings;")),
                 before);
    }

    void changed_admin_password_survives_a_restart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        {
            OpenFile file(path);
            store::init_database(file.db, [] { return password(QStringLiteral("seed")); });
            // Stands for a user changing the password between two starts. The digest is stored,
            // not the text, as in the seeded row.
            store::run_query(
                file.db, QStringLiteral("UPDATE users SET password = ? WHERE username = 'admin'"),
                {store::hash_password(QStringLiteral("changed"))});
        }
        // Declared after the temporary directory and therefore destroyed before it: the connection
        // is closed by the time the directory is removed.
        OpenFile file(path);
        store::init_database(file.db, [] { return password(QStringLiteral("seed")); });
        QCOMPARE(store::query_value(
                     file.db, QStringLiteral("SELECT password FROM users WHERE username='admin'"))
                     .toString(),
                 store::hash_password(QStringLiteral("changed")));
    }

    void cancelled_seed_password_creates_no_account() {
        QTemporaryDir dir;
        OpenFile file(dir.filePath(QStringLiteral("cafe.db")));
        // The lambda returns an optional without a value, which init_database reports as Cancelled
        // instead of throwing.
        QCOMPARE(store::init_database(file.db, [] { return std::optional<QString>(); }),
                 store::InitResult::Cancelled);
        // Nothing of the set-up is written: the next start begins it again.
        QCOMPARE(store::query_value(file.db, QStringLiteral("SELECT count(*) FROM sqlite_master"))
                     .toInt(),
                 0);
    }

    // Each row gives the SQL that builds a foreign file and the end of the message expected for
    // it; the test puts the common beginning in front.
    void foreign_file_is_refused_unchanged_data() {
        QTest::addColumn<QString>("statements");
        QTest::addColumn<QString>("reason");
        // Only is_admin is missing here. That the other tables are absent is no reason to refuse:
        // extra_columns_and_tables_are_accepted also starts from a file with users but none of the
        // other four.
        QTest::newRow("users without is_admin")
            << "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT, password TEXT, "
               "created_date TEXT); INSERT INTO users (username, password) VALUES ('sara', 'x')"
            << "the table users has no column is_admin";
        QTest::newRow("unrelated file")
            << "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT); "
               "INSERT INTO notes (body) VALUES ('shopping')"
            << "it holds none of the tables users, products, invoices, invoice_items and "
               "cafe_settings, but notes";
        // An INSERT that names only the program's own columns would fail on sku. A NOT NULL column
        // with a default does no such harm and is accepted, as email is in
        // extra_columns_and_tables_are_accepted.
        QTest::newRow("extra column that needs a value")
            << "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
               "price REAL NOT NULL, created_by INTEGER, created_date TIMESTAMP, "
               "sku TEXT NOT NULL)"
            << "the table products has a column sku that needs a value and has no default";
        // The name users is taken, but by a view, so finding the name in the schema is not enough:
        // the kind of object counts too.
        QTest::newRow("view in a table's place")
            << "CREATE TABLE people (id INTEGER); CREATE VIEW users AS SELECT * FROM people"
            << "users is a view, not a table";
        // id, invoice_id and method are there, so the message lists just the three missing
        // columns, all in one go.
        QTest::newRow("payments table of another shape")
            << "CREATE TABLE invoice_payments (id INTEGER PRIMARY KEY, invoice_id INTEGER, "
               "method TEXT)"
            << "the table invoice_payments has no column till, amount, received";
    }

    void foreign_file_is_refused_unchanged() {
        QFETCH(QString, statements);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.db"));
        make_file(path, statements);
        const QByteArray before = file_bytes(path);
        bool asked = false;
        {
            OpenFile file(path);
            // A plain try is used instead of QVERIFY_THROWS_EXCEPTION because the message is
            // compared too, not only the type of the exception.
            try {
                store::init_database(file.db, [&] {
                    asked = true;
                    return password(QStringLiteral("x"));
                });
                QFAIL("a foreign file was accepted");
            } catch (const store::SqlError& error) {
                QCOMPARE(error.text(),
                         QStringLiteral("the file is not a database of this program: ") + reason);
            }
        }
        // The file is judged before anyone is asked for a password, so the user of a foreign file
        // never sees that question.
        QVERIFY(!asked);
        // Compared after the block has closed the connection, so that anything written on closing
        // would count as well.
        QCOMPARE(file_bytes(path), before);
    }

    void failed_seeding_leaves_the_file_as_it_was() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        // The users table has the right shape and passes the check, but the trigger aborts every
        // INSERT into it. The set-up thus fails at seeding the admin account and not at the
        // schema.
        make_file(path,
                  "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE "
                  "NOT NULL, password TEXT NOT NULL, is_admin INTEGER DEFAULT 0, created_date "
                  "TIMESTAMP DEFAULT CURRENT_TIMESTAMP); CREATE TRIGGER no_users BEFORE INSERT ON "
                  "users BEGIN SELECT RAISE(ABORT, 'no new users'); END");
        const QByteArray before = file_bytes(path);
        {
            OpenFile file(path);
            QVERIFY_THROWS_EXCEPTION(store::SqlError, store::init_database(file.db, [] {
                                         return password(QStringLiteral("x"));
                                     }));
        }
        QCOMPARE(file_bytes(path), before);
        // Only users may be left, none of the tables the set-up would have added. sqlite_sequence
        // is left out of the count because the AUTOINCREMENT of users created it.
        QCOMPARE(shell(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                            "'table' AND name <> 'sqlite_sequence'")),
                 QStringLiteral("1"));
    }

    void extra_columns_and_tables_are_accepted() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        // Holds every kind of harmless extra: a NOT NULL column with a default, a column that may
        // be null, and a table the program does not know.
        make_file(path,
                  "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE "
                  "NOT NULL, password TEXT NOT NULL, is_admin INTEGER DEFAULT 0, created_date "
                  "TIMESTAMP DEFAULT CURRENT_TIMESTAMP, email TEXT NOT NULL DEFAULT '', "
                  "nickname TEXT); CREATE TABLE notes (body TEXT); "
                  "INSERT INTO notes VALUES ('kept')");
        {
            OpenFile file(path);
            QCOMPARE(store::init_database(file.db, [] { return password(QStringLiteral("x")); }),
                     store::InitResult::Ready);
        }
        // The admin row was seeded without a value for email, so the column took its default, the
        // empty text after the '|'.
        QCOMPARE(shell(path, QStringLiteral("SELECT username, email FROM users")),
                 QStringLiteral("admin|"));
        // The tables missing from the file were added beside the ones it already had.
        QCOMPARE(shell(path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                            "'table' AND name IN ('products', 'invoices', "
                                            "'invoice_items', 'cafe_settings')")),
                 QStringLiteral("4"));
        QCOMPARE(shell(path, QStringLiteral("SELECT body FROM notes")), QStringLiteral("kept"));
    }

    // Each row names what to take out of a complete file to get an older one. An empty text takes
    // out nothing.
    void read_only_file_opens_data() {
        QTest::addColumn<QString>("older_file");
        QTest::newRow("complete file") << QString();
        QTest::newRow("older file without the indexes")
            << "DROP INDEX idx_invoices_created_date; DROP INDEX idx_invoice_items_invoice_id";
        QTest::newRow("older file without the payments table") << "DROP TABLE invoice_payments";
    }

    // Nothing is missing, so nothing is written: a file that can only be read still opens.
    void read_only_file_opens() {
        QFETCH(QString, older_file);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        make_cafe_file(path);
        // An empty older_file is not passed on, since the file is already in the wanted state.
        if (!older_file.isEmpty()) make_file(path, older_file);
        // Taken after the DROP statements, so the comparison at the end covers only what the
        // read-only connection did.
        const QByteArray before = file_bytes(path);
        const QString name = QUuid::createUuid().toString();
        {
            // Read-only by the connection itself, which also holds for root, who may write to
            // any file whatever its mode.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            // Connect options take effect on open(), so they are set before it. OpenFile has no
            // place for them, which is why this connection is made and removed by hand.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            QVERIFY(db.open());
            // The callback should not run. If it did, the warning would say so, and its empty
            // answer would give Cancelled instead of Ready.
            QCOMPARE(store::init_database(db,
                                          [] {
                                              qWarning("the seed password was asked for");
                                              return std::optional<QString>();
                                          }),
                     store::InitResult::Ready);
            QCOMPARE(store::load_cafe_settings(db).cafe_name, QStringLiteral("نام کافه شما"));
            // Its sales, with or without a payments table, read as paid in cash.
            const store::InvoicePayments paid = store::read_invoice_payments(db, 1, 12.5);
            QVERIFY(!paid.recorded);
            // The file has no invoice 1; the single cash row is built from the total passed in,
            // 12.5. The parentheses around the expected list keep its commas from splitting the
            // macro's arguments.
            QCOMPARE(paid.rows, (QList<store::PaymentRow>{{store::PaymentMethod::Cash, 12.5, {}}}));
            // Shows that the connection really refuses to write; without this the unchanged bytes
            // would prove less.
            QVERIFY_THROWS_EXCEPTION(
                store::SqlError,
                store::run_query(db, QStringLiteral("UPDATE cafe_settings SET cafe_name = 'x'")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        QCOMPARE(file_bytes(path), before);
    }

    // A file written before payments were recorded: the five tables alone, with sales in them.
    // Opening it adds the payments table and changes nothing of the five, schema or rows; its
    // sales count as paid in cash.
    void older_file_gains_the_payments_table_and_keeps_its_five() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("older.db"));
        // The tables and indexes come from the program's own dialect, so the older file has the
        // exact schema the program expects, without being opened by init_database.
        const store::Dialect& sqlite = store::Dialect::for_driver(QStringLiteral("QSQLITE"));
        QStringList statements;
        for (const store::ProgramTable& table : store::program_tables())
            statements << sqlite.create_table(table.name);
        for (const QString& index : sqlite.index_names()) statements << sqlite.create_index(index);
        // One sale that adds up: two at 12.5 make 25, the total later passed to
        // read_invoice_payments.
        statements << QStringLiteral(
            "INSERT INTO users (username, password, is_admin) VALUES ('admin', 'digest', 1); "
            "INSERT INTO cafe_settings (id, cafe_name) VALUES (1, 'کافه'); "
            "INSERT INTO products (name, price, created_by) VALUES ('چای', 12.5, 1); "
            "INSERT INTO invoices (invoice_number, customer_name, total_amount, created_by) "
            "VALUES ('INV-14030101-120000', 'علی', 25, 1); "
            "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total_price) "
            "VALUES (1, 1, 2, 12.5, 25)");
        make_file(path, statements.join(QStringLiteral("; ")));
        const QString five = QStringLiteral(
            "'users', 'products', 'invoices', 'invoice_items', 'cafe_settings', 'sqlite_sequence'");
        // tbl_name is the table an object belongs to, so the query takes in the indexes of the
        // five tables too, while the payments table and its index stay out.
        const QString schema_of_five =
            QStringLiteral(
                "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE tbl_name IN (%1) "
                "ORDER BY rowid")
                .arg(five);
        // The AUTOINCREMENT counters are compared as well, limited to the listed names so that a
        // counter for some other table would not upset the result.
        const QString rows_of_five =
            QStringLiteral(
                "SELECT * FROM users; SELECT * FROM products; SELECT * FROM invoices; "
                "SELECT * FROM invoice_items; SELECT * FROM cafe_settings; "
                "SELECT * FROM sqlite_sequence WHERE name IN (%1)")
                .arg(five);
        const QString schema_before = shell(path, schema_of_five);
        const QString rows_before = shell(path, rows_of_five);
        // Makes sure the starting point is right: were the payments table already there, the rest
        // would show nothing. ".schema" is a command of the shell, not SQL.
        QVERIFY(!shell(path, QStringLiteral(".schema")).contains("invoice_payments"));
        {
            OpenFile file(path);
            // The admin account is already in the file, so Ready is expected although the callback
            // could only cancel.
            QCOMPARE(store::init_database(file.db, [] { return std::optional<QString>(); }),
                     store::InitResult::Ready);
            const store::InvoicePayments paid = store::read_invoice_payments(file.db, 1, 25.0);
            QVERIFY(!paid.recorded);
            QCOMPARE(paid.rows, (QList<store::PaymentRow>{{store::PaymentMethod::Cash, 25.0, {}}}));
        }
        QCOMPARE(shell(path, schema_of_five), schema_before);
        QCOMPARE(shell(path, rows_of_five), rows_before);
        // Exactly two objects are added, the table and then its index.
        QCOMPARE(shell(path, QStringLiteral("SELECT name FROM sqlite_master WHERE tbl_name = "
                                            "'invoice_payments' ORDER BY rowid")),
                 QStringLiteral("invoice_payments\nidx_invoice_payments_invoice_id"));
        // The old sale gets no payment row. That it was paid in cash is worked out on reading and
        // not stored, which is why recorded is false above.
        QCOMPARE(shell(path, QStringLiteral("SELECT count(*) FROM invoice_payments")),
                 QStringLiteral("0"));
    }

    void settings_record() {
        QTemporaryDir dir;
        OpenFile file(dir.filePath(QStringLiteral("cafe.db")));
        store::init_database(file.db, [] { return password(QStringLiteral("x")); });
        store::CafeSettings settings = store::load_cafe_settings(file.db);
        QCOMPARE(settings.cafe_name, QStringLiteral("نام کافه شما"));
        QVERIFY(settings.phone_number.isEmpty() && settings.logo_path.isEmpty());
        // With the row gone, loading falls back to the same default name instead of failing.
        store::run_query(file.db, QStringLiteral("DELETE FROM cafe_settings"));
        settings = store::load_cafe_settings(file.db);
        QCOMPARE(settings.cafe_name, QStringLiteral("نام کافه شما"));
    }

    void foreign_keys_are_not_enforced() {
        QTemporaryDir dir;
        OpenFile file(dir.filePath(QStringLiteral("cafe.db")));
        store::init_database(file.db, [] { return password(QStringLiteral("x")); });
        store::run_query(
            file.db, QStringLiteral("INSERT INTO invoice_items (invoice_id, product_id, quantity, "
                                    "unit_price, total_price) VALUES (99, 98, 1, 1.0, 1.0)"));
        QCOMPARE(store::query_value(file.db, QStringLiteral("SELECT count(*) FROM invoice_items"))
                     .toInt(),
                 1);
    }

    // A report or a backup reads for long on a connection of its own; a sale beside it must
    // commit at once, not wait for the reader's lock and fail with "database is locked".
    void a_sale_commits_beside_a_long_read() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        OpenFile till(path);
        store::init_database(till.db, [] { return password(QStringLiteral("x")); });
        // Switched while this is the only connection, before the report opens its own; a change of
        // journal mode needs the file to itself.
        store::use_write_ahead_log(till.db);
        OpenFile report(path);
        // A plain BEGIN takes no lock and fixes no snapshot. The SELECT after it does, so that
        // read has to come before the sale.
        store::run_query(report.db, QStringLiteral("BEGIN"));
        QCOMPARE(
            store::query_value(report.db, QStringLiteral("SELECT count(*) FROM invoices")).toInt(),
            0);
        {
            store::Transaction sale(till.db);
            store::run_query(till.db,
                             QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                            "VALUES ('INV-1', 10)"));
            sale.commit();
        }
        // The reader goes on seeing what it started with, and the sale once it is done.
        QCOMPARE(
            store::query_value(report.db, QStringLiteral("SELECT count(*) FROM invoices")).toInt(),
            0);
        // Ending the read transaction gives up the old snapshot, so the next SELECT starts from
        // the newest commit and counts the sale.
        store::run_query(report.db, QStringLiteral("COMMIT"));
        QCOMPARE(
            store::query_value(report.db, QStringLiteral("SELECT count(*) FROM invoices")).toInt(),
            1);
    }

    // At rest the file is what other tools know: the rollback journal's header, no log beside it.
    void at_rest_the_file_has_the_rollback_journal() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        {
            OpenFile till(path);
            store::init_database(till.db, [] { return password(QStringLiteral("x")); });
            store::use_write_ahead_log(till.db);
            QCOMPARE(store::query_value(till.db, QStringLiteral("PRAGMA journal_mode")).toString(),
                     QStringLiteral("wal"));
            store::run_query(till.db,
                             QStringLiteral("INSERT INTO invoices (invoice_number, total_amount) "
                                            "VALUES ('INV-1', 10)"));
            // The committed sale is in the log at this point, so there is something for the return
            // to the rollback journal to carry over.
            QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
            store::return_to_rollback_journal(till.db);
            // Checked while the connection is still open: the call itself removes the log, not the
            // closing of the connection.
            QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        }
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-shm")));
        // Bytes 18 and 19 of the header: 1 for the rollback journal, 2 for WAL.
        QCOMPARE(file_bytes(path).mid(18, 2), QByteArray("\x01\x01", 2));
        // "delete" is SQLite's name for the default rollback journal mode. The 1 shows that the
        // sale moved from the log into the main file and was not lost with it.
        QCOMPARE(shell(path, QStringLiteral("PRAGMA journal_mode; SELECT count(*) FROM invoices;")),
                 QStringLiteral("delete\n1"));
    }

    void unfinished_writes_data() {
        QTest::addColumn<QString>("companion");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("unfinished");
        QTest::newRow("none") << QString() << 0 << false;
        // An empty journal holds nothing to roll back, so it does not count as unfinished.
        QTest::newRow("empty journal") << QStringLiteral("-journal") << 0 << false;
        QTest::newRow("journal") << QStringLiteral("-journal") << 512 << true;
        QTest::newRow("log") << QStringLiteral("-wal") << 4096 << true;
        // The -shm file is only an index into the log and carries no data of its own, so alone it
        // means nothing is pending.
        QTest::newRow("shared memory only") << QStringLiteral("-shm") << 4096 << false;
    }
    void unfinished_writes() {
        QFETCH(QString, companion);
        QFETCH(int, size);
        QFETCH(bool, unfinished);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        make_cafe_file(path);
        // The companion's name is the whole database name with the ending added, as in
        // "cafe.db-wal". The QFile closes at the end of the block, so its full size is on disk
        // before the check.
        if (!companion.isEmpty()) {
            QFile file(path + companion);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, char(0x5a)));
        }
        QCOMPARE(store::has_unfinished_writes(path), unfinished);
    }

    // 02:00 local on a clock 3:30 ahead of UTC is stored as 22:30 of the day before.
    void timestamps_are_stored_in_utc() {
        QTemporaryDir dir;
        OpenFile file(dir.filePath(QStringLiteral("cafe.db")));
        store::init_database(file.db, [] { return password(QStringLiteral("x")); });
        const QString stored =
            store::query_value(file.db, QStringLiteral("SELECT created_date FROM users"))
                .toString();
        // The stored text has no zone, so it is read as plain date and time first, and the same
        // figures are then taken as UTC below.
        const QDateTime utc = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(utc.isValid());
        // The minute leaves room for the time between seeding and checking. Local time from a
        // clock 3:30 ahead would be 12600 seconds off and fail.
        QVERIFY(qAbs(QDateTime(utc.date(), utc.time(), Qt::UTC)
                         .secsTo(QDateTime::currentDateTimeUtc())) < 60);
    }

    void unopenable_file_is_an_error() {
        QTemporaryDir dir;
        // SQLite creates a missing file but not missing folders, so the constructor of OpenFile
        // already throws.
        QVERIFY_THROWS_EXCEPTION(store::SqlError,
                                 OpenFile(dir.filePath(QStringLiteral("missing/folder/cafe.db"))));
        const QString text_file = dir.filePath(QStringLiteral("not-a-db"));
        QFile f(text_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Plain text, without the header of an SQLite file.
        f.write(QByteArray(4096, 'x'));
        f.close();
        // Opening succeeds, because SQLite does not read the file until a statement needs it. The
        // error is therefore expected from init_database and not from the constructor.
        OpenFile file(text_file);
        QVERIFY_THROWS_EXCEPTION(store::SqlError, store::init_database(file.db, [] {
                                     return password(QStringLiteral("x"));
                                 }));
    }

    void transaction_rolls_back_unless_committed() {
        QTemporaryDir dir;
        OpenFile file(dir.filePath(QStringLiteral("cafe.db")));
        store::init_database(file.db, [] { return password(QStringLiteral("x")); });
        {
            // Left without commit(), so the end of the block undoes the INSERT. The same block
            // with commit() follows, to show that the difference lies in that call alone.
            store::Transaction transaction(file.db);
            store::run_query(
                file.db, QStringLiteral("INSERT INTO products (name, price) VALUES ('a', 1.0)"));
        }
        QCOMPARE(
            store::query_value(file.db, QStringLiteral("SELECT count(*) FROM products")).toInt(),
            0);
        {
            store::Transaction transaction(file.db);
            store::run_query(
                file.db, QStringLiteral("INSERT INTO products (name, price) VALUES ('a', 1.0)"));
            transaction.commit();
        }
        QCOMPARE(
            store::query_value(file.db, QStringLiteral("SELECT count(*) FROM products")).toInt(),
            1);
    }

    void sql_errors_carry_the_engine_text() {
        QTemporaryDir dir;
        OpenFile file(dir.filePath(QStringLiteral("cafe.db")));
        store::init_database(file.db, [] { return password(QStringLiteral("x")); });
        try {
            // The seeding has already stored an admin, so this second one breaks the UNIQUE rule
            // on username.
            store::run_query(
                file.db,
                QStringLiteral("INSERT INTO users (username, password) VALUES ('admin', 'x')"));
            QFAIL("duplicate user name accepted");
        } catch (const store::SqlError& error) {
            // The text must be SQLite's own message, with nothing put before or after it.
            QCOMPARE(error.text(), QStringLiteral("UNIQUE constraint failed: users.username"));
        }
    }

    void digests_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("digest");
        QTest::newRow("empty")
            << ""
            << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << "abc"
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    }
    void digests() {
        // This local name hides the helper password() for the rest of the test.
        QFETCH(QString, password);
        QFETCH(QString, digest);
        QCOMPARE(store::hash_password(password), digest);
        // SHA-256 gives 32 bytes, and two hexadecimal digits for each make 64 characters.
        QCOMPARE(store::hash_password(password).size(), 64);
    }

    void digest_of_persian_text_uses_utf8() {
        const QString text = QStringLiteral("رمز");
        // The three letters take two bytes each in UTF-8. An encoding that cannot hold them, such
        // as Latin-1, would put a replacement in their place, and different passwords could then
        // share a digest.
        QCOMPARE(store::hash_password(text),
                 QString::fromLatin1(
                     QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex()));
        // A space at the end counts: the text is hashed as typed, not trimmed.
        QVERIFY(store::hash_password(QStringLiteral("abc ")) !=
                store::hash_password(QStringLiteral("abc")));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
