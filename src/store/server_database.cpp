// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a postgresql:// URL into its parts, and connecting through Qt's PostgreSQL driver.
#include "store/server_database.h"

#include "store/bidi_text.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace store {
namespace {

// Turns a server URL into a ServerLocation, opens a Qt connection from one and lists what a
// database holds. Text from outside enters through parse_server_url, which checks each option
// against the patterns below; open_server_database later hands those options to the driver, joined
// but unquoted, so it relies on that check. location_of goes the other way, from a connection back
// to a location. A location has no field for a password: it travels separately, and URLs that
// carry one are refused.
const QString kDriver = QStringLiteral("QPSQL");

// Views are listed in information_schema.tables too, so a schema holding only a view does not
// count as empty.
const QString kServerTables = QStringLiteral(
    "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
    "ORDER BY table_name");

// Qt's driver joins the connect options with spaces into libpq's connection string without
// quoting them, so a value with a space, a quote or a backslash could add keywords of its own.
const QRegularExpression kOptionKey(QStringLiteral("^[a-z_]+$"));
// The semicolon is barred because it separates the options in Qt's connect string, where
// location_of splits them again. An empty value fails as well.
const QRegularExpression kOptionValue(QStringLiteral("^[^\\s'\\\\;=]+$"));

// Quotes a value for libpq's keyword=value string. Backslashes are doubled first; in the other
// order the backslash put before a quote would itself be doubled and the quote would end the
// value. For example, a'b\c becomes 'a\'b\\c'.
QString quoted(const QString& value) {
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString refusal(const QString& url, const QString& reason) {
    return QStringLiteral("نشانی سرور پذیرفته نیست (%1): %2").arg(left_to_right(url), reason);
}

// libpq reads the password from PGPASSFILE or ~/.pgpass itself; in the URL it would show in every
// process listing and shell history.
QString password_in_url() {
    return QStringLiteral("رمز عبور را در نشانی ننویسید؛ آن را در فایل %1 یا %2 بگذارید")
        .arg(left_to_right(QStringLiteral("PGPASSFILE")),
             left_to_right(QStringLiteral("~/.pgpass")));
}

// libpq's keywords are lower case, but a PASSWORD= would be repeated back by the refusal.
bool is_password_keyword(const QString& key) {
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString ServerLocation::shown() const {
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    // A host that starts with a slash is a socket directory and cannot stand in a URL's host part,
    // so it goes into the query as host=, where parse_server_url reads it back.
    if (!host.startsWith(QLatin1Char('/'))) url.setHost(host);
    url.setPort(port);
    url.setUserName(user);
    url.setPath(QLatin1Char('/') + database);
    QUrlQuery query;
    if (host.startsWith(QLatin1Char('/'))) query.addQueryItem(QStringLiteral("host"), host);
    for (const QString& option : options)
        query.addQueryItem(option.section(QLatin1Char('='), 0, 0),
                           option.section(QLatin1Char('='), 1));
    url.setQuery(query);
    return url.toString(QUrl::RemovePassword);
}

QString ServerLocation::connection_string() const {
    QStringList parts;
    if (!host.isEmpty()) parts << QStringLiteral("host=") + quoted(host);
    // Port -1 means the URL named none; leaving the keyword out lets libpq choose its default.
    if (port > 0) parts << QStringLiteral("port=") + quoted(QString::number(port));
    parts << QStringLiteral("dbname=") + quoted(database);
    if (!user.isEmpty()) parts << QStringLiteral("user=") + quoted(user);
    for (const QString& option : options)
        parts << option.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') +
                     quoted(option.section(QLatin1Char('='), 1));
    return parts.join(QLatin1Char(' '));
}

// Returns the location, or the refusal text ready to show. The URL's own parts are read first and
// the query after them, so a host, port, user or dbname in the query replaces the earlier value.
std::variant<ServerLocation, QString> parse_server_url(const QString& text) {
    const QUrl url(text);
    // The refusal never repeats a password the URL carried.
    QUrl without_password = url;
    QUrlQuery without_password_option(url);
    // The loop walks a separate list of the items while removing from the copy, and removes each
    // key as it was spelled, so PASSWORD= goes too.
    for (const auto& [key, value] : QUrlQuery(url).queryItems())
        if (is_password_keyword(key)) without_password_option.removeAllQueryItems(key);
    without_password.setQuery(without_password_option);
    // An invalid URL is shown as nothing, since a password inside it could not be located and cut
    // out.
    const QString shown =
        url.isValid() ? without_password.toString(QUrl::RemovePassword) : QString();
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres")))
        return refusal(shown,
                       QStringLiteral("نشانی باید به شکل postgresql://user@host/database باشد"));
    if (!url.password().isEmpty()) return refusal(shown, password_in_url());
    ServerLocation location;
    location.host = url.host(QUrl::FullyDecoded);
    location.port = url.port(-1);
    location.user = url.userName(QUrl::FullyDecoded);
    // Drops the leading slash: "/cafe" gives "cafe", while "/a/b" gives "a/b", which the check
    // after the loop refuses.
    location.database = url.path(QUrl::FullyDecoded).mid(1);
    const QUrlQuery query(url);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (is_password_keyword(key)) return refusal(shown, password_in_url());
        if (key == QLatin1String("host")) {
            location.host = value;
        } else if (key == QLatin1String("port")) {
            bool number = false;
            location.port = value.toInt(&number);
            // A value that is not a number is refused here, and so are zero and negative ones; -1
            // stays reserved for "no port given".
            if (!number || location.port <= 0)
                return refusal(shown, QStringLiteral("درگاه نادرست است: ") + value);
        } else if (key == QLatin1String("user")) {
            location.user = value;
        } else if (key == QLatin1String("dbname")) {
            location.database = value;
        } else if (kOptionKey.match(key).hasMatch() && kOptionValue.match(value).hasMatch()) {
            // Kept as key=value, the form in which with_defaults compares keywords to see which
            // defaults the URL already sets.
            location.options << key + QLatin1Char('=') + value;
        } else {
            return refusal(shown, QStringLiteral("گزینهٔ نادرست: ") + left_to_right(key));
        }
    }
    // Checked only after the loop, because dbname= in the query may supply a name that the path
    // lacks.
    if (location.database.isEmpty() || location.database.contains(QLatin1Char('/')))
        return refusal(shown, QStringLiteral("نام پایگاه داده در نشانی نیامده است"));
    return location;
}

// Rebuilds the location from the connection's settings; the password is not carried over. Skipping
// empty parts keeps a connection without options from yielding one blank option.
ServerLocation location_of(const QSqlDatabase& db) {
    ServerLocation location;
    location.host = db.hostName();
    location.port = db.port();
    location.database = db.databaseName();
    location.user = db.userName();
    location.options = db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& option : location.options) option = option.trimmed();
    return location;
}

// On success the connection stays registered under `connection_name`, and the caller has to remove
// it when done. Throws SqlError when the driver is missing or the login fails.
QSqlDatabase open_server_database(const QString& connection_name, const ServerLocation& location,
                                  const QString& password) {
    if (!QSqlDatabase::isDriverAvailable(kDriver))
        throw SqlError(server_unreachable_text(
            QStringLiteral("the PostgreSQL driver of Qt is missing (libqt6sql6-psql)")));
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, connection_name);
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setDatabaseName(location.database);
    db.setUserName(location.user);
    // An empty password is left unset, so that libpq looks in PGPASSFILE or ~/.pgpass itself.
    if (!password.isEmpty()) db.setPassword(password);
    db.setConnectOptions(location.options.join(QLatin1Char(';')));
    if (!db.open()) {
        // The reason is read before the handle is given up, and the handle is cleared before
        // removeDatabase, which expects no copy of the connection to be in use. With the name free
        // again, open_till_connection can retry under it with a password.
        const QString reason = engine_text(db.lastError()).trimmed();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_name);
        throw SqlError(server_unreachable_text(isolate_auto(reason)));
    }
    // reconnect_if_lost makes the same call after reopening a connection, so what a new session
    // needs belongs in prepare_connection rather than here.
    Dialect::of(db).prepare_connection(db);
    return db;
}

QString server_unreachable_text(const QString& error) {
    return QStringLiteral("اتصال به سرور برقرار نشد: ") + error;
}

QStringList server_tables(const QSqlDatabase& db) {
    QSqlQuery query = run_query(db, kServerTables);
    QStringList tables;
    while (query.next()) tables << query.value(0).toString();
    return tables;
}

// Any table in the current schema is enough to refuse, whether or not it is one of the program's,
// and the message names them all. restore_dump calls this before pg_restore writes anything.
void refuse_unless_empty(const QSqlDatabase& db) {
    const QStringList tables = server_tables(db);
    if (tables.isEmpty()) return;
    throw SqlError(
        QStringLiteral(
            "پایگاه داده «%1» روی سرور خالی نیست (جدول‌های "
            "%2)؛ "
            "فقط در پایگاه داده‌ای تازه و خالی می‌توان "
            "نوشت.")
            .arg(left_to_right(db.databaseName()),
                 left_to_right(tables.join(QStringLiteral(", ")))));
}

}  // namespace store
