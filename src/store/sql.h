// SPDX-License-Identifier: GPL-3.0-or-later
// Running fixed SQL texts with bound values; a failure becomes an SqlError carrying the engine's
// own message (for example "UNIQUE constraint failed: invoices.invoice_number") and its native
// code (SQLite's extended result code, PostgreSQL's SQLSTATE), which store::Dialect classifies.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <stdexcept>

class QSqlDriver;

namespace store {

class SqlError : public std::runtime_error {
  public:
    explicit SqlError(const QString& text, const QString& native_code = {},
                      bool connection_open = true);
    QString text() const { return m_text; }
    QString native_code() const { return m_native_code; }
    // False when the connection was found closed after the failure (the server went away).
    bool connection_open() const { return m_connection_open; }

  private:
    QString m_text;
    QString m_native_code;
    bool m_connection_open;
};

// The engine's own message for the failure (on a server its first line alone, without the
// severity, the detail lines or the SQLSTATE), or Qt's when the engine gave none.
QString engine_text(const QSqlError& error);

// The failure of a statement or a transaction on the connection of `driver`, as thrown: a lost
// connection to the server (Dialect::classify) reads "ارتباط با سرور قطع شد: {error}".
SqlError failure_of(const QSqlDriver* driver, const QSqlError& error);

// A fixed statement prepared once and run many times, as a long loop of inserts does. On a server
// it is prepared once for the connection's life and run by name (store/server_statements.h).
class PreparedQuery {
  public:
    // Throws SqlError when the statement cannot be prepared. A till's server connection lost
    // between statements is opened again first (store::reconnect_if_lost).
    PreparedQuery(const QSqlDatabase& db, const QString& sql);
    // Binds `values` to the "?" placeholders in order and runs the statement; the query comes
    // back positioned before its first row. Throws SqlError when it fails.
    QSqlQuery& run(const QVariantList& values = {});

  private:
    QSqlQuery m_query;
    QString m_server_statement;  // the server's name for it, when it is prepared there
};

// Prepares `sql`, binds `values` to its "?" placeholders in order, runs it and returns the
// query positioned before its first row.
QSqlQuery run_query(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Runs `sql` without preparing it, for what PostgreSQL cannot prepare: DDL, SAVEPOINT, SET.
void run_unprepared(const QSqlDatabase& db, const QString& sql);

// Runs an INSERT and returns the id of the row it added, on either engine (the server is asked
// for it with RETURNING id; its driver knows no last insert id). Throws SqlError.
qint64 insert_returning_id(const QSqlDatabase& db, const QString& sql,
                           const QVariantList& values = {});

// A value read from a column as both engines give it: the server's driver reads a bigint at or
// above zero as an unsigned number, the file's as a signed one; this gives the signed one. Any
// other value comes back as it is.
QVariant same_on_both_engines(const QVariant& value);

// The first column of the first row (as same_on_both_engines gives it), or a null value when
// there is no row.
QVariant query_value(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

}  // namespace store
