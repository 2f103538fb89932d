// SPDX-License-Identifier: GPL-3.0-or-later
// The per-test fixture.
#include "support/test_environment.h"

#include "store/database.h"
#include "store/password.h"
#include "store/sql.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPixmap>
#include <QTest>
#include <QUuid>

namespace test_support {

// Builds and tears down the database, session and UI context a test works on, and offers helpers
// to fill and query them. The engine is picked once, from the environment: on PostgreSQL the
// constructor creates a ServerDatabase, and that pointer being set is what later steers
// connections and paths to the server. Fixture statements go through fixture_query or
// insert_returning_id, and their failure ends the program through qFatal, so callers need no error
// handling.
store::Engine test_engine() {
    return qEnvironmentVariable("CAFE_TEST_ENGINE") == QLatin1String("postgres")
               ? store::Engine::Postgres
               : store::Engine::Sqlite;
}

TestEnvironment::TestEnvironment()
    : clock(store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 45, 800000)),
      m_connection(QUuid::createUuid().toString()) {
    // The order matters: the server database must exist before open_another_connection, which
    // looks at m_server_database to choose the engine, and init_database must run before the
    // settings are read from the database.
    if (!m_dir.isValid()) qFatal("cannot create a temporary folder");
    if (test_engine() == store::Engine::Postgres) {
        const std::optional<PostgresServer> server = postgres_server();
        if (!server)
            qFatal("no PostgreSQL server or driver for the tests (CAFE_TEST_POSTGRES_INFO)");
        m_server_database = std::make_unique<ServerDatabase>(*server);
    }
    db = open_another_connection(m_connection);
    store::init_database(db, [] { return std::optional<QString>(kAdminPassword); });
    session.cafe_settings = store::load_cafe_settings(db);
    m_main_window.resize(1366, 768);
    m_context = std::make_unique<ui::Context>(
        ui::Context{db, session, dialogs, clock, urls, ui::setup_fonts(), &m_main_window});
}

// Qt wants no handle left on a connection when its name is removed, so the context goes first,
// then db is closed and replaced by an empty handle. The server database goes last, once this
// fixture's connection to it is gone.
TestEnvironment::~TestEnvironment() {
    m_context.reset();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
    m_server_database.reset();
}

QString TestEnvironment::database_path() const {
    if (m_server_database) return {};
    return m_dir.filePath(QStringLiteral("cafe_accounting.db"));
}

QSqlDatabase TestEnvironment::open_another_connection(const QString& connection_name) const {
    if (!m_server_database) return store::open_database(connection_name, database_path());
    // On the server the dialect's connection setup is applied here, as a separate step after
    // connecting.
    QSqlDatabase other = m_server_database->connect(connection_name);
    store::Dialect::of(other).prepare_connection(other);
    return other;
}

QString TestEnvironment::temp_path(const QString& name) const { return m_dir.filePath(name); }

QSqlQuery fixture_query(const QSqlDatabase& db, const QString& statement,
                        const QVariantList& values) {
    // The server's driver prepares every statement with PREPARE, which takes no DDL; a fixture's
    // statement without values runs as it is there.
    if (values.isEmpty() && store::Dialect::of(db).engine() == store::Engine::Postgres) {
        QSqlQuery query(db);
        // Must be set before exec. The rows can then be read only once, from first to last.
        query.setForwardOnly(true);
        if (!query.exec(statement))
            qFatal("fixture statement failed: %s",
                   qPrintable(store::engine_text(query.lastError())));
        return query;
    }
    try {
        return store::run_query(db, statement, values);
    } catch (const store::SqlError& error) {
        qFatal("fixture statement failed: %s", error.what());
    }
}

qint64 add_user(const QSqlDatabase& db, const QString& username, const QString& password,
                bool admin) {
    try {
        return store::insert_returning_id(
            db, QStringLiteral("INSERT INTO users (username, password, is_admin) VALUES (?, ?, ?)"),
            {username, store::hash_password(password), admin ? 1 : 0});
    } catch (const store::SqlError& error) {
        qFatal("fixture statement failed: %s", error.what());
    }
}

// The member hides the free function of the same name, hence the qualified call.
qint64 TestEnvironment::add_user(const QString& username, const QString& password, bool admin) {
    return test_support::add_user(db, username, password, admin);
}

qint64 TestEnvironment::add_product(const QString& name, double price, qint64 created_by) {
    try {
        return store::insert_returning_id(
            db, QStringLiteral("INSERT INTO products (name, price, created_by) VALUES (?, ?, ?)"),
            {name, price, created_by});
    } catch (const store::SqlError& error) {
        qFatal("fixture statement failed: %s", error.what());
    }
}

// Sets the session directly, with no password check. The value indexes follow the column order of
// the SELECT.
void TestEnvironment::log_in(const QString& username) {
    QSqlQuery query = sql(
        QStringLiteral("SELECT id, username, is_admin FROM users WHERE username = ?"), {username});
    if (!query.next()) qFatal("no such user");
    session.current_user = store::CurrentUser{
        query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toLongLong()};
}

qint64 TestEnvironment::admin_id() const {
    return store::query_value(db, QStringLiteral("SELECT id FROM users WHERE username = 'admin'"))
        .toLongLong();
}

QSqlQuery TestEnvironment::sql(const QString& statement, const QVariantList& values) {
    return fixture_query(db, statement, values);
}

// The first column of the first row; an invalid QVariant when there is no row.
QVariant TestEnvironment::value(const QString& statement, const QVariantList& values) {
    QSqlQuery query = sql(statement, values);
    return query.next() ? query.value(0) : QVariant();
}

qint64 TestEnvironment::count(const QString& table) {
    // A placeholder can stand only for a value, so the table name is joined into the text.
    // Anything that may follow FROM works too, such as "users WHERE is_admin = 1".
    return value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
}

void flush_deleted_widgets() {
    // processEvents alone may leave deferred deletions waiting when no event loop is running, so
    // they are sent explicitly, for all receivers, before the other events.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QString save_screenshot(QWidget* widget, const QString& name) {
    QString folder = qEnvironmentVariable("CAFE_SCREENSHOT_DIR");
    if (folder.isEmpty()) folder = QDir::currentPath() + QStringLiteral("/screenshots");
    // Creates missing parent folders as well, and does nothing when the folder is there. A picture
    // of the same name is overwritten.
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

}  // namespace test_support
