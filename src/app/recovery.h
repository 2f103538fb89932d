// SPDX-License-Identifier: GPL-3.0-or-later
// The offer at start-up to put the newest sound backup in place of a damaged database file.
#pragma once

#include "store/clock.h"
#include "ui/dialogs.h"

#include <QString>
#include <ostream>

namespace app {

inline const QString kRecoveryTitle = QStringLiteral("بازیابی فایل داده");

// Checks the database file with PRAGMA quick_check. A damaged file (one that cannot be read as a
// database, or fails the check; not one that is only locked or unreadable) with a sound backup in
// `backup_folder` leads to the question "فایل داده آسیب دیده است. آخرین پشتیبان سالم از {date} است.
// بازیابی شود؟" (the date and time of the backup, Jalali, kept in its own left-to-right order): on
// yes the damaged file is kept as "<file>.damaged-YYYYMMDD-HHMMSS" and the backup copied into
// place; on no nothing changes. Returns false when start-up must end there (the answer was no, or
// the restore failed); true when the file is sound, missing (a first start), restored, or damaged
// with no sound backup to offer (the user is warned and start-up goes on as before).
bool recover_damaged_database(const QString& database_path, const QString& backup_folder,
                              ui::Dialogs& dialogs, const store::Clock& clock,
                              std::ostream& errors);

}  // namespace app
