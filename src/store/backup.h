// SPDX-License-Identifier: GPL-3.0-or-later
// Checked copies of the database file in a backup folder: making, checking, listing, restoring.
#pragma once

#include "store/clock.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace store {

inline const QString kBackupFolderName = QStringLiteral("backups");
// The suffix of a backup of the database file.
inline const QString kBackupSuffix = QStringLiteral(".db");

// A backup that could not be made or restored; the text names the file and the reason on one
// line (the engine's own text, or the file system's, said in Persian where it is one the user
// can act on).
class BackupError : public std::runtime_error {
  public:
    explicit BackupError(const QString& text);
    QString text() const { return m_text; }

  private:
    QString m_text;
};

// A file offered for restoring that is no database of this program (not a regular file, not an
// SQLite database, failing its integrity check, or without the program's five tables).
class NotABackupError : public BackupError {
  public:
    explicit NotABackupError(const QString& file, const QString& reason = {});
};

// "{file}: {reason}" on one line, the file and the engine's own text isolated.
QString file_failure_text(const QString& path, const QString& engine_text);

// "این فایل پشتیبان این برنامه نیست: {file}"
QString not_a_backup_text(const QString& file);

struct BackupFile {
    QString path;
    LocalDateTime moment;  // local time, from the file name
    qint64 size = 0;
};

// What a backup holds, by which backups are ordered: the clock that named them may have been
// wrong, the sales they hold cannot be. -1 where the file could not be read.
struct BackupContent {
    qint64 last_invoice_id = -1;  // sqlite_sequence of invoices
    qint64 last_item_id = -1;     // sqlite_sequence of invoice_items
    QDateTime modified;
};
BackupContent read_backup_content(const QString& path);

// The folder `backups` beside the database file.
QString default_backup_folder(const QString& database_path);

// What the backups of a database file are named after: a name ending in ".db" without that
// suffix ("cafe_accounting" for cafe_accounting.db), any other name whole ("shop.sqlite"), so
// shop.db and shop.sqlite in one folder keep apart backups.
QString backup_stem(const QString& database_path);

// "<stem>-YYYYMMDD-HHMMSS.db" for a local moment, Gregorian digits:
// "cafe_accounting-20251023-153045.db"; a server's dumps carry another suffix.
QString backup_file_name(const QString& stem, const LocalDateTime& moment,
                         const QString& suffix = kBackupSuffix);
// The moment a backup's file name carries, or nothing when the name is not a backup's of `stem`.
std::optional<LocalDateTime> backup_moment(const QString& stem, const QString& file_name,
                                           const QString& suffix = kBackupSuffix);

// The backups of `stem` in `folder`, oldest name first; an absent folder has none.
QList<BackupFile> list_backups(const QString& folder, const QString& stem,
                               const QString& suffix = kBackupSuffix);

// ".<name>.<pid>.partial" in `folder`: the backup `name` while this process writes it; renamed to
// `name` only once it passed its check.
QString partial_path(const QString& folder, const QString& name);
// Removes the partial backups of `stem` in `folder` older than an hour, which no backup still
// running is writing.
void remove_stale_partials(const QString& folder, const QString& stem,
                           const QString& suffix = kBackupSuffix);

// The same backups ordered by what they hold, newest first: the highest invoice id, then the
// highest invoice line id, then the file's modification time, then the name.
QList<BackupFile> backups_by_content(const QString& folder, const QString& stem);

// The backup whose name's date lies furthest ahead of `today`, when one does: the clock is
// behind the one that named it.
std::optional<BackupFile> backup_named_ahead(const QList<BackupFile>& backups, const QDate& today);

enum class CheckDepth { Quick, Full };

// Opens the file and runs PRAGMA quick_check or integrity_check. Returns nothing when the file is
// sound, otherwise the first problem reported on one line (or why it could not be read). Nothing
// is written but what SQLite does on every open: rolling back a journal left by an interrupted
// write.
std::optional<QString> check_database_file(const QString& path, CheckDepth depth);

// The quick check's problem when it shows the file itself damaged (not a database, malformed,
// or failing the check); nothing when it is sound, or when it only could not be read at this
// moment (locked by another program for longer than the busy timeout, no permission), which a
// backup would not mend.
std::optional<QString> find_damage(const QString& path);

// Copies the open database with SQLite's online backup into `folder` (created 0700 when missing)
// under the name of its file's stem and `now`, then checks the copy with integrity_check. The
// copy takes the database file's mode. It is written under a temporary name and renamed only
// once it passed, so a failure (disk full, no permission, a copy that fails its check) leaves no
// backup file behind; it throws BackupError, or CopyCheckFailed when the copy failed its check.
// The database itself is only read.
BackupFile make_backup(const QSqlDatabase& db, const QString& folder, const LocalDateTime& now);

// A copy that was made but failed its integrity check: the database itself may be out of step.
class CopyCheckFailed : public BackupError {
  public:
    using BackupError::BackupError;
};

// A backup given up while its copy was being checked, because `keep_checking` said so; no file
// is left behind.
class BackupCancelled : public BackupError {
  public:
    using BackupError::BackupError;
};

// The same for a database file that is not open yet, through a connection of its own, so it may
// run on a worker beside the program's connection; a missing file is refused. The copy is made
// whole; its check asks `keep_checking` now and then and, when it says no, stops with
// BackupCancelled.
BackupFile make_backup_of_file(const QString& database_path, const QString& folder,
                               const LocalDateTime& now,
                               const std::function<bool()>& keep_checking = {});

// Which backups the keeping rule removes: of each day only the newest is kept; the newest
// backups of the last 14 days that have one, and the first of each of the last 12 months that
// have one, stay. The newest backup always stays.
QList<BackupFile> backups_to_remove(const QList<BackupFile>& backups);

// Applies backups_to_remove to the backups of `stem` in `folder`; never removes `keep` (the backup
// just made and checked) nor the backup that holds the most (first of backups_by_content).
void remove_old_backups(const QString& folder, const QString& stem, const QString& keep);

// Removes what interrupted work on this database left: every ".<file>.restoring-*" beside it and
// every ".partial" copy of its backups in `backup_folder` whose writing process has ended. Only
// for the holder of the database's lock.
void remove_leftovers(const QString& database_path, const QString& backup_folder);

// Puts a checked copy of `backup` in place of the database file; the copy takes the mode of the
// file it replaces (0600 where there was none). The backup must be a regular file that opens as
// an SQLite database, passes integrity_check and holds the program's five tables with their
// columns, otherwise NotABackupError. The current file (and its journal) is kept beside it as
// "<file>.<label>-YYYYMMDD-HHMMSS" (with "-2", "-3", ... when that name is taken: a kept file is
// never overwritten) and that path returned, or an empty text when there was no file. Throws
// BackupError, with the database file as it was, when the backup cannot be copied.
QString restore_backup(const QString& backup, const QString& database_path, const QString& label,
                       const LocalDateTime& now);

}  // namespace store
