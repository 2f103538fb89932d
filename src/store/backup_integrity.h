// SPDX-License-Identifier: GPL-3.0-or-later
// A database whose indexes are out of step with their tables: remembered from a failed backup
// check until the next start, and mended there with REINDEX.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace store {

// Runs integrity_check on the live database file (meant for a worker: it opens its own
// connection) after a backup's copy failed its check; when the file fails too, remembers the
// problem beside it for the next start. Returns the problem.
std::optional<QString> check_live_file_after_failed_copy(const QString& database_path);

// The problem remembered for the database file, if any.
std::optional<QString> remembered_check_failure(const QString& database_path);
void forget_check_failure(const QString& database_path);

// Rebuilds every index of the database file from its tables (REINDEX) and checks the file again
// with integrity_check. `keep_going` is asked now and then; false stops the work, which then
// changes nothing. Returns nothing when the file is sound afterwards, otherwise the problem that
// remains. Throws BackupError when the file cannot be opened or written.
std::optional<QString> reindex_database(const QString& database_path,
                                        const std::function<bool()>& keep_going);

}  // namespace store
