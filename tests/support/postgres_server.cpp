// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the tests' server and making and dropping a database on it.
#include "support/postgres_server.h"

#include "store/sql.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace test_support {
namespace {

// Reaches the server through named QPSQL connections, and turns a failure to open one into a
// store::SqlError. postgres_server reads where the server is from a file named by the environment.
// A ServerDatabase creates its database when constructed and drops it when destroyed, each time
// over a short-lived connection to the maintenance database, while connect opens connections to
// the database itself.
QSqlDatabase open_connection(const PostgresServer& server, const QString& database,
                             const QString& connection_name) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_name);
    db.setHostName(server.socket_folder);
    db.setUserName(server.user);
    db.setDatabaseName(database);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        // The handle has to let go of the connection before removeDatabase, which otherwise warns
        // that it is still in use. The error was copied beforehand for the same reason.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_name);
        throw store::SqlError(error.text(), error.nativeErrorCode());
    }
    return db;
}

// Runs one statement on the server's maintenance database, on a connection of its own.
void run_on_server(const PostgresServer& server, const QString& statement) {
    const QString connection = QUuid::createUuid().toString();
    {
        // The block ends the handle's life before the connection's name is removed below.
        QSqlDatabase db = open_connection(server, QStringLiteral("postgres"), connection);
        store::run_unprepared(db, statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

}  // namespace

std::optional<PostgresServer> postgres_server() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) return std::nullopt;
    QFile info(qEnvironmentVariable("CAFE_TEST_POSTGRES_INFO"));
    // An unset variable gives an empty file name, which counts as having no server.
    if (info.fileName().isEmpty() || !info.open(QIODevice::ReadOnly)) return std::nullopt;
    const QStringList lines = QString::fromUtf8(info.readAll()).split(QLatin1Char('\n'));
    // The first line is the socket folder, the second the user.
    if (lines.size() < 2 || lines[0].isEmpty()) return std::nullopt;
    return PostgresServer{lines[0], lines[1]};
}

bool postgres_required() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

// The Id128 form is 32 hex digits without braces or hyphens, so the name can stand unquoted in the
// SQL, and test programs sharing a server do not collide.
ServerDatabase::ServerDatabase(const PostgresServer& server, const QString& create_options)
    : m_server(server),
      m_name(QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128)) {
    run_on_server(m_server, QStringLiteral("CREATE DATABASE %1 %2").arg(m_name, create_options));
}

ServerDatabase::~ServerDatabase() {
    try {
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        run_on_server(m_server, QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_name));
    } catch (const store::SqlError& error) {
        // Only a warning, because an exception leaving a destructor would end the test program.
        qWarning("could not drop the test database %s: %s", qPrintable(m_name),
                 qPrintable(error.text()));
    }
}

QSqlDatabase ServerDatabase::connect(const QString& connection_name) const {
    return open_connection(m_server, m_name, connection_name);
}

}  // namespace test_support
