// SPDX-License-Identifier: GPL-3.0-or-later
// A till's connection to the PostgreSQL server: the server's URL, the password, the till code's
// lock held for the life of the connection, and the reconnect after the server went away.
#pragma once

#include "store/sql.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace store {

inline constexpr int kLowestTill = 1;
inline constexpr int kHighestTill = 99;

// Where the server is, as Qt's PostgreSQL driver takes it.
struct ServerAddress {
    QString host;   // a host name, or the folder of a Unix socket; empty: libpq's default
    int port = -1;  // -1: libpq's default
    QString database;
    QString user;  // empty: libpq's default (the system account's name)
    // libpq's other keywords (sslmode, connect_timeout, passfile, ...), in the URL's order.
    QList<QPair<QString, QString>> options;

    // The options in the form of QSqlDatabase::setConnectOptions.
    QString connect_options() const;
    // The role the till logs in as: `user`, or libpq's default, the system account's name.
    QString login_user() const;
    bool operator==(const ServerAddress&) const = default;
};

// A till on the server: where the server is, and the till's code.
struct ServerTill {
    ServerAddress address;
    int till = 0;
    bool operator==(const ServerTill&) const = default;
};

// What parse_server_url found: the address, or why the URL is refused (a text for the user).
struct ParsedServerUrl {
    std::optional<ServerAddress> address;
    QString refusal;
};

// Reads "postgresql://[user@]host[:port]/database[?keyword=value&...]" (also "postgres://") and
// the Unix-socket form "postgresql:///database?host=/folder". The keywords host, port, user and
// dbname fill or replace those parts; any other keyword goes to libpq as it stands. A password
// (user:password@ or ?password=) is refused: a URL shows in the process list and in shell
// histories, and the password belongs in ~/.pgpass.
ParsedServerUrl parse_server_url(const QString& url);

// Whether `text` is a till code: a whole number from 1 to 99.
std::optional<int> parse_till(const QString& text);

// "اتصال به سرور برقرار نشد: {error}"
QString server_unreachable_text(const QString& error);
// "صندوق شماره {N} هم‌اکنون در حال کار است."
QString till_in_use_text(int till);
// "ارتباط با سرور قطع شد: {error}"
QString connection_lost_text(const QString& error);

// The server could not be reached, or refused the login; text() is server_unreachable_text.
class ServerUnreachable : public SqlError {
  public:
    explicit ServerUnreachable(const QString& error);
};

// Another running till holds the till code; text() is till_in_use_text.
class TillInUse : public SqlError {
  public:
    explicit TillInUse(int till);
};

// Asked for the server's password when the server wants one and libpq found none in
// PGPASSFILE or ~/.pgpass; nothing means the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>()>;

// Opens the named QPSQL connection to the server (giving up on one that does not answer within
// 10 s, unless the URL's connect_timeout says otherwise), runs what each connection sets when it
// opens, and takes the till code's lock for as long as the connection lives. The password is
// libpq's own (PGPASSFILE, or ~/.pgpass when others cannot read it); only when the server asks for
// one and none was found is `ask_password` asked, once. Returns nothing when the prompt was
// cancelled (the connection removed again). Throws ServerUnreachable, or TillInUse, with the
// connection removed again; SqlError for a failure after the login.
std::optional<QSqlDatabase> open_server_database(const QString& connection_name,
                                                 const ServerAddress& address, int till,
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
