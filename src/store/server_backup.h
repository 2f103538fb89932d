// SPDX-License-Identifier: GPL-3.0-or-later
// Backups of a server database: dumps by pg_dump in its custom format, checked with
// pg_restore --list, kept by the rule of the file backups, and restored into an empty database.
#pragma once

#include "store/backup.h"
#include "store/clock.h"
#include "store/server_database.h"

#include <QList>
#include <QString>
#include <optional>

namespace store {

// "<database>-YYYYMMDD-HHMMSS.dump"
inline const QString kDumpSuffix = QStringLiteral(".dump");

// What a server's dumps are named after: the database's name.
QString dump_stem(const ServerLocation& server);

// Dumps the database with `pg_dump -Fc` into `folder` (created 0700 when missing) under its
// stem and `now`, the file 0600 (it holds every sale and the password digests), and checks it
// with check_dump. The dump is written under a temporary name and renamed only once it passed,
// so a failure leaves no dump behind. A `password` (asked for at start-up) reaches pg_dump through
// its environment, never its command line; without one libpq reads PGPASSFILE or ~/.pgpass.
// Throws BackupError naming the dump and pg_dump's own reason.
BackupFile dump_server(const ServerLocation& server, const QString& password, const QString& folder,
                       const LocalDateTime& now);

// Nothing when `path` is a regular file whose table of contents (read by pg_restore --list, which
// reads no row) lists the program's five tables with their rows; otherwise the problem on one
// line.
std::optional<QString> check_dump(const QString& path);

// The dumps of `stem` in `folder`, oldest name first.
QList<BackupFile> list_dumps(const QString& folder, const QString& stem);

// The keeping rule of the file backups, applied to the dumps of `stem` by their names' dates;
// never removes `keep` (the dump just made and checked).
void remove_old_dumps(const QString& folder, const QString& stem, const QString& keep);

// Restores `dump` into the empty database at `server` with pg_restore in one transaction, so a
// failure leaves the database empty. Refuses with NotABackupError a file that fails check_dump,
// and with BackupError a database that holds any table or whose collation is not C. Throws
// BackupError naming the dump and pg_restore's own reason, and NotABackupError when the restored
// tables lack the program's columns or indexes (the database then holds them: drop it).
void restore_dump(const QString& dump, const ServerLocation& server, const QString& password);

}  // namespace store
