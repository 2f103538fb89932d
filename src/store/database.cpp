// SPDX-License-Identifier: GPL-3.0-or-later
// Schema and seeding. The column order and declared types are part of the file format that
// other SQLite tools and older files share, so the statements below must not be reworded.
#include "store/database.h"

#include "store/cafe_settings.h"
#include "store/password.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <QSqlError>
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

const QString kFindAdmin = QStringLiteral("SELECT 1 FROM users WHERE username = ?");

const QString kSeedAdmin =
    QStringLiteral("INSERT OR IGNORE INTO users (username, password, is_admin) VALUES (?, ?, 1)");

const QString kSeedSettings =
    QStringLiteral("INSERT OR IGNORE INTO cafe_settings (id, cafe_name) VALUES (1, ?)");

}  // namespace

QSqlDatabase open_database(const QString& connection_name, const QString& path) {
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

InitResult init_database(const QSqlDatabase& db, const SeedPasswordSource& seed_password) {
    for (const QString* statement :
         std::array{&kCreateUsers, &kCreateProducts, &kCreateInvoices, &kCreateInvoiceItems,
                    &kCreateCafeSettings, &kIndexInvoiceDates, &kIndexInvoiceItems}) {
        run_query(db, *statement);
    }
    // Only a file without an "admin" account needs the seed password; asking for it on every
    // start would be pointless, since INSERT OR IGNORE keeps the stored account.
    QString digest;
    if (query_value(db, kFindAdmin, {kAdminUsername}).isNull()) {
        const std::optional<QString> password = seed_password();
        if (!password) return InitResult::Cancelled;
        digest = hash_password(*password);
    }
    Transaction transaction(db);
    if (!digest.isEmpty()) run_query(db, kSeedAdmin, {kAdminUsername, digest});
    run_query(db, kSeedSettings, {kDefaultCafeName});
    transaction.commit();
    return InitResult::Ready;
}

}  // namespace store
