// SPDX-License-Identifier: GPL-3.0-or-later
// Schema and seeding; the CREATE statements themselves are the file's dialect's
// (dialect_sqlite.cpp).
#include "store/database.h"

#include "store/added_tables.h"
#include "store/background_query.h"
#include "store/cafe_settings.h"
#include "store/dialect.h"
#include "store/password.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <array>

namespace store {
namespace {

constexpr char kUseWriteAheadLog[] = "PRAGMA journal_mode = WAL";
// As the program's connection has it (Dialect::connect_options).
constexpr int kBusyTimeoutMs = 5000;

const QString kFindAdmin = QStringLiteral("SELECT 1 FROM users WHERE username = ?");
const QString kFindSettingsRow = QStringLiteral("SELECT 1 FROM cafe_settings WHERE id = 1");

const QString kSeedAdmin =
    QStringLiteral("INSERT OR IGNORE INTO users (username, password, is_admin) VALUES (?, ?, 1)");
const QString kSeedAdminServer = QStringLiteral(
    "INSERT INTO users (username, password, is_admin) VALUES (?, ?, 1) ON CONFLICT DO NOTHING");

const QString kSeedSettings =
    QStringLiteral("INSERT OR IGNORE INTO cafe_settings (id, cafe_name) VALUES (1, ?)");
const QString kSeedSettingsServer = QStringLiteral(
    "INSERT INTO cafe_settings (id, cafe_name) VALUES (1, ?) ON CONFLICT DO NOTHING");
// A row given its id leaves the server's identity sequence behind; the next row the program
// adds would take that id again.
const QString kMoveSettingsSequence = QStringLiteral(
    "SELECT setval(pg_get_serial_sequence('cafe_settings', 'id'), "
    "(SELECT max(id) FROM cafe_settings))");

struct TableSchema {
    QString name;
    QStringList columns;
};

// The five tables in the order they are created, with the columns the program reads and writes.
const std::array<TableSchema, 5>& schema() {
    static const std::array<TableSchema, 5> tables{{
        {QStringLiteral("users"), {"id", "username", "password", "is_admin", "created_date"}},
        {QStringLiteral("products"), {"id", "name", "price", "created_by", "created_date"}},
        {QStringLiteral("invoices"),
         {"id", "invoice_number", "customer_name", "customer_phone", "total_amount", "created_by",
          "created_date"}},
        {QStringLiteral("invoice_items"),
         {"id", "invoice_id", "product_id", "quantity", "unit_price", "total_price"}},
        {QStringLiteral("cafe_settings"),
         {"id", "cafe_name", "cafe_address", "instagram_id", "phone_number", "logo_path",
          "created_date"}},
    }};
    return tables;
}

// What the file already holds of the program's schema and seed rows.
struct Inventory {
    QList<const TableSchema*> missing_tables;
    QStringList missing_indexes;
    // The added tables that are missing, or lack one of their indexes.
    QList<const AddedTable*> missing_added_tables;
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
    QStringList found;
    QStringList needing_values;
    for (const Dialect::StoredColumn& column : Dialect::of(db).stored_columns(db, table.name)) {
        found << column.name;
        if (!table.columns.contains(column.name) && column.needs_value)
            needing_values << column.name;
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
    const Dialect& dialect = Dialect::of(db);
    QStringList tables;
    QStringList added;  // the added tables are the program's too, beside the five
    for (const Dialect::StoredTable& stored : dialect.stored_tables(db)) {
        if (stored.is_view) {
            for (const TableSchema& table : schema()) {
                if (table.name == stored.name)
                    refuse(QStringLiteral("%1 is a view, not a table").arg(stored.name));
            }
            if (is_added_table(stored.name))
                refuse(QStringLiteral("%1 is a view, not a table").arg(stored.name));
            continue;
        }
        if (is_added_table(stored.name)) {
            added << stored.name;
            continue;
        }
        tables << stored.name;
    }
    Inventory inventory;
    for (const AddedTable& table : added_tables()) {
        if (added.contains(table.name)) check_columns(db, {table.name, table.column_names()});
    }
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
    for (const QString& index : dialect.index_names()) {
        if (!dialect.has_index(db, index)) inventory.missing_indexes << index;
    }
    for (const AddedTable& table : added_tables()) {
        bool whole = added.contains(table.name);
        for (const QString& index : table.index_names()) {
            if (whole && !dialect.has_index(db, index)) whole = false;
        }
        if (!whole) inventory.missing_added_tables << &table;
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
            run_unprepared(db, statement);
        } catch (const SqlError&) {
        }
    }
}

// Creates what is missing of the added tables; in the caller's transaction when there is one.
void create_added_tables(const QSqlDatabase& db, const QList<const AddedTable*>& tables) {
    for (const AddedTable* table : tables) {
        for (const QString& statement : added_table_statements(db, *table))
            run_unprepared(db, statement);
    }
}

// The same for a file whose five tables are whole. A file that cannot be written (a read-only
// copy) still opens without them: it takes no sale anyway.
void add_missing_tables(const QSqlDatabase& db, const QList<const AddedTable*>& tables) {
    if (tables.isEmpty()) return;
    try {
        Transaction transaction(db);
        create_added_tables(db, tables);
        transaction.commit();
    } catch (const SqlError& failure) {
        if (Dialect::of(db).classify(failure) != ErrorKind::ReadOnly) throw;
    }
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
    const Dialect& dialect = Dialect::of(db);
    db.setConnectOptions(dialect.connect_options());
    if (!db.open()) {
        const QString text = db.lastError().databaseText();
        throw SqlError(text.isEmpty() ? db.lastError().text() : text);
    }
    dialect.prepare_connection(db);
    return db;
}

void use_write_ahead_log(const QSqlDatabase& db) {
    try {
        run_query(db, QString::fromLatin1(kUseWriteAheadLog));
    } catch (const SqlError&) {
        // A read-only file keeps its rollback journal; it takes no sale anyway.
    }
}

void WriteAheadLogSwitch::start(const QString& path) {
    finish();
    m_done = std::async(std::launch::async, [this, file = QFile::encodeName(path)] {
                 sqlite3* handle = nullptr;
                 if (sqlite3_open_v2(file.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) ==
                     SQLITE_OK) {
                     sqlite3_busy_timeout(handle, kBusyTimeoutMs);
                     sqlite3_exec(handle, kUseWriteAheadLog, nullptr, nullptr, nullptr);
                     // A read opens the log, which this connection then keeps open.
                     sqlite3_exec(handle, "PRAGMA schema_version", nullptr, nullptr, nullptr);
                 }
                 // A file that refused (read-only, or held by another program for longer than
                 // the busy timeout) keeps its journal; it is switched at the next start.
                 m_handle = handle;
             }).share();
}

void WriteAheadLogSwitch::wait() const {
    if (m_done.valid()) m_done.wait();
}

void WriteAheadLogSwitch::finish() {
    wait();
    m_done = {};
    if (m_handle) sqlite3_close(m_handle);
    m_handle = nullptr;
}

void return_to_rollback_journal(const QSqlDatabase& db) {
    // A read first: a connection learns that another one has switched the file only when it
    // next reads it.
    query_value(db, QStringLiteral("PRAGMA schema_version"));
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
        add_missing_tables(db, inventory.missing_added_tables);
        if (inventory.missing_indexes.isEmpty()) return InitResult::Ready;
        QStringList statements;
        for (const QString& index : inventory.missing_indexes)
            statements << Dialect::of(db).create_index(index);
        if (run_index_build) {
            run_index_build([connection = db.connectionName(), statements] {
                try {
                    with_own_connection(connection, [&](const QSqlDatabase& own) {
                        build_indexes(own, statements);
                    });
                } catch (const SqlError&) {
                    // Opened without them, as a file that cannot take them is.
                }
            });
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
    const Dialect& dialect = Dialect::of(db);
    Transaction transaction(db);
    for (const TableSchema* table : inventory.missing_tables)
        run_unprepared(db, dialect.create_table(table->name));
    for (const QString& index : inventory.missing_indexes)
        run_unprepared(db, dialect.create_index(index));
    create_added_tables(db, inventory.missing_added_tables);
    if (!inventory.has_admin)
        run_query(db, dialect.twin(kSeedAdmin, kSeedAdminServer), {kAdminUsername, digest});
    if (!inventory.has_settings_row) {
        run_query(db, dialect.twin(kSeedSettings, kSeedSettingsServer), {kDefaultCafeName});
        if (dialect.engine() == Engine::Postgres) run_query(db, kMoveSettingsSequence);
    }
    transaction.commit();
    return InitResult::Ready;
}

}  // namespace store
