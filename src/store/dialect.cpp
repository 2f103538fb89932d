// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the dialect from the driver, and what both engines share: the schema's names and checks.
#include "store/dialect.h"

#include "store/database.h"
#include "store/dialect_engines.h"
#include "store/sql.h"
#include "store/transaction.h"

namespace store {
namespace {

// The indexes, in the order they are created. The invoice list, the reports and the dashboard
// filter by time, join lines to their invoice and find a number by its last six characters;
// with ten years of sales they must not scan. An index changes none of the tables.
const QStringList& index_list() {
    static const QStringList names{
        QStringLiteral("idx_invoices_created_date"),
        QStringLiteral("idx_invoice_items_invoice_id"),
        QStringLiteral("idx_invoices_number_tail"),
    };
    return names;
}

}  // namespace

Dialect::Dialect(QStringList create_tables, QStringList create_indexes, QString table_columns_query,
                 QString find_index_query, QString stored_tables_query)
    : m_create_tables(std::move(create_tables)),
      m_create_indexes(std::move(create_indexes)),
      m_table_columns_query(std::move(table_columns_query)),
      m_find_index_query(std::move(find_index_query)),
      m_stored_tables_query(std::move(stored_tables_query)) {}

const Dialect& Dialect::for_driver(const QString& driver_name) {
    if (driver_name == QLatin1String("QSQLITE")) return sqlite_dialect();
    if (driver_name == QLatin1String("QPSQL")) return postgres_dialect();
    throw SqlError(QStringLiteral("unsupported database driver: ") + driver_name);
}

QStringList Dialect::schema_statements() const { return m_create_tables + m_create_indexes; }

QString Dialect::create_table(const QString& table) const {
    const QList<ProgramTable> tables = program_tables();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (tables[i].name == table) return m_create_tables.value(i);
    }
    return {};
}

QString Dialect::create_index(const QString& index) const {
    const qsizetype position = index_list().indexOf(index);
    return position < 0 ? QString() : m_create_indexes.value(position);
}

QStringList Dialect::index_names() const { return index_list(); }

void Dialect::create_schema(const QSqlDatabase& db) const {
    check_database(db);
    Transaction transaction(db);
    for (const QString& statement : schema_statements()) run_unprepared(db, statement);
    transaction.commit();
}

QStringList Dialect::missing_schema(const QSqlDatabase& db) const {
    QStringList missing;
    for (const ProgramTable& table : program_tables()) {
        const QStringList found = table_columns(db, table.name);
        for (const QString& column : table.columns) {
            if (!found.contains(column)) missing << table.name + QLatin1Char('.') + column;
        }
    }
    for (const QString& index : index_list()) {
        if (!has_index(db, index)) missing << index;
    }
    return missing;
}

QStringList Dialect::table_columns(const QSqlDatabase& db, const QString& table) const {
    QSqlQuery query = run_query(db, m_table_columns_query, {table});
    QStringList columns;
    while (query.next()) columns << query.value(0).toString();
    return columns;
}

QList<Dialect::StoredTable> Dialect::stored_tables(const QSqlDatabase& db) const {
    QSqlQuery query = run_query(db, m_stored_tables_query);
    QList<StoredTable> tables;
    while (query.next()) tables.append({query.value(0).toString(), query.value(1).toBool()});
    return tables;
}

bool Dialect::has_index(const QSqlDatabase& db, const QString& index) const {
    return !query_value(db, m_find_index_query, {index}).isNull();
}

}  // namespace store
