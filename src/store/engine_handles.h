// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's own connection behind an open Qt connection, for the few things done through the
// engine's library itself (interrupting a read, streaming rows).
#pragma once

#include <QSqlDatabase>

struct sqlite3;
struct pg_conn;  // libpq's PGconn

namespace store {

// SQLite's handle, or nullptr when `db` is not an open SQLite connection. Qt's driver on Debian
// links the system's libsqlite3, the library the program links, so the handle may be used here.
sqlite3* sqlite_handle(const QSqlDatabase& db);
// libpq's handle, or nullptr when `db` is not an open PostgreSQL connection.
pg_conn* server_handle(const QSqlDatabase& db);

}  // namespace store
