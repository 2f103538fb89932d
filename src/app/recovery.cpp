// SPDX-License-Identifier: GPL-3.0-or-later
// The database file's lock at start-up, the index repair, and the restores they offer.
#include "app/recovery.h"

#include "app/backup_schedule.h"
#include "store/backup.h"
#include "store/backup_integrity.h"
#include "store/database.h"
#include "ui/bidi_text.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <atomic>
#include <optional>

namespace app {
namespace {

// Decides at start-up whether the database file can be used as it is, needs its indexes rebuilt,
// or should be replaced by a backup. Control passes from the lock to the clearing of leftovers,
// then to a failure remembered from an earlier check, and last to a check of the file itself when
// its state calls for one. The repair, damage and missing-file paths share one offer step, and
// each turns its flags into its own answer. True means that start-up goes on, not that the file
// was found sound.
const QString kNoSoundBackup =
    QStringLiteral("فایل داده آسیب دیده است و پشتیبان سالمی از آن پیدا نشد.");
const QString kReindexQuestion = QStringLiteral(
    "فهرست‌های فایل داده ناهماهنگ است. بازسازی شود؟");
const QString kReindexing =
    QStringLiteral("بازسازی فهرست‌های فایل داده...");
const QString kReindexed =
    QStringLiteral("فهرست‌های فایل داده بازسازی شد.");
const QString kRestoreFailed = QStringLiteral("بازیابی انجام نشد: ");
const QString kChecking = QStringLiteral("بررسی سلامت فایل داده...");

QString damaged_question(const QString& date) {
    return QStringLiteral("فایل داده آسیب دیده است. آخرین پشتیبان سالم از %1 است. بازیابی شود؟")
        .arg(date);
}

QString empty_question(const QString& date) {
    return QStringLiteral(
               "فایل داده پیدا نشد یا خالی است. آخرین پشتیبان سالم از %1 است. بازیابی شود؟")
        .arg(date);
}

// The backup holding the newest sales that passes integrity_check; a clock set wrong when a
// backup was named does not make an older one look newer.
std::optional<store::BackupFile> newest_sound_backup(const QString& folder,
                                                     const QString& database_path) {
    // Follows the order given by the store and stops at the first backup that passes, so those
    // after it are not read.
    for (const store::BackupFile& backup :
         store::backups_by_content(folder, store::backup_stem(database_path))) {
        // The check returns a problem, so an empty result is the one that means sound.
        if (!store::check_database_file(backup.path, store::CheckDepth::Full)) return backup;
    }
    return std::nullopt;
}

bool restore(const store::BackupFile& backup, const QString& database_path, ui::Dialogs& dialogs,
             const store::Clock& clock, std::ostream& errors) {
    try {
        // An empty file being replaced comes through here as well and gets the same "damaged"
        // label.
        store::restore_backup(backup.path, database_path, QStringLiteral("damaged"), clock.now());
    } catch (const store::BackupError& failure) {
        errors << (kRestoreFailed + failure.text()).toStdString() << std::endl;
        dialogs.error(ui::kErrorTitle, kRestoreFailed + ui::left_to_right(failure.text()));
        return false;
    }
    return true;
}

// Asks `question` about the newest sound backup and restores it on yes. Returns whether the
// user said yes, and whether the restore went through.
struct Offer {
    // False only when no sound backup was found; it separates "nothing to offer" from "the user
    // said no", which both leave `accepted` false.
    bool asked = false;
    bool accepted = false;
    // True only together with `accepted`; accepted but not restored means that the restore failed
    // and the user has been told.
    bool restored = false;
};
Offer offer_backup(const QString& database_path, const QString& backup_folder,
                   QString (*question)(const QString&), ui::Dialogs& dialogs,
                   const store::Clock& clock, std::ostream& errors) {
    const auto backup = newest_sound_backup(backup_folder, database_path);
    if (!backup) return {};
    Offer offer{true, false, false};
    offer.accepted = dialogs.ask_yes_no(
        kRecoveryTitle, question(ui::left_to_right(backup_moment_text(backup->moment))));
    if (offer.accepted) offer.restored = restore(*backup, database_path, dialogs, clock, errors);
    return offer;
}

// Whether the file must be checked before this run writes to it: the last run was cut off (its
// lock was left behind, or a journal or log with content is), or there is no lock to tell.
bool needs_check(const QString& database_path, const store::DatabaseLock& lock) {
    // Without a held lock the first test already decides, and the record of the last run is not
    // consulted.
    return !lock.held() || !lock.last_run_ended_cleanly() ||
           store::has_unfinished_writes(database_path);
}

// The missing or empty file's offer; true when start-up goes on.
bool recover_missing_database(const QString& database_path, const QString& backup_folder,
                              ui::Dialogs& dialogs, const store::Clock& clock,
                              std::ostream& errors) {
    // A file deleted or emptied by accident would otherwise start as a new, empty cafe and
    // become the day's backup.
    const Offer offer =
        offer_backup(database_path, backup_folder, empty_question, dialogs, clock, errors);
    // With no backup, or a no, `accepted` is false and start-up goes on with a new file. Only a
    // yes followed by a failed restore gives false.
    return !offer.accepted || offer.restored;
}

// The size counts only for a regular file, so a directory at this path is not taken for an empty
// database.
bool missing_or_empty(const QFileInfo& file) {
    return !file.exists() || (file.isFile() && file.size() == 0);
}

}  // namespace

void run_with_progress(const QString& text, const std::function<void()>& work) {
    // The null button text leaves out the cancel button, and the range 0 to 0 makes the bar a busy
    // indicator without a percentage.
    QProgressDialog progress(text, QString(), 0, 0, QApplication::activeWindow());
    progress.setObjectName(QStringLiteral("start_up_progress"));
    progress.setWindowTitle(kRecoveryTitle);
    progress.setWindowModality(Qt::ApplicationModal);
    // Without this, Qt holds the box back for a few seconds.
    progress.setMinimumDuration(0);
    progress.setMinimumWidth(360);
    progress.show();
    QEventLoop loop;
    // An exception leaving `work` would not reach the caller, so `work` has to catch its own and
    // hand results back through captured variables. Capturing locals by reference works because
    // this function does not return before the thread ends.
    QThread* worker = QThread::create(work);
    // Connected before the start. The signal comes from the worker thread and is queued to this
    // one, so work that ends before exec() still stops the loop.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished() is emitted slightly before the thread has really ended, and destroying a QThread
    // that still runs aborts the program.
    worker->wait();
    delete worker;
}

bool take_database_lock(store::DatabaseLock& lock, ui::Dialogs& dialogs, std::ostream& errors) {
    switch (lock.acquire()) {
        case store::DatabaseLock::State::Held:
            // Only noted here; needs_check reads the same flag later and makes the file go through
            // its check.
            if (!lock.last_run_ended_cleanly())
                errors << "The last run on this database did not end cleanly." << std::endl;
            return true;
        case store::DatabaseLock::State::HeldByAnother:
            errors << store::kDatabaseInUse.toStdString() << std::endl;
            dialogs.error(ui::kErrorTitle, store::kDatabaseInUse);
            return false;
        case store::DatabaseLock::State::Unavailable:
            errors << "The database is opened without its lock file: "
                   << lock.unavailable_reason().toStdString() << std::endl;
            return true;
    }
    return true;
}

bool prepare_database_file(const QString& database_path, const QString& backup_folder,
                           store::DatabaseLock& lock, ui::Dialogs& dialogs,
                           const store::Clock& clock, std::ostream& errors) {
    if (!take_database_lock(lock, dialogs, errors)) return false;
    // Without the lock, these files could belong to another running copy that is still writing
    // them.
    if (lock.held()) store::remove_leftovers(database_path, backup_folder);
    // Runs even after a clean end, because a remembered failure comes from an earlier check and
    // not from how the last run stopped.
    if (!repair_out_of_step_indexes(database_path, backup_folder, dialogs, clock, errors))
        return false;
    // The full read of a check grows with the file; after a clean end there is nothing it could
    // find that the day's checked backup does not.
    if (!needs_check(database_path, lock) && !missing_or_empty(QFileInfo(database_path)))
        return true;
    return recover_damaged_database(database_path, backup_folder, dialogs, clock, errors);
}

bool repair_out_of_step_indexes(const QString& database_path, const QString& backup_folder,
                                ui::Dialogs& dialogs, const store::Clock& clock,
                                std::ostream& errors) {
    const auto remembered = store::remembered_check_failure(database_path);
    if (!remembered) return true;
    // The remembered failure describes a file that is no longer there, so it is dropped; the
    // missing file itself is handled by recover_damaged_database.
    if (!QFileInfo(database_path).isFile()) {
        store::forget_check_failure(database_path);
        return true;
    }
    errors << "The database file " << database_path.toStdString()
           << " failed its integrity check: " << remembered->toStdString() << std::endl;
    // A no does not clear the remembered failure here, and start-up goes on to its usual check.
    if (!dialogs.ask_yes_no(kRecoveryTitle, kReindexQuestion)) return true;
    // `failure` is set when the rebuild itself could not be done, `problem` when it ran but the
    // file still fails. Both are written on the worker and read only after it has ended.
    QString failure;
    std::optional<QString> problem;
    run_with_progress(kReindexing, [&] {
        try {
            problem = store::reindex_database(database_path, [] { return true; });
        } catch (const store::BackupError& error) {
            failure = error.text();
        }
    });
    if (!failure.isEmpty()) {
        errors << failure.toStdString() << std::endl;
        dialogs.error(ui::kErrorTitle,
                      QStringLiteral("بازسازی فهرست‌ها انجام نشد: ") +
                          ui::left_to_right(failure));
    } else if (!problem) {
        dialogs.information(ui::kSuccessTitle, kReindexed);
        return true;
    } else {
        errors << "After REINDEX the file still fails its check: " << problem->toStdString()
               << std::endl;
    }
    // Reached both when the rebuild failed and when it did not help.
    const Offer offer =
        offer_backup(database_path, backup_folder, damaged_question, dialogs, clock, errors);
    if (offer.restored) store::forget_check_failure(database_path);
    // Here a no lets start-up go on, as does having no backup to offer; only a failed restore ends
    // it.
    return !offer.accepted || offer.restored;
}

bool recover_damaged_database(const QString& database_path, const QString& backup_folder,
                              ui::Dialogs& dialogs, const store::Clock& clock,
                              std::ostream& errors) {
    const QFileInfo file(database_path);
    if (missing_or_empty(file))
        return recover_missing_database(database_path, backup_folder, dialogs, clock, errors);
    // Something other than a regular file is neither checked nor replaced, and is left to the
    // opening that follows.
    if (!file.isFile()) return true;
    std::optional<QString> problem;
    run_with_progress(kChecking, [&] { problem = store::find_damage(database_path); });
    if (!problem) return true;
    errors << "The database file " << database_path.toStdString()
           << " is damaged: " << problem->toStdString() << std::endl;
    const Offer offer =
        offer_backup(database_path, backup_folder, damaged_question, dialogs, clock, errors);
    if (!offer.asked) {
        dialogs.warning(ui::kWarningTitle, kNoSoundBackup);
        return true;
    }
    // Unlike the missing-file case, a no ends start-up: asked but not accepted gives false, so the
    // damaged file is not opened.
    return offer.accepted && offer.restored;
}

}  // namespace app
