// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite file's dialect. The column order and declared types are part of the file format
// that other SQLite tools and older files share, so the statements below must not be reworded.
#include "store/dialect_engines.h"
#include "store/sql.h"

namespace store {
namespace {

// Supplies the SQLite side of Dialect: the CREATE statements, the catalogue queries and the
// reading of SQLite's error codes. The constructor hands the statements and most of the queries to
// the base class, which runs them for schema creation and checks; the overrides cover connection
// setup, error kinds and insert requirements. The base class finds a statement by its position, so
// the lists must keep the order of program_tables() and index_names(). Callers share one instance
// through sqlite_dialect().
const QString kCreateUsers = QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    username TEXT UNIQUE NOT NULL,
    password TEXT NOT NULL,
    is_admin INTEGER DEFAULT 0,
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP
))");

const QString kCreateProducts = QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS products (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL,
    price REAL NOT NULL,
    created_by INTEGER,
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (created_by) REFERENCES users (id)
))");

// CURRENT_TIMESTAMP is UTC in SQLite while timestamp_text writes the local moment it is given, so
// an insert that leaves created_date out stores a different clock's time.
const QString kCreateInvoices = QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_number TEXT UNIQUE NOT NULL,
    customer_name TEXT,
    customer_phone TEXT,
    total_amount REAL NOT NULL,
    created_by INTEGER,
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
    FOREIGN KEY (created_by) REFERENCES users (id)
))");

// Each line carries its own prices, so a sale keeps its amounts after the product is repriced or
// deleted.
const QString kCreateInvoiceItems = QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS invoice_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER,
    product_id INTEGER,
    quantity INTEGER NOT NULL,
    unit_price REAL NOT NULL,
    total_price REAL NOT NULL,
    FOREIGN KEY (invoice_id) REFERENCES invoices (id),
    FOREIGN KEY (product_id) REFERENCES products (id)
))");

const QString kCreateCafeSettings = QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS cafe_settings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    cafe_name TEXT DEFAULT 'نام کافه شما',
    cafe_address TEXT DEFAULT '',
    instagram_id TEXT DEFAULT '',
    phone_number TEXT DEFAULT '',
    logo_path TEXT DEFAULT '',
    created_date TIMESTAMP DEFAULT CURRENT_TIMESTAMP
))");

// The receipt prints the number's last six characters, its time.
const QString kIndexInvoiceNumberTail = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_invoices_number_tail ON invoices "
    "(substr(invoice_number, -6))");

const QString kTableColumns = QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid");
const QString kFindIndex =
    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");

// An unescaped underscore in LIKE matches any character and would also hide a table named
// "sqlitex". The filter drops sqlite_sequence, which AUTOINCREMENT creates.
const QString kStoredTables = QStringLiteral(
    "SELECT name, type = 'view' FROM sqlite_master WHERE type IN ('table', 'view') "
    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
// NOTNULL is an SQLite keyword, hence the quotes. stored_columns reads these four results by
// position.
const QString kStoredColumns =
    QStringLiteral(R"(SELECT name, "notnull", dflt_value, pk FROM pragma_table_info(?))");

// SQLite's result codes (the driver reports the extended ones; the low byte is the primary).
// A busy file is one another connection is writing to, after the busy timeout ran out.
constexpr int kBusy = 5;
constexpr int kReadOnly = 8;
// Both extended codes share the low byte 19 with other constraint failures such as NOT NULL, so
// classify must compare them whole.
constexpr int kConstraintPrimaryKey = 1555;
constexpr int kConstraintUnique = 2067;

class SqliteDialect final : public Dialect {
  public:
    SqliteDialect()
        : Dialect({kCreateUsers, kCreateProducts, kCreateInvoices, kCreateInvoiceItems,
                   kCreateCafeSettings},
                  {kIndexInvoiceDates, kIndexInvoiceItems, kIndexInvoiceNumberTail}, kTableColumns,
                  kFindIndex, kStoredTables) {}

    Engine engine() const override { return Engine::Sqlite; }

    void check_database(const QSqlDatabase&) const override {}

    QString connect_options() const override { return QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"); }
    // Foreign keys stay off: the program deletes products and users whose sales remain.
    void prepare_connection(const QSqlDatabase& db) const override {
        run_query(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    }

    ErrorKind classify(const SqlError& error) const override {
        bool numeric = false;
        const int code = error.native_code().toInt(&numeric);
        if (!numeric) return ErrorKind::Other;
        if (code == kConstraintUnique || code == kConstraintPrimaryKey)
            return ErrorKind::UniqueViolation;
        // Extended codes keep the primary in the low byte: 261 & 0xff is 5, a busy file.
        const int primary = code & 0xff;
        if (primary == kBusy) return ErrorKind::LockTimeout;
        if (primary == kReadOnly) return ErrorKind::ReadOnly;
        return ErrorKind::Other;
    }

    QList<StoredColumn> stored_columns(const QSqlDatabase& db,
                                       const QString& table) const override {
        QSqlQuery query = run_query(db, kStoredColumns, {table});
        QList<StoredColumn> columns;
        while (query.next()) {
            const bool not_null = query.value(1).toInt() != 0;
            // dflt_value is the default's SQL text, null only when none is declared; DEFAULT ''
            // arrives as two quote characters and counts as a default. In invoices this leaves
            // invoice_number and total_amount as the columns that need a value.
            const bool has_default = !query.value(2).isNull();
            const bool key = query.value(3).toInt() != 0;
            columns.append({query.value(0).toString(), not_null && !has_default && !key});
        }
        return columns;
    }
};

}  // namespace

const Dialect& sqlite_dialect() {
    // Built on the first call and kept until the program ends, so the returned reference can be
    // held.
    static const SqliteDialect dialect;
    return dialect;
}

}  // namespace store
