// SPDX-License-Identifier: GPL-3.0-or-later
// The throw-away PostgreSQL server of the tests (tests/support/postgres-server, started by CTest)
// and a fresh database on it for one test.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace test_support {

// Where the server listens: a Unix socket in `socket_folder`, no TCP port.
struct PostgresServer {
    QString socket_folder;
    QString user;
};

// A role of the tests' server that must give its password (every other local login is
// trusted), and that password, known only to the tests.
inline const QString kPasswordRole = QStringLiteral("cafe_asks_password");
inline const QString kPasswordRolePassword = QStringLiteral("only-for-the-tests");

// The server the fixture started, read from the file CAFE_TEST_POSTGRES_INFO names; nothing when
// the test runs without it or Qt's PostgreSQL driver is missing.
std::optional<PostgresServer> postgres_server();

// Whether a missing server fails the test rather than skipping it (under CI=true).
bool postgres_required();

// A database created for one test and dropped with everything in it at the end. By default a
// copy of the fixture's template (collation and character type C).
class ServerDatabase {
  public:
    explicit ServerDatabase(
        const PostgresServer& server,
        const QString& create_options = QStringLiteral("TEMPLATE cafe_template"));
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    QString name() const { return m_name; }
    // A new open QPSQL connection to the database under `connection_name`; nothing set on it
    // yet. Throws store::SqlError when it cannot open.
    QSqlDatabase connect(const QString& connection_name) const;

  private:
    PostgresServer m_server;
    QString m_name;
};

}  // namespace test_support

// Skips the test when the server is missing, or fails it under CI=true.
#define REQUIRE_POSTGRES_SERVER()                                                                 \
    do {                                                                                          \
        if (!test_support::postgres_server()) {                                                   \
            if (test_support::postgres_required())                                                \
                QFAIL("no PostgreSQL server or driver for the tests (CAFE_TEST_POSTGRES_INFO)");  \
            QSKIP("no PostgreSQL server or driver for the tests (scripts/install-deps --tests)"); \
        }                                                                                         \
    } while (false)
