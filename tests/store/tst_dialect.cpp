// SPDX-License-Identifier: GPL-3.0-or-later
// The two engines' dialects on real databases: a SQLite file and a throw-away PostgreSQL server.
#include "store/cafe_settings.h"
#include "store/database.h"
#include "store/dialect.h"
#include "store/invoice_payments.h"
#include "store/password.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/postgres_server.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>
#include <memory>

namespace {

// Qt's names for the two SQL drivers. They serve both as row data and as the value the tests
// branch on.
const QString kSqlite = QStringLiteral("QSQLITE");
const QString kPostgres = QStringLiteral("QPSQL");

// The file's schema as the sqlite3 shell prints it: other SQLite tools and older files share it.
const QString kFileSchema = QStringLiteral(R"(CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT UNIQUE NOT NULL,
    password TEXT NOT NULL,
    is_admin INTEGER DEFAULT 0,
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE sqlite_sequence(name,seq);
CREATE TABLE products (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    price REAL NOT NULL,
    created_by INTEGER,
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (created_by) REFERENCES users (id)
);
CREATE TABLE invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_number TEXT UNIQUE NOT NULL,
    customer_name TEXT,
    customer_phone TEXT,
    total_amount REAL NOT NULL,
    created_by INTEGER,
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (created_by) REFERENCES users (id)
);
CREATE TABLE invoice_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER,
    product_id INTEGER,
    quantity INTEGER NOT NULL,
    unit_price REAL NOT NULL,
    total_price REAL NOT NULL,
    FOREIGN KEY (invoice_id) REFERENCES invoices (id),
    FOREIGN KEY (product_id) REFERENCES products (id)
);
CREATE TABLE cafe_settings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cafe_name TEXT DEFAULT 'نام کافه شما',
    cafe_address TEXT DEFAULT '',
    instagram_id TEXT DEFAULT '',
    phone_number TEXT DEFAULT '',
    logo_path TEXT DEFAULT '',
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP
);
CREATE INDEX idx_invoices_created_date ON invoices (created_date);
CREATE INDEX idx_invoice_items_invoice_id ON invoice_items (invoice_id);
CREATE INDEX idx_invoices_number_tail ON invoices (substr(invoice_number, -6));)");

// The tables the program keeps beside the five, after them in the file.
const QString kAddedSchema = QStringLiteral(R"(CREATE TABLE invoice_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL,
    till INTEGER NOT NULL,
    method TEXT NOT NULL,
    amount REAL NOT NULL,
    received REAL
);
CREATE INDEX idx_invoice_payments_invoice_id ON invoice_payments (invoice_id);)");

// An empty database of one engine, with as many connections to it as a test asks for, each set
// up as the dialect sets a new connection.
class EngineDatabase {
  public:
    // A PostgreSQL test has to run REQUIRE_POSTGRES_SERVER before it builds this object, because
    // the server is dereferenced here. For SQLite, m_server stays empty.
    explicit EngineDatabase(const QString& driver) : m_driver(driver) {
        if (driver == kPostgres) m_server.emplace(*test_support::postgres_server());
    }
    // Connections are closed and removed first, then the server database is released, and the
    // temporary folder goes last with the members. Tests declare their QSqlDatabase copies after
    // this object, so those are gone by now; Qt warns when a connection is removed while still in
    // use.
    ~EngineDatabase() {
        for (const QString& name : std::as_const(m_connections)) {
            // The false keeps Qt from reopening a connection that is already closed.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
        if (m_server) m_database.reset();
    }

    // Qt keeps connections in one registry by name, and adding a name again replaces the earlier
    // connection. A fresh UUID lets one test hold two connections side by side. The name is noted
    // before opening, so cleanup also covers an open that fails.
    QSqlDatabase connect() {
        const QString name = QUuid::createUuid().toString();
        m_connections << name;
        // Every SQLite connection opens the same file, which is what lets two of them compete for
        // its lock.
        if (m_driver == kSqlite) return store::open_database(name, m_dir.filePath("cafe.db"));
        // The server database is created on the first call and shared by later ones, so a second
        // connection sees the first one's tables.
        if (!m_database) m_database = std::make_unique<test_support::ServerDatabase>(*m_server);
        QSqlDatabase db = m_database->connect(name);
        store::Dialect::of(db).prepare_connection(db);
        return db;
    }

  private:
    QString m_driver;
    // Deleted along with the database file, after the destructor's body has closed the
    // connections.
    QTemporaryDir m_dir;
    // Set for PostgreSQL only; the destructor and connect() depend on that.
    std::optional<test_support::PostgresServer> m_server;
    std::unique_ptr<test_support::ServerDatabase> m_database;
    QStringList m_connections;
};

// The failure of `statement`, which the test expects to fail.
store::SqlError failure_of(const QSqlDatabase& db, const QString& statement,
                           const QVariantList& values = {}) {
    // Hands the caught error back as a value, so a test can look at its code, kind and text one by
    // one.
    try {
        store::run_query(db, statement, values);
    } catch (const store::SqlError& error) {
        return error;
    }
    // An unexpected success also comes back as an error, with a text that shows up in the caller's
    // failed comparison.
    return store::SqlError(QStringLiteral("<the statement succeeded>"));
}

// Takes the number and the amount; the id and date come from column defaults. Most tests add no
// user 1, so these inserts work only while neither engine enforces created_by as a reference.
const QString kAddInvoice = QStringLiteral(
    "INSERT INTO invoices (invoice_number, total_amount, created_by) VALUES (?, ?, 1)");

}  // namespace

// Each test builds its own EngineDatabase, so no rows or settings pass from one test to another.
// Most run once per engine and expect the same results from both, branching only where the
// engines' own settings or messages differ.
class TestDialect : public QObject {
    Q_OBJECT

    void engines() {
        // Shared rows for the tests that run on both engines. It stands outside the slots because
        // Qt Test would otherwise run it as a test of its own.
        QTest::addColumn<QString>("driver");
        QTest::newRow("sqlite") << kSqlite;
        QTest::newRow("postgres") << kPostgres;
    }

  private Q_SLOTS:
    void dialect_follows_the_driver() {
        QCOMPARE(store::Dialect::for_driver(kSqlite).engine(), store::Engine::Sqlite);
        QCOMPARE(store::Dialect::for_driver(kPostgres).engine(), store::Engine::Postgres);
        // An unknown driver is an error; there is no fallback dialect.
        QVERIFY_THROWS_EXCEPTION(store::SqlError,
                                 store::Dialect::for_driver(QStringLiteral("QMYSQL")));
    }

    void schema_is_created_and_checked_data() { engines(); }
    void schema_is_created_and_checked() {
        QFETCH(QString, driver);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(driver);
        QSqlDatabase db = database.connect();
        const store::Dialect& dialect = store::Dialect::of(db);
        // On an empty database each column and each index is reported as its own entry, with no
        // extra entry for a missing table. The expected count is thus the sum of all columns plus
        // the number of indexes.
        qsizetype columns = 0;
        for (const store::ProgramTable& table : store::program_tables())
            columns += table.columns.size();
        QCOMPARE(dialect.missing_schema(db).size(), columns + dialect.index_names().size());

        dialect.create_schema(db);
        QCOMPARE(dialect.missing_schema(db), QStringList());
        for (const store::ProgramTable& table : store::program_tables())
            QCOMPARE(dialect.table_columns(db, table.name), table.columns);

        // Creating again is harmless, and puts back what went missing.
        store::run_unprepared(db, QStringLiteral("DROP INDEX idx_invoices_created_date"));
        // Only the dropped index is reported, by its bare name, which shows that the check looks
        // at each object separately.
        QCOMPARE(dialect.missing_schema(db), QStringList{"idx_invoices_created_date"});
        dialect.create_schema(db);
        QCOMPARE(dialect.missing_schema(db), QStringList());
    }

    // Start-up on an empty database of either engine: the schema and the two seed rows, asking
    // for the password once; a second start only reads; the server's settings sequence is moved
    // past the seeded row, so the next row the program adds gets a new id.
    void init_seeds_an_empty_database_data() { engines(); }
    void init_seeds_an_empty_database() {
        QFETCH(QString, driver);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(driver);
        QSqlDatabase db = database.connect();
        int asked = 0;
        // Counts how often init_database asks for a password, so the test can tell a first start
        // from a later one.
        const auto password = [&asked] {
            ++asked;
            return std::optional<QString>(QStringLiteral("first-secret"));
        };
        QCOMPARE(store::init_database(db, password), store::InitResult::Ready);
        QCOMPARE(asked, 1);
        QCOMPARE(store::Dialect::of(db).missing_schema(db), QStringList());
        QSqlQuery admin = store::run_query(
            db, QStringLiteral("SELECT password, is_admin FROM users WHERE username = 'admin'"));
        QVERIFY(admin.next());
        QCOMPARE(admin.value(0).toString(), store::hash_password(QStringLiteral("first-secret")));
        QCOMPARE(admin.value(1).toLongLong(), 1);
        QCOMPARE(store::query_value(db, QStringLiteral("SELECT cafe_name FROM cafe_settings "
                                                       "WHERE id = 1"))
                     .toString(),
                 QStringLiteral("نام کافه شما"));

        // Beside the five, the payments table, whose rows read back as they were written.
        QCOMPARE(store::Dialect::of(db).table_columns(db, QStringLiteral("invoice_payments")),
                 (QStringList{"id", "invoice_id", "till", "method", "amount", "received"}));
        QVERIFY(store::Dialect::of(db).has_index(db, "idx_invoice_payments_invoice_id"));
        store::run_query(db,
                         QStringLiteral("INSERT INTO invoice_payments (invoice_id, till, method, "
                                        "amount, received) VALUES (7, 2, 'cash', 0.5, 10), "
                                        "(7, 2, 'card', 10, NULL)"));
        // The rows above add up to the total passed here, 0.5 + 10 = 10.5. The cash row keeps the
        // 10 received, and the card row's NULL reads back as an empty value, not as 0.
        const store::InvoicePayments paid = store::read_invoice_payments(db, 7, 10.5);
        QVERIFY(paid.recorded);
        QCOMPARE(paid.rows, (QList<store::PaymentRow>{{store::PaymentMethod::Cash, 0.5, 10.0},
                                                      {store::PaymentMethod::Card, 10.0, {}}}));

        // The second start finds its tables and rows in place: the counter stays at 1 and no
        // second user appears.
        QCOMPARE(store::init_database(db, password), store::InitResult::Ready);
        QCOMPARE(asked, 1);
        QCOMPARE(store::query_value(db, QStringLiteral("SELECT COUNT(*) FROM users")).toLongLong(),
                 1);
        // The seeded row has id 1. A PostgreSQL identity sequence doesn't advance when a row is
        // inserted with an explicit id, so without the adjustment this insert would draw 1 again
        // and hit the primary key.
        QCOMPARE(store::insert_returning_id(
                     db, QStringLiteral("INSERT INTO cafe_settings (cafe_name) VALUES ('x')")),
                 2);
        QCOMPARE(
            store::insert_returning_id(
                db, QStringLiteral("INSERT INTO users (username, password) VALUES ('a', 'b')")),
            2);
    }

    // A database that holds only other programs' tables is refused on either engine, untouched.
    void init_refuses_a_foreign_database_data() { engines(); }
    void init_refuses_a_foreign_database() {
        QFETCH(QString, driver);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(driver);
        QSqlDatabase db = database.connect();
        store::run_unprepared(db, QStringLiteral("CREATE TABLE orders (id integer)"));
        QVERIFY_THROWS_EXCEPTION(
            store::SqlError, store::init_database(db, [] { return std::optional<QString>("x"); }));
        // An empty column list means the table doesn't exist, so the refusal left no users table
        // behind.
        QCOMPARE(store::Dialect::of(db).table_columns(db, QStringLiteral("users")), QStringList());

        // A shared table missing one of the program's columns is refused as well.
        EngineDatabase other(driver);
        QSqlDatabase second = other.connect();
        // This table shares a name with the program's but has no username or password column.
        // Creating the schema around it would leave a database the program can't use.
        store::run_unprepared(second, QStringLiteral("CREATE TABLE users (id integer, name text)"));
        QVERIFY_THROWS_EXCEPTION(store::SqlError, store::init_database(second, [] {
                                     return std::optional<QString>("x");
                                 }));
        QCOMPARE(store::Dialect::of(second).table_columns(second, QStringLiteral("products")),
                 QStringList());
    }

    // The file the program creates keeps the exact schema text older files have for the five
    // tables; what it adds comes after them.
    void file_schema_is_unchanged() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cafe.db"));
        {
            // The inner block destroys the QSqlDatabase copy before removeDatabase runs, as Qt
            // requires.
            const QString name = QUuid::createUuid().toString();
            {
                QSqlDatabase db = store::open_database(name, path);
                QCOMPARE(store::init_database(db, [] { return std::optional<QString>("x"); }),
                         store::InitResult::Ready);
                // Closed before the shell opens the file, so that another process reads a finished
                // database.
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        QProcess shell;
        // Needs the sqlite3 command on the PATH. If it can't be started, waitForFinished returns
        // false and the test fails instead of being skipped.
        shell.start(QStringLiteral("sqlite3"), {path, QStringLiteral(".schema")});
        QVERIFY(shell.waitForFinished(10000));
        // SQLite keeps the text of each CREATE statement, so spacing, line breaks and column order
        // all count here. The sqlite_sequence line comes from SQLite itself, which adds that table
        // when the first AUTOINCREMENT table is made.
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()).trimmed(),
                 kFileSchema + QLatin1Char('\n') + kAddedSchema);
    }

    // The server keeps the file's meanings: 8-byte integers, 8-byte reals, text dates, and ids
    // the server hands out.
    void server_column_types_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("types");
        // Not a type name of the server: the test builds this text by adding " identity" to the
        // data type of such columns.
        const QString id = QStringLiteral("bigint identity");
        const QString date = QStringLiteral("text");
        QTest::newRow("users") << "users" << QStringList{id, "text", "text", "bigint", date};
        QTest::newRow("products") << "products"
                                  << QStringList{id, "text", "double precision", "bigint", date};
        QTest::newRow("invoices") << "invoices"
                                  << QStringList{
                                         id,       "text", "text", "text", "double precision",
                                         "bigint", date};
        QTest::newRow("invoice_items")
            << "invoice_items" << QStringList{id,       "bigint",           "bigint",
                                              "bigint", "double precision", "double precision"};
        QTest::newRow("cafe_settings")
            << "cafe_settings" << QStringList{id, "text", "text", "text", "text", "text", date};
    }
    void server_column_types() {
        QFETCH(QString, table);
        QFETCH(QStringList, types);
        REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(kPostgres);
        QSqlDatabase db = database.connect();
        store::Dialect::of(db).create_schema(db);
        // Ordered by position, so a column that moved fails the comparison just like one whose
        // type changed.
        QSqlQuery columns = store::run_query(
            db,
            QStringLiteral("SELECT data_type, is_identity FROM information_schema.columns "
                           "WHERE table_name = ? ORDER BY ordinal_position"),
            {table});
        QStringList found;
        while (columns.next()) {
            QString type = columns.value(0).toString();
            if (columns.value(1).toString() == QLatin1String("YES")) type += " identity";
            found << type;
        }
        QCOMPARE(found, types);
    }

    // A row inserted without a date gets the moment in UTC, in the file's 19-character form.
    void column_defaults_data() { engines(); }
    void column_defaults() {
        QFETCH(QString, driver);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(driver);
        QSqlDatabase db = database.connect();
        store::Dialect::of(db).create_schema(db);
        // The session's own zone must not leak into the stored text.
        if (driver == kPostgres)
            store::run_unprepared(db, QStringLiteral("SET TimeZone = 'Asia/Tehran'"));
        // The stored text has whole seconds only: a row added at 12:00:00.9 says 12:00:00, which
        // is earlier than the moment noted before the insert. The two seconds on each side absorb
        // that.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
        store::run_query(db, kAddInvoice, {"INV-1", 10.5});
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);
        const QString text =
            store::query_value(db, QStringLiteral("SELECT created_date FROM invoices")).toString();
        QCOMPARE(text.size(), 19);
        QDateTime moment = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(moment.isValid(), qPrintable(text));
        // fromString gives a local time. setTimeZone keeps the clock reading and only declares it
        // UTC; converting instead would shift the moment by the machine's offset.
        moment.setTimeZone(QTimeZone::utc());
        QVERIFY2(moment >= before && moment <= after, qPrintable(text));

        // The other defaults, Persian text included, read back as the file gives them.
        store::run_query(db, QStringLiteral("INSERT INTO cafe_settings (id) VALUES (1)"));
        QSqlQuery settings = store::run_query(
            db, QStringLiteral("SELECT cafe_name, cafe_address, logo_path FROM cafe_settings"));
        QVERIFY(settings.next());
        QCOMPARE(settings.value(0).toString(), store::kDefaultCafeName);
        QCOMPARE(settings.value(1).toString(), QString(""));
        QCOMPARE(settings.value(2).toString(), QString(""));
        store::run_query(
            db, QStringLiteral("INSERT INTO users (username, password) VALUES ('a', 'x')"));
        QCOMPARE(store::query_value(db, QStringLiteral("SELECT is_admin FROM users")).toLongLong(),
                 0);
        // A whole number reads back as the same type on both engines.
        QCOMPARE(store::query_value(db, QStringLiteral("SELECT is_admin FROM users")).typeId(),
                 QMetaType::LongLong);
    }

    void errors_are_classified_by_their_code_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("number");
        QTest::addColumn<store::ErrorKind>("kind");
        // The engine's message alone: on the server without its severity, detail and SQLSTATE.
        QTest::addColumn<QString>("text");
        // The expected texts are the engines' own wording, so a new engine release that rephrases
        // a message can fail these rows while the classification still holds.
        QTest::newRow("sqlite duplicate number")
            << kSqlite << "INV-1" << store::ErrorKind::UniqueViolation
            << "UNIQUE constraint failed: invoices.invoice_number";
        // The null QString is bound as SQL NULL, which breaks the NOT NULL rule. It is a
        // constraint failure too, but it must not be mistaken for a duplicate number.
        QTest::newRow("sqlite missing number")
            << kSqlite << QString() << store::ErrorKind::Other
            << "NOT NULL constraint failed: invoices.invoice_number";
        // The constraint's name is the one PostgreSQL forms by default from table, column and
        // "_key", so naming the constraint in the schema would change this text.
        QTest::newRow("postgres duplicate number")
            << kPostgres << "INV-1" << store::ErrorKind::UniqueViolation
            << "duplicate key value violates unique constraint \"invoices_invoice_number_key\"";
        QTest::newRow("postgres missing number")
            << kPostgres << QString() << store::ErrorKind::Other
            << "null value in column \"invoice_number\" of relation \"invoices\" violates "
               "not-null constraint";
    }
    void errors_are_classified_by_their_code() {
        QFETCH(QString, driver);
        QFETCH(QString, number);
        QFETCH(store::ErrorKind, kind);
        QFETCH(QString, text);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(driver);
        QSqlDatabase db = database.connect();
        const store::Dialect& dialect = store::Dialect::of(db);
        dialect.create_schema(db);
        // This first row gives the duplicate something to collide with; the final count of 1 shows
        // that the failed insert added nothing.
        store::run_query(db, kAddInvoice, {"INV-1", 10.0});
        const store::SqlError error = failure_of(db, kAddInvoice, {number, 20.0});
        QVERIFY2(!error.native_code().isEmpty(), qPrintable(error.text()));
        QCOMPARE(dialect.classify(error), kind);
        QCOMPARE(error.text(), text);
        QCOMPARE(store::query_value(db, QStringLiteral("SELECT count(*) FROM invoices")).toInt(),
                 1);
    }

    // A failed statement inside a transaction is undone back to a savepoint, and the
    // transaction goes on: on the server every later statement would fail otherwise.
    // An amount is bound and read back to the last bit on both engines, so every text made from
    // it is the same.
    void amounts_read_back_exactly_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("server_options");
        QTest::newRow("sqlite") << kSqlite << QByteArray();
        QTest::newRow("postgres") << kPostgres << QByteArray();
        // With this setting PostgreSQL prints doubles with 15 significant digits, turning
        // 0.30000000000000004 into 0.3. The row passes only if reading amounts doesn't depend on
        // the server's default.
        QTest::newRow("postgres set to print fewer digits")
            << kPostgres << QByteArray("-c extra_float_digits=0");
    }
    void amounts_read_back_exactly() {
        QFETCH(QString, driver);
        QFETCH(QByteArray, server_options);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        // qgetenv returns an empty array for an unset variable as well as an empty one, so whether
        // it was set is remembered separately and restored exactly.
        EngineDatabase database(driver);
        // libpq takes the server's settings for a new connection from PGOPTIONS.
        const bool had_options = qEnvironmentVariableIsSet("PGOPTIONS");
        const QByteArray options_before = qgetenv("PGOPTIONS");
        // The environment belongs to the whole process, so the value stays only while the
        // connection is opened; later tests must not inherit it.
        qputenv("PGOPTIONS", server_options);
        QSqlDatabase db = database.connect();
        if (had_options)
            qputenv("PGOPTIONS", options_before);
        else
            qunsetenv("PGOPTIONS");
        store::Dialect::of(db).create_schema(db);
        // Chosen to expose lost digits and range: 0.1 + 0.2 needs 17 significant digits, 2e15 + 1
        // needs 16, 5e-324 is the smallest positive double, and 1e300 lies near the upper end.
        const QList<double> amounts{0.1 + 0.2, 12500.123456789012, 1e300, 5e-324, -7.25, 2e15 + 1};
        for (qsizetype i = 0; i < amounts.size(); ++i)
            store::run_query(db, kAddInvoice, {QStringLiteral("INV-%1").arg(i), amounts[i]});
        QSqlQuery query =
            store::run_query(db, QStringLiteral("SELECT total_amount FROM invoices ORDER BY id"));
        QList<double> read;
        while (query.next()) {
            // The type is checked too, because an amount delivered as text could still convert to
            // the right number.
            QCOMPARE(query.value(0).typeId(), QMetaType::Double);
            read << query.value(0).toDouble();
        }
        QCOMPARE(read, amounts);
    }

    void savepoints_run_unprepared_data() { engines(); }
    void savepoints_run_unprepared() {
        QFETCH(QString, driver);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(driver);
        QSqlDatabase db = database.connect();
        store::Dialect::of(db).create_schema(db);
        {
            store::Transaction transaction(db);
            store::run_query(db, kAddInvoice, {"INV-1", 10.0});
            // Set after INV-1, so rolling back to it undoes only the failed duplicate and keeps
            // the first row.
            store::run_unprepared(db, QStringLiteral("SAVEPOINT line"));
            // The duplicate number makes this insert fail. On PostgreSQL the transaction then
            // rejects further statements until the rollback to the savepoint.
            failure_of(db, kAddInvoice, {"INV-1", 20.0});
            store::run_unprepared(db, QStringLiteral("ROLLBACK TO SAVEPOINT line"));
            store::run_unprepared(db, QStringLiteral("RELEASE SAVEPOINT line"));
            store::run_query(db, kAddInvoice, {"INV-2", 30.0});
            transaction.commit();
        }
        // 10 + 30 = 40. A duplicate that got in would give 60, and a lost INV-1 would give 30.
        QCOMPARE(store::query_value(db, "SELECT sum(total_amount) FROM invoices").toDouble(), 40.0);
    }

    // A second till waits for the first one's write, then gives up with a lock timeout.
    void lock_timeout_is_classified_data() { engines(); }
    void lock_timeout_is_classified() {
        QFETCH(QString, driver);
        if (driver == kPostgres) REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(driver);
        QSqlDatabase first = database.connect();
        QSqlDatabase second = database.connect();
        const store::Dialect& dialect = store::Dialect::of(first);
        dialect.create_schema(first);
        // Inserted outside any transaction, so the row is committed and visible to the second
        // connection.
        store::run_query(first, kAddInvoice, {"INV-1", 10.0});

        // What a new connection sets; the test then shortens the wait.
        if (driver == kSqlite) {
            // Both engines start with the same wait: 5000 milliseconds here and "5s" on the
            // server. Only the second connection is shortened to 200 milliseconds, as it is the
            // one that waits.
            QCOMPARE(store::query_value(second, "PRAGMA busy_timeout").toInt(), 5000);
            store::run_query(second, QStringLiteral("PRAGMA busy_timeout = 200"));
        } else {
            QCOMPARE(
                store::query_value(second, "SELECT current_setting('lock_timeout')").toString(),
                "5s");
            store::run_unprepared(second, QStringLiteral("SET lock_timeout = '200ms'"));
        }
        const QString change =
            QStringLiteral("UPDATE invoices SET total_amount = ? WHERE invoice_number = 'INV-1'");
        // Stays open to the end of the test, so the first update keeps its lock while the second
        // one waits. SQLite locks the whole file for a write, PostgreSQL only the row, which is
        // why both updates aim at the same invoice.
        store::Transaction holding(first);
        store::run_query(first, change, {11.0});
        const store::SqlError error = failure_of(second, change, {12.0});
        QVERIFY2(!error.native_code().isEmpty(), qPrintable(error.text()));
        QCOMPARE(dialect.classify(error), store::ErrorKind::LockTimeout);
    }

    // The tests' server listens on its socket folder alone, never on a TCP port.
    void test_server_has_no_port() {
        REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(kPostgres);
        QSqlDatabase db = database.connect();
        QCOMPARE(store::query_value(db, "SELECT current_setting('listen_addresses')").toString(),
                 QString());
        // Asks about this very connection: the function returns NULL when the client came in
        // through a Unix socket.
        QCOMPARE(store::query_value(db, "SELECT inet_server_addr() IS NULL").toBool(), true);
    }

    // A server connection ended under the program is a lost connection, not a failed statement.
    void lost_connection_is_classified() {
        REQUIRE_POSTGRES_SERVER();
        EngineDatabase database(kPostgres);
        QSqlDatabase first = database.connect();
        QSqlDatabase second = database.connect();
        // Read on the second connection, because it names the server process that serves that
        // connection and is about to be ended from the first.
        const QVariant pid = store::query_value(second, QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(store::query_value(first, QStringLiteral("SELECT pg_terminate_backend(?)"), {pid})
                    .toBool());
        // The second connection learns of its end only when it next sends a statement, so a
        // trivial query is enough to bring the error out.
        const store::SqlError error = failure_of(second, QStringLiteral("SELECT 1"));
        QCOMPARE(store::Dialect::of(second).classify(error), store::ErrorKind::ConnectionLost);
    }

    // A server database made with another collation would order names unlike the file.
    void other_collation_is_refused_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("named");
        // Each row departs from the required locale in one respect. template0 is needed because
        // PostgreSQL refuses a locale that differs from the one of any other template.
        QTest::newRow("collation") << "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C' TEMPLATE template0"
                                   << "C.UTF-8";
        QTest::newRow("character type") << "LC_COLLATE 'C' LC_CTYPE 'C.UTF-8' TEMPLATE template0"
                                        << "C.UTF-8";
        // Both LC settings are 'C' here, so a check of those two alone would accept the database.
        // The ICU provider has to be looked at as well.
        QTest::newRow("ICU") << "LOCALE_PROVIDER icu ICU_LOCALE 'fa' LC_COLLATE 'C' LC_CTYPE 'C' "
                                "TEMPLATE template0"
                             << "ICU fa";
    }
    void other_collation_is_refused() {
        QFETCH(QString, options);
        QFETCH(QString, named);
        REQUIRE_POSTGRES_SERVER();
        // Built directly instead of through EngineDatabase, which has no way to pass creation
        // options. Declared outside the block, it outlives the connection made from it.
        test_support::ServerDatabase other(*test_support::postgres_server(), options);
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = other.connect(name);
            const store::Dialect& dialect = store::Dialect::of(db);
            // Caught by hand because the message matters: it has to quote the locale found and
            // state the one required, so that whoever set up the server can correct it.
            try {
                dialect.create_schema(db);
                QFAIL("a database of another collation was accepted");
            } catch (const store::SqlError& error) {
                QVERIFY2(error.text().contains(QStringLiteral("«%1»").arg(named)),
                         qPrintable(error.text()));
                QVERIFY2(error.text().contains(QStringLiteral("LC_COLLATE 'C' LC_CTYPE 'C'")),
                         qPrintable(error.text()));
            }
            // The refusal must come without leaving any part of the schema, so the users table is
            // absent.
            QCOMPARE(dialect.table_columns(db, QStringLiteral("users")), QStringList());
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};

// Creates a QCoreApplication without a GUI, which Qt needs for finding its SQL driver plugins.
QTEST_GUILESS_MAIN(TestDialect)
#include "tst_dialect.moc"
