// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the server's URL, logging in to the server, the till code's advisory lock and the
// reconnect of a till whose server went away.
#include "store/server_connection.h"

#include "store/bidi_text.h"
#include "store/dialect.h"

#include <libpq-fe.h>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <mutex>
#include <vector>

namespace store {
namespace {

// The till code's lock: pg_try_advisory_lock(kProgramLockKey, till), "cafe" in ASCII, so that no
// other program's advisory locks on the same server meet the program's.
constexpr int kProgramLockKey = 0x63616665;
const QString kTakeTillLock = QStringLiteral("SELECT pg_try_advisory_lock(?, ?)");

// "... in the process list ...; write it in the file ~/.pgpass."
QString password_refused() {
    return QStringLiteral(
               "رمز عبور در نشانی سرور پذیرفته نیست (در فهرست "
               "برنامه‌های "
               "در حال اجرا دیده می‌شود)؛ آن را در فایل %1 "
               "بنویسید.")
        .arg(left_to_right(QStringLiteral("~/.pgpass")));
}

// The URL is named only when it could be read, and then without a password.
QString not_a_server_url(const QUrl& url) {
    QString text = QStringLiteral("نشانی سرور باید به شکل %1 باشد")
                       .arg(left_to_right(QStringLiteral("postgresql://user@host/database")));
    if (url.isValid())
        text += QStringLiteral(": ") + left_to_right(url.toDisplayString(QUrl::RemovePassword));
    return text;
}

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
const QList<QPair<QString, QString>>& default_options() {
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("connect_timeout"), QStringLiteral("10")},
        {QStringLiteral("keepalives_idle"), QStringLiteral("30")},
        {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
        {QStringLiteral("keepalives_count"), QStringLiteral("3")},
        {QStringLiteral("tcp_user_timeout"), QStringLiteral("30000")},
    };
    return options;
}

ServerAddress with_defaults(ServerAddress address) {
    for (const auto& option : default_options()) {
        const bool given = std::any_of(address.options.cbegin(), address.options.cend(),
                                       [&](const auto& set) { return set.first == option.first; });
        if (!given) address.options.append(option);
    }
    return address;
}

// A value as libpq's connection strings quote it.
QString quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// Whether the server wants a password that libpq did not find: asked of libpq itself, with the
// same keywords the driver is given.
bool server_wants_password(const ServerAddress& address) {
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
    for (const auto& [key, value] : address.options) {
        keys.push_back(key.toUtf8());
        values.push_back(value.toUtf8());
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

QString ServerAddress::connect_options() const {
    QStringList parts;
    for (const auto& [key, value] : options) parts << key + QLatin1Char('=') + quoted(value);
    return parts.join(QLatin1Char(';'));
}

QString ServerAddress::login_user() const {
    return user.isEmpty() ? qEnvironmentVariable("USER") : user;
}

ParsedServerUrl parse_server_url(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() ||
        (scheme != QLatin1String("postgresql") && scheme != QLatin1String("postgres")))
        return {std::nullopt, not_a_server_url(url)};
    if (!url.password().isEmpty()) return {std::nullopt, password_refused()};

    ServerAddress address;
    address.host = url.host(QUrl::FullyDecoded);
    address.port = url.port(-1);
    address.user = url.userName(QUrl::FullyDecoded);
    address.database = url.path(QUrl::FullyDecoded).mid(1);
    static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            return {std::nullopt, password_refused()};
        // Only the keyword is named: a value may be anything, a secret too.
        if (!keyword.match(key).hasMatch() || value.contains(QLatin1Char(';')))
            return {
                std::nullopt,
                QStringLiteral("گزینه «%1» در نشانی سرور پذیرفته نیست.").arg(left_to_right(key))};
        if (key == QLatin1String("host")) {
            address.host = value;
        } else if (key == QLatin1String("port")) {
            bool number = false;
            address.port = value.toInt(&number);
            if (!number || address.port <= 0) return {std::nullopt, not_a_server_url(url)};
        } else if (key == QLatin1String("user")) {
            address.user = value;
        } else if (key == QLatin1String("dbname")) {
            address.database = value;
        } else {
            address.options.append({key, value});
        }
    }
    if (address.database.isEmpty() || address.database.contains(QLatin1Char('/')))
        return {std::nullopt, QStringLiteral("نام پایگاه داده در نشانی سرور نیامده است: %1")
                                  .arg(left_to_right(url.toDisplayString(QUrl::RemovePassword)))};
    return {address, QString()};
}

std::optional<int> parse_till(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch()) return std::nullopt;
    const int till = trimmed.toInt();
    if (till < kLowestTill || till > kHighestTill) return std::nullopt;
    return till;
}

QString server_unreachable_text(const QString& error) {
    return QStringLiteral("اتصال به سرور برقرار نشد: ") + isolate_auto(error);
}

QString till_in_use_text(int till) {
    return QStringLiteral("صندوق شماره %1 هم‌اکنون در حال کار است.")
        .arg(till);
}

QString connection_lost_text(const QString& error) {
    return QStringLiteral("ارتباط با سرور قطع شد: ") + isolate_auto(error);
}

ServerUnreachable::ServerUnreachable(const QString& error)
    : SqlError(server_unreachable_text(error)) {}

TillInUse::TillInUse(int till) : SqlError(till_in_use_text(till)) {}

std::optional<QSqlDatabase> open_server_database(const QString& connection_name,
                                                 const ServerAddress& given, int till,
                                                 const PasswordPrompt& ask_password) {
    const ServerAddress address = with_defaults(given);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_name);
    if (!db.isValid()) {
        remove_connection(db);
        throw ServerUnreachable(QStringLiteral(
            "Qt's PostgreSQL driver is not installed (the package libqt6sql6-psql)"));
    }
    db.setHostName(address.host);
    db.setPort(address.port);
    db.setDatabaseName(address.database);
    db.setUserName(address.user);
    db.setConnectOptions(address.connect_options());
    if (!db.open()) {
        QString error = open_error(db);
        if (!server_wants_password(address)) {
            remove_connection(db);
            throw ServerUnreachable(error);
        }
        const std::optional<QString> password = ask_password ? ask_password() : std::nullopt;
        if (!password) {
            remove_connection(db);
            return std::nullopt;
        }
        // Kept by the driver, in this process only, for the reconnects.
        db.setPassword(*password);
        if (!db.open()) {
            error = open_error(db);
            remove_connection(db);
            throw ServerUnreachable(error);
        }
    }
    try {
        Dialect::of(db).prepare_connection(db);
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
