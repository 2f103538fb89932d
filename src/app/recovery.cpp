// SPDX-License-Identifier: GPL-3.0-or-later
// The damaged-file check at start-up and the restore it offers.
#include "app/recovery.h"

#include "app/backup_schedule.h"
#include "store/backup.h"
#include "ui/bidi_text.h"

#include <QFileInfo>
#include <optional>

namespace app {
namespace {

const QString kNoSoundBackup =
    QStringLiteral("فایل داده آسیب دیده است و پشتیبان سالمی از آن پیدا نشد.");

QString restore_question(const QString& date) {
    return QStringLiteral("فایل داده آسیب دیده است. آخرین پشتیبان سالم از %1 است. بازیابی شود؟")
        .arg(date);
}

// The newest backup that passes integrity_check.
std::optional<store::BackupFile> newest_sound_backup(const QString& folder,
                                                     const QString& database_path) {
    const QList<store::BackupFile> backups =
        store::list_backups(folder, store::backup_stem(database_path));
    for (auto it = backups.crbegin(); it != backups.crend(); ++it) {
        if (!store::check_database_file(it->path, store::CheckDepth::Full)) return *it;
    }
    return std::nullopt;
}

}  // namespace

bool recover_damaged_database(const QString& database_path, const QString& backup_folder,
                              ui::Dialogs& dialogs, const store::Clock& clock,
                              std::ostream& errors) {
    if (!QFileInfo(database_path).isFile()) return true;
    const auto problem = store::find_damage(database_path);
    if (!problem) return true;
    errors << "The database file " << database_path.toStdString()
           << " is damaged: " << problem->toStdString() << std::endl;
    const auto backup = newest_sound_backup(backup_folder, database_path);
    if (!backup) {
        dialogs.warning(ui::kWarningTitle, kNoSoundBackup);
        return true;
    }
    if (!dialogs.ask_yes_no(kRecoveryTitle, restore_question(ui::left_to_right(
                                                backup_moment_text(backup->moment)))))
        return false;
    try {
        store::restore_backup(backup->path, database_path, QStringLiteral("damaged"), clock.now());
    } catch (const store::BackupError& failure) {
        const QString lead = QStringLiteral("بازیابی انجام نشد: ");
        errors << (lead + failure.text()).toStdString() << std::endl;
        dialogs.error(ui::kErrorTitle, lead + ui::left_to_right(failure.text()));
        return false;
    }
    return true;
}

}  // namespace app
