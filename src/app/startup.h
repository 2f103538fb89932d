// SPDX-License-Identifier: GPL-3.0-or-later
// The program's database for one run: opening the SQLite file or logging in to the server, the
// checks, the seeding of a new database, the recovery of a damaged file, the backups, and the
// end of the run's use of it.
#pragma once

#include "app/backup_schedule.h"
#include "store/cafe_settings.h"
#include "store/clock.h"
#include "store/database.h"
#include "store/database_lock.h"
#include "store/server_connection.h"
#include "ui/dialogs.h"

#include <QSqlDatabase>
#include <QString>
#include <exception>
#include <optional>
#include <ostream>

namespace app {

// Where the program's data lives: the SQLite file, or the server when one is given.
struct DataSource {
    QString database_path;
    std::optional<store::ServerTill> server;
};

class Startup {
  public:
    // `errors` is where what nobody needs to answer is said (the standard error in the
    // program).
    Startup(ui::Dialogs& dialogs, const store::Clock& clock, std::ostream& errors,
            DataSource source);
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Opens the database and makes it ready for the login, filling the session's cafe details
    // (and till code on a server). On a file: the lock, the recovery of a damaged file, the
    // schema, the seed rows, then the switch to WAL mode, which goes on beside the caller. On a
    // server: the login (asking for its password only when
    // it wants one that libpq did not find), the till code's lock, the server's check, the
    // schema and the seed rows. Returns false when start-up ends there: a prompt was cancelled,
    // a damaged file's restore declined, the file or the till code held by another running
    // program, the server not reached (each said in a message box, and on `errors` for a
    // server). Throws store::SqlError when the database cannot be opened or set up, or is not
    // the program's, after showing that in a message box with the file's path.
    bool open(const std::optional<QString>& admin_password_from_environment,
              store::Session& session);
    QSqlDatabase db() const { return m_db; }
    bool on_server() const { return m_source.server.has_value(); }

    // The backups of the file (none are made on a server yet).
    BackupSchedule& backups() { return m_backups; }
    const BackupSchedule& backups() const { return m_backups; }
    // Once the login screen is up: the day's first backup and the warnings about backups.
    void start_backups();
    // Returns once the file is in WAL mode (or has kept its journal, being read-only): before
    // the first sale. Nothing on a server.
    void wait_for_write_ahead_log() const;
    // The end of the run, after the event loop: waits for the day's backup (dropping its
    // unfinished check), backs up what this run saved unless the system asked the program to
    // stop, returns the file to the rollback journal and releases it for the next run.
    void close_run(bool stopped_on_request);
    // The same wait, without the closing backup, then the release.
    void end_on_termination();
    // False when open() found the lock of a run that had ended without releasing it.
    bool last_run_ended_cleanly() const { return m_lock.last_run_ended_cleanly(); }

  private:
    bool open_file(const std::optional<QString>& admin_password, store::Session& session);
    bool open_server(const std::optional<QString>& admin_password, store::Session& session);
    // The schema and the seed rows, with the first password asked when there is no admin yet.
    bool prepare_schema(const std::optional<QString>& admin_password);
    // Shows a failed start-up in an error box, with the database file's path.
    void report_failure(const std::exception& failure);
    // The end of this run's use of the file: back to the rollback journal, lock released.
    void release();

    ui::Dialogs& m_dialogs;
    const store::Clock& m_clock;
    std::ostream& m_errors;
    DataSource m_source;
    QString m_connection_name;
    // Held from open() to the end of the run, released after the connection is closed.
    store::DatabaseLock m_lock;
    QSqlDatabase m_db;
    // Started once the file is accepted; waited for before the first sale and the day's backup,
    // and finished before the file returns to the rollback journal.
    store::WriteAheadLogSwitch m_log_switch;
    BackupSchedule m_backups;
};

}  // namespace app
