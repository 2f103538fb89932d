// SPDX-License-Identifier: GPL-3.0-or-later
// A till's connection to the PostgreSQL server: the server's URL, the password, the till code's
// lock held for the life of the connection, and the reconnect after the server went away.
#pragma once

#include "store/server_database.h"
#include "store/sql.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace store {

inline constexpr int kLowestTill = 1;
inline constexpr int kHighestTill = 99;

// A till on the server: where the server is, and the till's code.
struct ServerTill {
    ServerLocation location;
    int till = 0;
};

// Whether `text` is a till code: a whole number from 1 to 99.
std::optional<int> parse_till(const QString& text);

// "صندوق شماره {N} هم‌اکنون در حال کار است."
QString till_in_use_text(int till);
// "ارتباط با سرور قطع شد: {error}"
QString connection_lost_text(const QString& error);

// The role a till logs in as: the location's user, or libpq's default, the system account's
// name.
QString login_user(const ServerLocation& location);

// Another running till holds the till code; text() is till_in_use_text.
class TillInUse : public SqlError {
  public:
    explicit TillInUse(int till);
};

// Whether the server asks for a password that libpq finds neither in PGPASSFILE nor in
// ~/.pgpass: asked of libpq itself, with the keywords the driver is given.
bool server_wants_password(const ServerLocation& address);

// Asked for the server's password when the server wants one and libpq found none in
// PGPASSFILE or ~/.pgpass; nothing means the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>()>;

// Opens the named QPSQL connection to the server (open_server_database; a server that does not
// answer is given up after 10 s, unless the URL's connect_timeout says otherwise) and takes the
// till code's lock for as long as the connection lives. The password is libpq's own
// (PGPASSFILE, or ~/.pgpass when others cannot read it); only when the server asks for one and
// none was found is `ask_password` asked, once. Returns nothing when the prompt was cancelled.
// Throws SqlError with server_unreachable_text when the server cannot be reached or refuses the
// login, TillInUse when another till holds the code; the connection is removed again then.
std::optional<QSqlDatabase> open_till_connection(const QString& connection_name,
                                                 const ServerLocation& location, int till,
                                                 const PasswordPrompt& ask_password);

// Before a statement or a transaction on the connection: when it is a till's server
// connection found closed (the server went away, or ended its session) and no transaction is
// open on it, it is opened again and the till code's lock is taken again. Throws SqlError with
// connection_lost_text when the server is still away, TillInUse when the code was taken
// meanwhile (the connection is closed again). Does nothing for any other connection.
void reconnect_if_lost(const QSqlDatabase& db);

// Tells reconnect_if_lost that a transaction begins or ends on the connection: a connection
// lost inside a transaction is not reopened under it, so nothing of it is written without it.
void transaction_begins(const QSqlDatabase& db);
void transaction_ends(const QSqlDatabase& db);

// The end of the connection's life as a till's: no more reconnects; the lock goes with the
// connection when it is closed.
void forget_server_database(const QString& connection_name);

}  // namespace store
