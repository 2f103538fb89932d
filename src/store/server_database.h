// SPDX-License-Identifier: GPL-3.0-or-later
// A PostgreSQL database: where it is (read from a postgresql:// URL), a connection to it, and
// whether it is still empty.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace store {

// The parts of `postgresql://user@host:port/database?key=value&...` (or the Unix-socket form
// `postgresql:///database?host=/run/postgresql`). Never a password: libpq reads it from
// PGPASSFILE or ~/.pgpass, or it is given beside the location (a masked prompt).
struct ServerLocation {
    QString host;  // a host name, or the folder of a Unix socket; empty: libpq's default
    int port = -1;
    QString database;
    QString user;
    // Further libpq connection keywords ("sslmode=require"), each "key=value".
    QStringList options;

    // The location as the user may see it (it holds no password).
    QString shown() const;
    // A libpq connection string ("host='…' dbname='…' …") for the server's own tools.
    QString connection_string() const;
};

// The location, or the refusal in Persian: not a postgresql:// URL, no database name, a password
// in it, or an option that could change what the connection string says.
std::variant<ServerLocation, QString> parse_server_url(const QString& url);

// The location an open QPSQL connection was made to.
ServerLocation location_of(const QSqlDatabase& db);

// Opens a QPSQL connection to `location` under `connection_name`, set up as the dialect sets
// every connection; `password` only when one was asked for. Throws SqlError with
// server_unreachable_text() when it cannot.
QSqlDatabase open_server_database(const QString& connection_name, const ServerLocation& location,
                                  const QString& password = {});

// "اتصال به سرور برقرار نشد: {error}"
QString server_unreachable_text(const QString& error);

// The tables of the connection's current schema, by name.
QStringList server_tables(const QSqlDatabase& db);

// Throws SqlError, saying so in Persian, unless the database holds no table yet: a cafe is
// moved or restored only into a database of its own, never over another's sales.
void refuse_unless_empty(const QSqlDatabase& db);

}  // namespace store
