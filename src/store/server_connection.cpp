// SPDX-License-Identifier: GPL-3.0-or-later
// Logging a till in to the server, the till code's advisory lock and the reconnect of a till
// whose server went away.
#include "store/server_connection.h"

#include "store/bidi_text.h"
#include "store/dialect.h"

#include <libpq-fe.h>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <algorithm>
#include <mutex>
#include <vector>

namespace store {
namespace {

// The till code's lock: pg_try_advisory_lock(kProgramLockKey, till), "cafe" in ASCII, so that no
// other program's advisory locks on the same server meet the program's.
constexpr int kProgramLockKey = 0x63616665;
const QString kTakeTillLock = QStringLiteral("SELECT pg_try_advisory_lock(?, ?)");

// The connections of tills that reconnect by themselves: their till codes, and how many
// transactions are open on each.
struct TillConnection {
    int till = 0;
    int open_transactions = 0;
};

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

QHash<QString, TillConnection>& registry() {
    static QHash<QString, TillConnection> connections;
    return connections;
}

// What a till sets unless its URL says otherwise: a server that does not answer is given up
// after 10 s instead of the system's minutes of TCP retries, and a connection whose server
// vanished from the network is found dead within about a minute rather than hours.
const QStringList& default_options() {
    static const QStringList options{
        QStringLiteral("connect_timeout=10"),     QStringLiteral("keepalives_idle=30"),
        QStringLiteral("keepalives_interval=10"), QStringLiteral("keepalives_count=3"),
        QStringLiteral("tcp_user_timeout=30000"),
    };
    return options;
}

QString keyword_of(const QString& option) { return option.section(QLatin1Char('='), 0, 0); }

ServerLocation with_defaults(ServerLocation location) {
    for (const QString& option : default_options()) {
        const bool given =
            std::any_of(location.options.cbegin(), location.options.cend(),
                        [&](const QString& set) { return keyword_of(set) == keyword_of(option); });
        if (!given) location.options << option;
    }
    return location;
}

QString open_error(const QSqlDatabase& db) {
    const QSqlError error = db.lastError();
    return engine_text(error).simplified();
}

void remove_connection(QSqlDatabase& db) {
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// Takes the till code's lock on the session of `db`; throws TillInUse when another session
// holds it.
void take_till_lock(const QSqlDatabase& db, int till) {
    if (!query_value(db, kTakeTillLock, {kProgramLockKey, till}).toBool()) throw TillInUse(till);
}

}  // namespace

bool server_wants_password(const ServerLocation& address) {
    std::vector<QByteArray> keys;
    std::vector<QByteArray> values;
    const auto add = [&](const char* key, const QString& value) {
        if (value.isEmpty()) return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    add("host", address.host);
    add("port", address.port < 0 ? QString() : QString::number(address.port));
    add("dbname", address.database);
    add("user", address.user);
    for (const QString& option : address.options) {
        keys.push_back(keyword_of(option).toUtf8());
        values.push_back(option.section(QLatin1Char('='), 1).toUtf8());
    }
    std::vector<const char*> key_pointers;
    std::vector<const char*> value_pointers;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        key_pointers.push_back(keys[i].constData());
        value_pointers.push_back(values[i].constData());
    }
    key_pointers.push_back(nullptr);
    value_pointers.push_back(nullptr);
    PGconn* probe = PQconnectdbParams(key_pointers.data(), value_pointers.data(), 0);
    const bool wants =
        probe && PQstatus(probe) == CONNECTION_BAD && PQconnectionNeedsPassword(probe) != 0;
    PQfinish(probe);
    return wants;
}

QString login_user(const ServerLocation& location) {
    return location.user.isEmpty() ? qEnvironmentVariable("USER") : location.user;
}

std::optional<int> parse_till(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch()) return std::nullopt;
    const int till = trimmed.toInt();
    if (till < kLowestTill || till > kHighestTill) return std::nullopt;
    return till;
}

QString till_in_use_text(int till) {
    return QStringLiteral("صندوق شماره %1 هم‌اکنون در حال کار است.")
        .arg(till);
}

QString connection_lost_text(const QString& error) {
    return QStringLiteral("ارتباط با سرور قطع شد: ") + isolate_auto(error);
}

TillInUse::TillInUse(int till) : SqlError(till_in_use_text(till)) {}

std::optional<QSqlDatabase> open_till_connection(const QString& connection_name,
                                                 const ServerLocation& given, int till,
                                                 const PasswordPrompt& ask_password) {
    const ServerLocation location = with_defaults(given);
    QSqlDatabase db;
    try {
        db = open_server_database(connection_name, location);
    } catch (const SqlError&) {
        if (!server_wants_password(location)) throw;
        const std::optional<QString> password = ask_password ? ask_password() : std::nullopt;
        if (!password) return std::nullopt;
        // Kept by the driver, in this process only, for the reconnects.
        db = open_server_database(connection_name, location, *password);
    }
    try {
        take_till_lock(db, till);
    } catch (const SqlError&) {
        remove_connection(db);
        throw;
    }
    const std::lock_guard lock(registry_mutex());
    registry().insert(connection_name, TillConnection{till, 0});
    return db;
}

void reconnect_if_lost(const QSqlDatabase& db) {
    if (!db.isValid() || db.isOpen()) return;
    int till = 0;
    {
        const std::lock_guard lock(registry_mutex());
        const auto found = registry().constFind(db.connectionName());
        if (found == registry().cend() || found->open_transactions > 0) return;
        till = found->till;
    }
    QSqlDatabase connection = db;
    if (!connection.open()) {
        const QSqlError error = connection.lastError();
        throw SqlError(connection_lost_text(open_error(connection)), error.nativeErrorCode(),
                       false);
    }
    try {
        Dialect::of(connection).prepare_connection(connection);
        take_till_lock(connection, till);
    } catch (const TillInUse&) {
        // Without its till code's lock the till must not sell.
        connection.close();
        throw;
    } catch (const SqlError& failure) {
        connection.close();
        throw SqlError(connection_lost_text(failure.text()), failure.native_code(), false);
    }
}

void transaction_begins(const QSqlDatabase& db) {
    const std::lock_guard lock(registry_mutex());
    const auto found = registry().find(db.connectionName());
    if (found != registry().end()) ++found->open_transactions;
}

void transaction_ends(const QSqlDatabase& db) {
    const std::lock_guard lock(registry_mutex());
    const auto found = registry().find(db.connectionName());
    if (found != registry().end() && found->open_transactions > 0) --found->open_transactions;
}

void forget_server_database(const QString& connection_name) {
    const std::lock_guard lock(registry_mutex());
    registry().remove(connection_name);
}

}  // namespace store
