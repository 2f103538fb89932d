// SPDX-License-Identifier: GPL-3.0-or-later
// When the program backs up its database: the first start of each day (on a worker, beside the
// screen) and the close of a run that saved something; a failure is reported once per run and
// never stops the program.
#pragma once

#include "store/backup.h"
#include "store/clock.h"
#include "store/server_database.h"
#include "ui/dialogs.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

namespace app {

// "پشتیبان‌گیری انجام نشد: {error}"
QString backup_failed_text(const QString& error);

// "ساعت سیستم عقب‌تر از تاریخ آخرین پشتیبان است"
inline const QString kClockBehindBackups = QStringLiteral(
    "ساعت سیستم عقب‌تر از تاریخ آخرین پشتیبان است");

// A backup's moment as the Jalali date and the time, "1404/08/01 15:30:45".
QString backup_moment_text(const store::LocalDateTime& moment);

class BackupSchedule : public QObject {
    Q_OBJECT
  public:
    BackupSchedule(ui::Dialogs& dialogs, const store::Clock& clock, std::ostream& errors);
    ~BackupSchedule();
    BackupSchedule(const BackupSchedule&) = delete;
    BackupSchedule& operator=(const BackupSchedule&) = delete;

    // The folder of the backups; when none is set, the folder `backups` beside the database.
    void set_folder(const QString& folder) { m_folder = folder; }
    QString folder_for(const QString& database_path) const;

    // After start-up has set the database up: a warning when a backup's name lies ahead of the
    // clock, the day's first backup when there is none of today yet (started on a worker with a
    // connection of its own; its failure is reported when it ends), and the count of changes so
    // far, against which the close compares. The day's backup reads the file only once
    // `file_ready` is (the switch of its journal, which a long read would hold off).
    void at_start(const QSqlDatabase& db, const QString& database_path,
                  std::shared_future<void> file_ready = {});
    // The same for a run on a server, in place of at_start: only the till with code 1 makes the
    // day's backup, a pg_dump of the server database into the folder (set_folder, else the
    // folder `backups` beside the default database file), when there is none of today yet; the
    // other tills make none. No backup is made at the close. `password` is the one asked for at
    // start-up, when there was one.
    void at_start_on_server(const store::ServerLocation& server, const QString& password, int till);
    // Whether the day's backup is being made.
    bool running() const { return m_daily.joinable(); }
    // Asks the day's backup to give up its check: its copy is finished, an unchecked copy is
    // dropped, and running_changed(false) follows soon.
    void stop_checking() { m_keep_checking = false; }
    // At the end of the run: waits for the day's backup (dropping its unfinished check), then
    // a backup when this run changed any row.
    void at_close(const QSqlDatabase& db);
    // At the end of a run the system asked to stop: the same wait, and no backup.
    void at_termination();
    // Waits for the check of the live file that a backup's failed copy started.
    void wait_for_live_check();

  Q_SIGNALS:
    void running_changed(bool running);

  private:
    // What the day's backup on its worker came to.
    struct DailyOutcome {
        enum class Kind { Made, Cancelled, CopyCheckFailed, Failed } kind = Kind::Made;
        QString text;
    };
    // Makes the day's backup on a worker; `make` throws what the backups throw.
    void start_daily_backup(std::function<void(const std::function<bool()>& keep_checking)> make);
    // Joins the day's worker and reports what it came to; nothing when none ran.
    void finish_daily_backup();
    void handle_failed_copy_check(const QString& text);
    void back_up(const QSqlDatabase& db);
    void report_failure(const QString& text);
    void warn_of_a_clock_behind(const QList<store::BackupFile>& backups);

    ui::Dialogs& m_dialogs;
    const store::Clock& m_clock;
    std::ostream& m_errors;
    QString m_folder;
    QString m_active_folder;
    QString m_stem;
    QString m_database_path;
    std::thread m_live_check;
    std::thread m_daily;
    std::atomic<bool> m_keep_checking = true;
    std::mutex m_outcome_mutex;
    std::optional<DailyOutcome> m_daily_outcome;
    bool m_clock_warning_shown = false;
    qint64 m_changes_at_start = -1;
    bool m_on_server = false;
    bool m_failure_reported = false;
};

}  // namespace app
