// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the dialect from the driver, and what both engines share: the indexes and the checks.
#include "store/dialect.h"

#include "store/database.h"
#include "store/dialect_engines.h"
#include "store/sql.h"
#include "store/transaction.h"

namespace store {
namespace {

struct NamedIndex {
    QString name;
    QString create;
};

// The invoice list, the reports and the dashboard filter by time and join lines to their
// invoice; with ten years of sales they must not scan. An index changes none of the tables, and
// older files simply gain it. Both engines take the same text.
const QList<NamedIndex>& indexes() {
    static const QList<NamedIndex> all{
        {QStringLiteral("idx_invoices_created_date"),
         QStringLiteral(
             "CREATE INDEX IF NOT EXISTS idx_invoices_created_date ON invoices (created_date)")},
        {QStringLiteral("idx_invoice_items_invoice_id"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_invoice_items_invoice_id ON invoice_items "
                        "(invoice_id)")},
    };
    return all;
}

}  // namespace

Dialect::Dialect(QStringList create_tables, QString table_columns_query, QString find_index_query)
    : m_create_tables(std::move(create_tables)),
      m_table_columns_query(std::move(table_columns_query)),
      m_find_index_query(std::move(find_index_query)) {}

const Dialect& Dialect::for_driver(const QString& driver_name) {
    if (driver_name == QLatin1String("QSQLITE")) return sqlite_dialect();
    if (driver_name == QLatin1String("QPSQL")) return postgres_dialect();
    throw SqlError(QStringLiteral("unsupported database driver: ") + driver_name);
}

QStringList Dialect::schema_statements() const {
    QStringList statements = m_create_tables;
    for (const NamedIndex& index : indexes()) statements << index.create;
    return statements;
}

QString Dialect::create_table(const QString& table) const {
    const QList<ProgramTable> tables = program_tables();
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (tables[i].name == table) return m_create_tables.value(i);
    }
    return {};
}

QString Dialect::create_index(const QString& index) const {
    for (const NamedIndex& statement : indexes()) {
        if (statement.name == index) return statement.create;
    }
    return {};
}

QStringList Dialect::index_names() const {
    QStringList names;
    for (const NamedIndex& index : indexes()) names << index.name;
    return names;
}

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
    for (const NamedIndex& index : indexes()) {
        if (!has_index(db, index.name)) missing << index.name;
    }
    return missing;
}

QStringList Dialect::table_columns(const QSqlDatabase& db, const QString& table) const {
    QSqlQuery query = run_query(db, m_table_columns_query, {table});
    QStringList columns;
    while (query.next()) columns << query.value(0).toString();
    return columns;
}

bool Dialect::has_index(const QSqlDatabase& db, const QString& index) const {
    return !query_value(db, m_find_index_query, {index}).isNull();
}

}  // namespace store
