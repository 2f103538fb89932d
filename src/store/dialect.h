// SPDX-License-Identifier: GPL-3.0-or-later
// What differs between the two database engines (SQLite, PostgreSQL), found from the driver.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace store {

class SqlError;

enum class Engine { Sqlite, Postgres };

// The kinds of failure the program answers differently, read from the engine's own error code.
enum class ErrorKind { Other, UniqueViolation, LockTimeout, ConnectionLost, ReadOnly };

class Dialect {
  public:
    virtual ~Dialect() = default;
    Dialect(const Dialect&) = delete;
    Dialect& operator=(const Dialect&) = delete;

    // The dialect of a driver name ("QSQLITE", "QPSQL"); throws SqlError for any other driver.
    static const Dialect& for_driver(const QString& driver_name);
    static const Dialect& of(const QSqlDatabase& db) { return for_driver(db.driverName()); }

    virtual Engine engine() const = 0;

    // The statements that create the five tables (users, products, invoices, invoice_items,
    // cafe_settings) and then the indexes, each a no-op where its object exists.
    QStringList schema_statements() const;
    // The table's or index's CREATE statement; an empty text for a name that is none of them.
    QString create_table(const QString& table) const;
    QString create_index(const QString& index) const;
    QStringList index_names() const;

    // Refuses a database the program cannot keep its promises on (on a server: another
    // collation than C, which would order and compare names unlike the file). Throws SqlError
    // with a message for the user.
    virtual void check_database(const QSqlDatabase& db) const = 0;
    // Checks the database, then creates what is missing of the schema in one transaction.
    // Throws SqlError, with nothing created.
    void create_schema(const QSqlDatabase& db) const;
    // The program's columns and indexes the database lacks, as "table.column" and "index"
    // texts; empty when the schema is whole. Throws SqlError when it cannot be read.
    QStringList missing_schema(const QSqlDatabase& db) const;
    // The columns of `table` in their order (none when it is missing). Throws SqlError.
    QStringList table_columns(const QSqlDatabase& db, const QString& table) const;
    // Whether the named index exists. Throws SqlError.
    bool has_index(const QSqlDatabase& db, const QString& index) const;

    // The connect options to set before opening, and what a new connection runs once open.
    virtual QString connect_options() const = 0;
    virtual void prepare_connection(const QSqlDatabase& db) const = 0;

    // The kind of a failure, from the engine's native code carried by the error.
    virtual ErrorKind classify(const SqlError& error) const = 0;

    // The file's form of a statement or the server's, for the few statements that need a twin;
    // the file's text stays exactly what it always was.
    const QString& twin(const QString& file_form, const QString& server_form) const {
        return engine() == Engine::Sqlite ? file_form : server_form;
    }

    // The tables and views the database holds besides the engine's own catalogue.
    struct StoredTable {
        QString name;
        bool is_view = false;
    };
    QList<StoredTable> stored_tables(const QSqlDatabase& db) const;
    // A table's columns in order, each with whether an insert that leaves it out fails (NOT NULL
    // without a default, and not the key the engine fills in). Throws SqlError.
    struct StoredColumn {
        QString name;
        bool needs_value = false;
    };
    virtual QList<StoredColumn> stored_columns(const QSqlDatabase& db,
                                               const QString& table) const = 0;

  protected:
    // The engine's CREATE TABLE statements in the order of program_tables(), its CREATE INDEX
    // statements in the order of index_names(), and its three catalogue queries: a table's column
    // names in order, a row when an index of that name exists, and the stored tables and views
    // by name with whether each is a view.
    Dialect(QStringList create_tables, QStringList create_indexes, QString table_columns_query,
            QString find_index_query, QString stored_tables_query);

  private:
    QStringList m_create_tables;
    QStringList m_create_indexes;
    QString m_table_columns_query;
    QString m_find_index_query;
    QString m_stored_tables_query;
};

}  // namespace store
