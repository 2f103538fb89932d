// SPDX-License-Identifier: GPL-3.0-or-later
// The daily and closing backups, and how their failures are reported.
#include "app/backup_schedule.h"

#include "store/backup.h"
#include "store/date_text.h"
#include "store/sql.h"
#include "ui/bidi_text.h"

#include <algorithm>

namespace app {
namespace {

const QString kChangesSoFar = QStringLiteral("SELECT total_changes()");

qint64 changes_so_far(const QSqlDatabase& db) {
    return store::query_value(db, kChangesSoFar).toLongLong();
}

}  // namespace

QString backup_failed_text(const QString& error) {
    return QStringLiteral("پشتیبان‌گیری انجام نشد: ") + error;
}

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

QString BackupSchedule::folder_for(const QString& database_path) const {
    return m_folder.isEmpty() ? store::default_backup_folder(database_path) : m_folder;
}

void BackupSchedule::at_start(const QSqlDatabase& db, const QString& database_path) {
    m_active_folder = folder_for(database_path);
    m_stem = store::backup_stem(database_path);
    const QDate today = m_clock.now().date;
    const QList<store::BackupFile> backups = store::list_backups(m_active_folder, m_stem);
    const bool made_today = std::any_of(backups.begin(), backups.end(), [&](const auto& backup) {
        return backup.moment.date == today;
    });
    if (!made_today) back_up(db);
    try {
        m_changes_at_start = changes_so_far(db);
    } catch (const store::SqlError& failure) {
        m_errors << failure.what() << std::endl;
    }
}

void BackupSchedule::at_close(const QSqlDatabase& db) {
    if (m_active_folder.isEmpty() || !db.isOpen()) return;
    try {
        if (m_changes_at_start >= 0 && changes_so_far(db) == m_changes_at_start) return;
    } catch (const store::SqlError& failure) {
        m_errors << failure.what() << std::endl;
    }
    back_up(db);
}

void BackupSchedule::back_up(const QSqlDatabase& db) {
    try {
        const store::BackupFile made = store::make_backup(db, m_active_folder, m_clock.now());
        store::remove_old_backups(m_active_folder, m_stem, made.path);
    } catch (const store::BackupError& failure) {
        m_errors << backup_failed_text(failure.text()).toStdString() << std::endl;
        if (!m_failure_reported) {
            m_failure_reported = true;
            m_dialogs.warning(ui::kWarningTitle,
                              backup_failed_text(ui::left_to_right(failure.text())));
        }
    }
}

}  // namespace app
