// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh database in a temporary folder with the recording fakes around it, for one test.
#pragma once

#include "store/cafe_settings.h"
#include "store/dialect.h"
#include "support/fixed_clock.h"
#include "support/postgres_server.h"
#include "support/recording_printers.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "ui/context.h"

#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

namespace test_support {

inline const QString kAdminPassword = QStringLiteral("admin-secret");

// Runs a statement and ends the test when it fails; for fixtures and checks.
QSqlQuery fixture_query(const QSqlDatabase& db, const QString& statement,
                        const QVariantList& values = {});
// Adds a user with the digest of `password` and returns its id; ends the test when it fails.
qint64 add_user(const QSqlDatabase& db, const QString& username, const QString& password,
                bool admin = false);

// The engine a test program runs on: PostgreSQL when CAFE_TEST_ENGINE is "postgres" (CTest sets
// it for the NAME_postgres twin of a test declared BOTH_ENGINES), the SQLite file otherwise.
store::Engine test_engine();

class TestEnvironment {
  public:
    // Creates and seeds the database (a file, or a fresh database on the tests' server when the
    // program runs on PostgreSQL); the moment of the fixed clock is 2025-10-23 15:30:45 local.
    TestEnvironment();
    ~TestEnvironment();

    store::Engine engine() const {
        return m_server_database ? store::Engine::Postgres : store::Engine::Sqlite;
    }
    // The file's path; empty on a server.
    QString database_path() const;
    // Another open connection to the same database under `connection_name`, set up as the
    // program sets up its own (as a second till or a second copy of the program would be). The
    // caller closes it and removes the name.
    QSqlDatabase open_another_connection(const QString& connection_name) const;
    QString temp_path(const QString& name) const;  // a path inside the temporary folder

    // Adds a user and returns its id.
    qint64 add_user(const QString& username, const QString& password, bool admin = false);
    // Adds a product created by `created_by` and returns its id.
    qint64 add_product(const QString& name, double price, qint64 created_by);
    // Logs in the given account (looked up by name) as current_user.
    void log_in(const QString& username);
    void log_in_admin() { log_in(QStringLiteral("admin")); }
    qint64 admin_id() const;

    // Runs a statement and fails the test when it fails; for fixtures and checks.
    QSqlQuery sql(const QString& statement, const QVariantList& values = {});
    QVariant value(const QString& statement, const QVariantList& values = {});
    qint64 count(const QString& table);

    // What the engine says about a fault: the file's wording, or the server's for the same one.
    QString engine_says(const QString& on_file, const QString& on_server) const {
        return engine() == store::Engine::Sqlite ? on_file : on_server;
    }

    ui::Context& context() { return *m_context; }
    QMainWindow& main_window() { return m_main_window; }

    QSqlDatabase db;
    store::Session session;
    test_support::ScriptedDialogs dialogs;
    RecordingPrinters printers;
    test_support::FixedClock clock;
    test_support::RecordingUrlOpener urls;

  private:
    QTemporaryDir m_dir;
    std::unique_ptr<ServerDatabase> m_server_database;
    QString m_connection;
    QMainWindow m_main_window;
    std::unique_ptr<ui::Context> m_context;
};

// Destroys the widgets whose deletion was scheduled (screens replaced by clear_window).
void flush_deleted_widgets();

// Saves a picture of the widget as NAME.png in the screenshot folder (CAFE_SCREENSHOT_DIR),
// and returns its path.
QString save_screenshot(QWidget* widget, const QString& name);

}  // namespace test_support
