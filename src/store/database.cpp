// SPDX-License-Identifier: GPL-3.0-or-later
// Schema and seeding. The column order and declared types are part of the file format that
// other SQLite tools and older files share, so the statements below must not be reworded.
#include "store/database.h"

#include "store/cafe_settings.h"
#include "store/password.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>
#include <array>

namespace store {
namespace {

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

// The invoice list, the reports and the dashboard filter by time and join lines to their
// invoice; with ten years of sales they must not scan. An index changes none of the tables, and
// older files simply gain it.
const QString kIndexInvoiceDates = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_invoices_created_date ON invoices (created_date)");
const QString kIndexInvoiceItems = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_invoice_items_invoice_id ON invoice_items (invoice_id)");
// The invoice list finds a number by its last six digits, the time part printed on the receipt.
const QString kIndexInvoiceNumberTail = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_invoices_number_tail ON invoices "
    "(substr(invoice_number, -6))");

const QString kFindAdmin = QStringLiteral("SELECT 1 FROM users WHERE username = ?");
const QString kFindSettingsRow = QStringLiteral("SELECT 1 FROM cafe_settings WHERE id = 1");

const QString kSeedAdmin =
    QStringLiteral("INSERT OR IGNORE INTO users (username, password, is_admin) VALUES (?, ?, 1)");

const QString kSeedSettings =
    QStringLiteral("INSERT OR IGNORE INTO cafe_settings (id, cafe_name) VALUES (1, ?)");

const QString kFileTables = QStringLiteral(
    "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
    "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
const QString kTableColumns =
    QStringLiteral(R"(SELECT name, "notnull", dflt_value, pk FROM pragma_table_info(?))");
const QString kFindIndex =
    QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");

struct TableSchema {
    QString name;
    const QString* create;
    QStringList columns;
};

// The five tables in the order they are created, with the columns the program reads and writes.
const std::array<TableSchema, 5>& schema() {
    static const std::array<TableSchema, 5> tables{{
        {QStringLiteral("users"),
         &kCreateUsers,
         {"id", "username", "password", "is_admin", "created_date"}},
        {QStringLiteral("products"),
         &kCreateProducts,
         {"id", "name", "price", "created_by", "created_date"}},
        {QStringLiteral("invoices"),
         &kCreateInvoices,
         {"id", "invoice_number", "customer_name", "customer_phone", "total_amount", "created_by",
          "created_date"}},
        {QStringLiteral("invoice_items"),
         &kCreateInvoiceItems,
         {"id", "invoice_id", "product_id", "quantity", "unit_price", "total_price"}},
        {QStringLiteral("cafe_settings"),
         &kCreateCafeSettings,
         {"id", "cafe_name", "cafe_address", "instagram_id", "phone_number", "logo_path",
          "created_date"}},
    }};
    return tables;
}

struct IndexSchema {
    QString name;
    const QString* create;
};

const std::array<IndexSchema, 3>& indexes() {
    static const std::array<IndexSchema, 3> all{{
        {QStringLiteral("idx_invoices_created_date"), &kIndexInvoiceDates},
        {QStringLiteral("idx_invoice_items_invoice_id"), &kIndexInvoiceItems},
        {QStringLiteral("idx_invoices_number_tail"), &kIndexInvoiceNumberTail},
    }};
    return all;
}

// What the file already holds of the program's schema and seed rows.
struct Inventory {
    QList<const TableSchema*> missing_tables;
    QList<const IndexSchema*> missing_indexes;
    bool has_admin = false;
    bool has_settings_row = false;

    bool has_everything_but_indexes() const {
        return missing_tables.isEmpty() && has_admin && has_settings_row;
    }
};

[[noreturn]] void refuse(const QString& reason) {
    throw SqlError(QStringLiteral("the file is not a database of this program: ") + reason);
}

// A table the program shares must have every column the program uses; a column of its own is
// welcome as long as the program's inserts, which do not name it, can leave it out.
void check_columns(const QSqlDatabase& db, const TableSchema& table) {
    QSqlQuery columns = run_query(db, kTableColumns, {table.name});
    QStringList found;
    QStringList needing_values;
    while (columns.next()) {
        const QString name = columns.value(0).toString();
        found << name;
        const bool not_null = columns.value(1).toInt() != 0;
        const bool has_default = !columns.value(2).isNull();
        const bool key = columns.value(3).toInt() != 0;
        if (!table.columns.contains(name) && not_null && !has_default && !key) {
            needing_values << name;
        }
    }
    QStringList missing;
    for (const QString& column : table.columns) {
        if (!found.contains(column)) missing << column;
    }
    if (!missing.isEmpty()) {
        refuse(QStringLiteral("the table %1 has no column %2")
                   .arg(table.name, missing.join(QStringLiteral(", "))));
    }
    if (!needing_values.isEmpty()) {
        refuse(QStringLiteral("the table %1 has a column %2 that needs a value and has no default")
                   .arg(table.name, needing_values.join(QStringLiteral(", "))));
    }
}

// Reads the file's schema and seed rows without writing anything; refuses a file that other
// programs' tables fill, or whose shared tables lack the program's columns.
Inventory take_inventory(const QSqlDatabase& db) {
    QSqlQuery listed = run_query(db, kFileTables);
    QStringList tables;
    while (listed.next()) {
        const QString name = listed.value(0).toString();
        if (listed.value(1).toString() != QStringLiteral("table")) {
            for (const TableSchema& table : schema()) {
                if (table.name == name)
                    refuse(QStringLiteral("%1 is a view, not a table").arg(name));
            }
            continue;
        }
        tables << name;
    }
    Inventory inventory;
    bool shares_a_table = false;
    for (const TableSchema& table : schema()) {
        if (!tables.contains(table.name)) {
            inventory.missing_tables << &table;
            continue;
        }
        shares_a_table = true;
        check_columns(db, table);
    }
    if (!tables.isEmpty() && !shares_a_table) {
        refuse(QStringLiteral("it holds none of the tables users, products, invoices, "
                              "invoice_items and cafe_settings, but %1")
                   .arg(tables.join(QStringLiteral(", "))));
    }
    for (const IndexSchema& index : indexes()) {
        if (query_value(db, kFindIndex, {index.name}).isNull()) inventory.missing_indexes << &index;
    }
    inventory.has_admin = tables.contains(QStringLiteral("users")) &&
                          !query_value(db, kFindAdmin, {kAdminUsername}).isNull();
    inventory.has_settings_row = tables.contains(QStringLiteral("cafe_settings")) &&
                                 !query_value(db, kFindSettingsRow).isNull();
    return inventory;
}

// SQLite creates a missing file readable by everyone; the file is made first, for its owner only,
// and SQLite gives its journals the same mode. An existing file keeps its mode.
void create_private_file(const QString& path) {
    if (path.isEmpty() || path == QLatin1String(":memory:") ||
        path.startsWith(QLatin1String("file:")))
        return;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) ::close(fd);  // otherwise it exists, or SQLite reports why it cannot be made
}

// The indexes only make the lists and reports fast; a file that cannot take them (a read-only
// copy) is still opened without them.
void build_indexes(const QSqlDatabase& db, const QStringList& statements) {
    for (const QString& statement : statements) {
        try {
            run_query(db, statement);
        } catch (const SqlError&) {
        }
    }
}

// The same on a connection of its own, for a worker.
void build_indexes(const QString& path, const QStringList& statements) {
    const QString name = QStringLiteral("index-build-") + QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) build_indexes(db, statements);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

QList<ProgramTable> program_tables() {
    QList<ProgramTable> tables;
    for (const TableSchema& table : schema()) tables.append({table.name, table.columns});
    return tables;
}

QSqlDatabase open_database(const QString& connection_name, const QString& path) {
    create_private_file(path);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QString text = db.lastError().databaseText();
        throw SqlError(text.isEmpty() ? db.lastError().text() : text);
    }
    run_query(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    return db;
}

void use_write_ahead_log(const QSqlDatabase& db) {
    try {
        run_query(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (const SqlError&) {
        // A read-only file keeps its rollback journal; it takes no sale anyway.
    }
}

void return_to_rollback_journal(const QSqlDatabase& db) {
    const QString mode = query_value(db, QStringLiteral("PRAGMA journal_mode")).toString();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) return;
    run_query(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const QString now = query_value(db, QStringLiteral("PRAGMA journal_mode = DELETE")).toString();
    if (now.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        throw SqlError(QStringLiteral("the file stays in %1 mode").arg(now));
}

bool has_unfinished_writes(const QString& path) {
    for (const char* companion : {"-journal", "-wal"}) {
        if (QFileInfo(path + QLatin1String(companion)).size() > 0) return true;
    }
    return false;
}

InitResult init_database(const QSqlDatabase& db, const SeedPasswordSource& seed_password,
                         const IndexBuildRunner& run_index_build) {
    // Everything is looked at before anything is written: a file that is not ours is refused
    // untouched, and a complete file is only read, so a read-only copy opens.
    const Inventory inventory = take_inventory(db);
    if (inventory.has_everything_but_indexes()) {
        if (inventory.missing_indexes.isEmpty()) return InitResult::Ready;
        QStringList statements;
        for (const IndexSchema* index : inventory.missing_indexes) statements << *index->create;
        if (run_index_build) {
            run_index_build(
                [path = db.databaseName(), statements] { build_indexes(path, statements); });
        } else {
            build_indexes(db, statements);
        }
        return InitResult::Ready;
    }
    // Only a file without an "admin" account needs the seed password.
    QString digest;
    if (!inventory.has_admin) {
        const std::optional<QString> password = seed_password();
        if (!password) return InitResult::Cancelled;
        digest = hash_password(*password);
    }
    // The tables, indexes and seed rows come in one transaction: a failure anywhere leaves the
    // file as it was found.
    Transaction transaction(db);
    for (const TableSchema* table : inventory.missing_tables) run_query(db, *table->create);
    for (const IndexSchema* index : inventory.missing_indexes) run_query(db, *index->create);
    if (!inventory.has_admin) run_query(db, kSeedAdmin, {kAdminUsername, digest});
    if (!inventory.has_settings_row) run_query(db, kSeedSettings, {kDefaultCafeName});
    transaction.commit();
    return InitResult::Ready;
}

}  // namespace store
