// SPDX-License-Identifier: GPL-3.0-or-later
// The daily and closing backups, and how their failures are reported.
#include "app/backup_schedule.h"

#include "store/backup.h"
#include "store/backup_integrity.h"
#include "store/database.h"
#include "store/date_text.h"
#include "store/server_backup.h"
#include "store/sql.h"
#include "ui/bidi_text.h"

#include <algorithm>

namespace app {
namespace {

// Makes the day's backup on a worker thread and a closing backup on the caller's thread, and
// reports their failures. at_start or at_start_on_server must run first, since they set the
// folder, stem and mode that at_close reads. The worker touches no dialog: it leaves its outcome
// under a mutex and queues finish_daily_backup on this object's thread, which joins it and
// reports. The closing paths stop the check, finish the daily worker and then wait for the live
// check, in that order, because finishing can itself start a live check.
const QString kChangesSoFar = QStringLiteral("SELECT total_changes()");

// SQLite counts total_changes() per connection, so the values at start and close compare only when
// both are read through the same connection.
qint64 changes_so_far(const QSqlDatabase& db) {
    return store::query_value(db, kChangesSoFar).toLongLong();
}

}  // namespace

QString backup_failed_text(const QString& error) {
    return QStringLiteral("پشتیبان‌گیری انجام نشد: ") + error;
}

// Time parts are padded to two digits: 9, 5 and 7 give "09:05:07".
QString backup_moment_text(const store::LocalDateTime& moment) {
    return QStringLiteral("%1 %2:%3:%4")
        .arg(store::jalali_date_text(store::to_jalali(moment.date)))
        .arg(moment.hour, 2, 10, QLatin1Char('0'))
        .arg(moment.minute, 2, 10, QLatin1Char('0'))
        .arg(moment.second, 2, 10, QLatin1Char('0'));
}

BackupSchedule::BackupSchedule(ui::Dialogs& dialogs, const store::Clock& clock,
                               std::ostream& errors)
    : m_dialogs(dialogs), m_clock(clock), m_errors(errors) {}

// Both threads must be joined here, because destroying a joinable std::thread terminates the
// program. An outcome still waiting is dropped without a report.
BackupSchedule::~BackupSchedule() {
    stop_checking();
    if (m_daily.joinable()) m_daily.join();
    wait_for_live_check();
}

void BackupSchedule::wait_for_live_check() {
    if (m_live_check.joinable()) m_live_check.join();
}

QString BackupSchedule::folder_for(const QString& database_path) const {
    return m_folder.isEmpty() ? store::default_backup_folder(database_path) : m_folder;
}

void BackupSchedule::at_start(const QSqlDatabase& db, const QString& database_path,
                              std::shared_future<void> file_ready) {
    m_active_folder = folder_for(database_path);
    m_stem = store::backup_stem(database_path);
    m_database_path = database_path;
    // The day is compared by the date in each backup's moment, so a second start on the same date
    // makes no daily backup.
    const QDate today = m_clock.now().date;
    const QList<store::BackupFile> backups = store::list_backups(m_active_folder, m_stem);
    warn_of_a_clock_behind(backups);
    const bool made_today = std::any_of(backups.begin(), backups.end(), [&](const auto& backup) {
        return backup.moment.date == today;
    });
    if (!made_today) {
        // Everything the worker needs is captured by value, so it reads none of these members
        // while the screen's thread runs on.
        start_daily_backup(
            [path = m_database_path, folder = m_active_folder, stem = m_stem, now = m_clock.now(),
             file_ready = std::move(file_ready)](const std::function<bool()>& keep_checking) {
                // A default-constructed future is not valid and waiting on it is undefined, hence
                // the test; the wait holds up the worker, not the screen.
                if (file_ready.valid()) file_ready.wait();
                const store::BackupFile made =
                    store::make_backup_of_file(path, folder, now, keep_checking);
                store::remove_old_backups(folder, stem, made.path);
            });
    }
    try {
        m_changes_at_start = changes_so_far(db);
    } catch (const store::SqlError& failure) {
        // The count then stays at -1, which makes at_close back up without comparing.
        m_errors << failure.what() << std::endl;
    }
}

void BackupSchedule::at_start_on_server(const store::ServerLocation& server,
                                        const QString& password, int till) {
    // Set before the till test, so that at_close skips its file backup on every till.
    m_on_server = true;
    // A server has no database file to sit beside, so the default file's path stands in when no
    // folder is set.
    m_active_folder = folder_for(store::kDefaultDatabaseFile);
    m_stem = store::dump_stem(server);
    // One dump a day is enough for every till; the others would only load the server.
    if (till != 1) return;
    const QDate today = m_clock.now().date;
    const QList<store::BackupFile> dumps = store::list_dumps(m_active_folder, m_stem);
    warn_of_a_clock_behind(dumps);
    if (std::any_of(dumps.begin(), dumps.end(),
                    [&](const auto& dump) { return dump.moment.date == today; }))
        return;
    start_daily_backup([server, password, folder = m_active_folder, stem = m_stem,
                        now = m_clock.now()](const std::function<bool()>&) {
        // A dump is not given up halfway: the close waits for it, as for a file's copy.
        const store::BackupFile made = store::dump_server(server, password, folder, now);
        store::remove_old_dumps(folder, stem, made.path);
    });
}

void BackupSchedule::start_daily_backup(
    std::function<void(const std::function<bool()>& keep_checking)> make) {
    // Reset before the thread starts, so an earlier stop_checking() does not cancel this backup.
    // No earlier worker may still be unjoined, as assigning over a joinable std::thread terminates
    // the program.
    m_keep_checking = true;
    m_daily = std::thread([this, make = std::move(make)] {
        DailyOutcome outcome;
        try {
            // The outcome starts as Made, so a return without an exception counts as success.
            make([this] { return m_keep_checking.load(); });
        } catch (const store::BackupCancelled&) {
            outcome.kind = DailyOutcome::Kind::Cancelled;
        } catch (const store::CopyCheckFailed& failure) {
            outcome = {DailyOutcome::Kind::CopyCheckFailed, failure.text()};
        } catch (const store::BackupError& failure) {
            outcome = {DailyOutcome::Kind::Failed, failure.text()};
        }
        {
            const std::lock_guard lock(m_outcome_mutex);
            m_daily_outcome = outcome;
        }
        // Queued after the outcome is stored, so the slot finds it, and run on this object's
        // thread, where dialogs may be shown.
        QMetaObject::invokeMethod(this, &BackupSchedule::finish_daily_backup, Qt::QueuedConnection);
    });
    Q_EMIT running_changed(true);
}

void BackupSchedule::finish_daily_backup() {
    // The queued call and the closing paths can both arrive here; whichever is second finds the
    // thread already joined and returns, so an outcome is reported once.
    if (!m_daily.joinable()) return;
    m_daily.join();
    std::optional<DailyOutcome> outcome;
    {
        const std::lock_guard lock(m_outcome_mutex);
        // Swapping with an empty optional takes the outcome and clears the member in one step.
        outcome.swap(m_daily_outcome);
    }
    if (outcome && outcome->kind == DailyOutcome::Kind::CopyCheckFailed)
        handle_failed_copy_check(outcome->text);
    if (outcome && outcome->kind == DailyOutcome::Kind::Failed) report_failure(outcome->text);
    Q_EMIT running_changed(false);
}

void BackupSchedule::at_termination() {
    stop_checking();
    finish_daily_backup();
    wait_for_live_check();
}

void BackupSchedule::at_close(const QSqlDatabase& db) {
    stop_checking();
    finish_daily_backup();
    wait_for_live_check();
    // An empty folder means that neither start method has run.
    if (m_on_server || m_active_folder.isEmpty() || !db.isOpen()) return;
    try {
        // With 12 changes at start, 12 at close means no backup and 15 means one. If the count
        // cannot be read now, the backup is made anyway.
        if (m_changes_at_start >= 0 && changes_so_far(db) == m_changes_at_start) return;
    } catch (const store::SqlError& failure) {
        m_errors << failure.what() << std::endl;
    }
    back_up(db);
}

void BackupSchedule::warn_of_a_clock_behind(const QList<store::BackupFile>& backups) {
    // The backups are ordered by what they hold, so a wrong clock costs no sale; but the user
    // should set it right before the day's sales carry its dates.
    const auto ahead = store::backup_named_ahead(backups, m_clock.now().date);
    // The flag limits this warning to one per object.
    if (!ahead || m_clock_warning_shown) return;
    m_clock_warning_shown = true;
    m_errors << kClockBehindBackups.toStdString() << ": " << ahead->path.toStdString() << std::endl;
    m_dialogs.warning(ui::kWarningTitle, kClockBehindBackups);
}

void BackupSchedule::back_up(const QSqlDatabase& db) {
    try {
        const store::BackupFile made = store::make_backup(db, m_active_folder, m_clock.now());
        store::remove_old_backups(m_active_folder, m_stem, made.path);
    } catch (const store::CopyCheckFailed& failure) {
        handle_failed_copy_check(failure.text());
    } catch (const store::BackupError& failure) {
        report_failure(failure.text());
    }
}

void BackupSchedule::handle_failed_copy_check(const QString& text) {
    // A copy that fails its check while the file seemed sound at start: its indexes may be out
    // of step with its tables. The full check of the live file takes as long as the file is
    // large, so it runs beside the screen; the next start offers the repair when it fails too.
    report_failure(text);
    // An earlier check must be joined before m_live_check is assigned again.
    wait_for_live_check();
    m_live_check =
        std::thread([path = m_database_path] { store::check_live_file_after_failed_copy(path); });
}

void BackupSchedule::report_failure(const QString& text) {
    m_errors << backup_failed_text(text).toStdString() << std::endl;
    // Later failures reach only the error stream. The flag is set before the dialog opens, so a
    // failure reported meanwhile opens no second one.
    if (!m_failure_reported) {
        m_failure_reported = true;
        m_dialogs.warning(ui::kWarningTitle, backup_failed_text(ui::left_to_right(text)));
    }
}

}  // namespace app
