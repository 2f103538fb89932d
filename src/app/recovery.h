// SPDX-License-Identifier: GPL-3.0-or-later
// What start-up does with the database file before opening it: taking its lock, clearing what
// interrupted work left, and offering to mend or restore a damaged, empty or missing file.
#pragma once

#include "store/clock.h"
#include "store/database_lock.h"
#include "ui/dialogs.h"

#include <QString>
#include <functional>
#include <ostream>

namespace app {

inline const QString kRecoveryTitle = QStringLiteral("بازیابی فایل داده");

// Runs `work` on a worker while the screen shows a busy progress box with `text`; returns when
// the work is done. The work must open its own connections.
void run_with_progress(const QString& text, const std::function<void()>& work);

// The whole sequence, in this order: the lock (a running copy holding the file ends start-up
// with "برنامه روی این فایل باز است"; a folder where no lock can be made is said once on `errors`
// and start-up goes on), the leftovers of interrupted restores and backups (only with the lock
// held), the repair of indexes a backup found out of step, then recover_damaged_database, whose
// check runs only when the last run did not end cleanly (its lock left behind, a journal or log
// left with content, or no lock to tell); a missing or empty file is always offered its backup.
// Returns false when start-up must end there.
bool prepare_database_file(const QString& database_path, const QString& backup_folder,
                           store::DatabaseLock& lock, ui::Dialogs& dialogs,
                           const store::Clock& clock, std::ostream& errors);

// Takes the lock of the database file; false, after saying so, when a running copy holds it.
bool take_database_lock(store::DatabaseLock& lock, ui::Dialogs& dialogs, std::ostream& errors);

// When a backup found the live file failing integrity_check: asks "فهرست‌های فایل
// داده ناهماهنگ است. بازسازی شود؟"; on yes rebuilds the indexes (REINDEX, beside the screen, with
// progress), and when the file still fails its check, offers the newest sound backup. Returns false
// when start-up must end there (a restore was refused or failed).
bool repair_out_of_step_indexes(const QString& database_path, const QString& backup_folder,
                                ui::Dialogs& dialogs, const store::Clock& clock,
                                std::ostream& errors);

// Checks the database file with PRAGMA quick_check, on a worker with a progress box. A damaged file
// (one that cannot be read as a database, or fails the check; not one that is only locked or
// unreadable) with a sound backup in `backup_folder` leads to the question "فایل داده آسیب دیده
// است. آخرین پشتیبان سالم از {date} است. بازیابی شود؟", a missing or empty one to "فایل داده پیدا
// نشد یا خالی است. آخرین پشتیبان سالم از {date} است. بازیابی شود؟" (the date and time of the
// backup's name, Jalali, kept in its own left-to-right order; the backup offered is the newest
// sound one by what it holds). On yes the damaged or empty file is kept as
// "<file>.damaged-YYYYMMDD-HHMMSS" and the backup copied into place; on no a damaged file is left
// alone and start-up ends, a missing or empty one starts as a new file. Returns false when start-up
// must end there (no to a damaged file, or the restore failed); true when the file is sound,
// restored, new, or damaged with no sound backup to offer (the user is warned and start-up goes on
// as before).
bool recover_damaged_database(const QString& database_path, const QString& backup_folder,
                              ui::Dialogs& dialogs, const store::Clock& clock,
                              std::ostream& errors);

}  // namespace app
