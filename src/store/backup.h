// SPDX-License-Identifier: GPL-3.0-or-later
// Checked copies of the database file in a backup folder: making, checking, listing, restoring.
#pragma once

#include "store/clock.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <stdexcept>

namespace store {

inline const QString kBackupFolderName = QStringLiteral("backups");

// A backup that could not be made or restored; the text is the reason (the engine's own text,
// or the file system's).
class BackupError : public std::runtime_error {
  public:
    explicit BackupError(const QString& text);
    QString text() const { return m_text; }

  private:
    QString m_text;
};

struct BackupFile {
    QString path;
    LocalDateTime moment;  // local time, from the file name
    qint64 size = 0;
};

// The folder `backups` beside the database file.
QString default_backup_folder(const QString& database_path);

// What the backups of a database file are named after: the file's name without its suffix,
// "cafe_accounting" for cafe_accounting.db. Two databases in one folder keep apart backups.
QString backup_stem(const QString& database_path);

// "<stem>-YYYYMMDD-HHMMSS.db" for a local moment, Gregorian digits:
// "cafe_accounting-20251023-153045.db".
QString backup_file_name(const QString& stem, const LocalDateTime& moment);
// The moment a backup's file name carries, or nothing when the name is not a backup's of `stem`.
std::optional<LocalDateTime> backup_moment(const QString& stem, const QString& file_name);

// The backups of `stem` in `folder`, oldest first; an absent folder has none.
QList<BackupFile> list_backups(const QString& folder, const QString& stem);

enum class CheckDepth { Quick, Full };

// Opens the file and runs PRAGMA quick_check or integrity_check. Returns nothing when the file is
// sound, otherwise the first problem reported (or why it could not be read). Nothing is written
// but what SQLite does on every open: rolling back a journal left by an interrupted write.
std::optional<QString> check_database_file(const QString& path, CheckDepth depth);

// The quick check's problem when it shows the file itself damaged (not a database, malformed,
// or failing the check); nothing when it is sound, or when it only could not be read at this
// moment (locked by another program for longer than the busy timeout, no permission), which a
// backup would not mend.
std::optional<QString> find_damage(const QString& path);

// Copies the open database with SQLite's online backup into `folder` (created when missing) under
// the name of its file's stem and `now`, then checks the copy with integrity_check. The copy is
// written under a temporary name and renamed only once it passed, so a failure (disk full, no
// permission, a copy that fails its check) leaves no backup file behind; it throws BackupError. The
// database itself is only read.
BackupFile make_backup(const QSqlDatabase& db, const QString& folder, const LocalDateTime& now);

// The same for a database file that is not open yet; a missing file is refused.
BackupFile make_backup_of_file(const QString& database_path, const QString& folder,
                               const LocalDateTime& now);

// Which backups the keeping rule removes: of each day only the newest is kept; the newest
// backups of the last 14 days that have one, and the first of each of the last 12 months that
// have one, stay. The newest backup always stays.
QList<BackupFile> backups_to_remove(const QList<BackupFile>& backups);

// Applies backups_to_remove to the backups of `stem` in `folder`; never removes `keep` (the backup
// just made and checked).
void remove_old_backups(const QString& folder, const QString& stem, const QString& keep);

// Puts a checked copy of `backup` in place of the database file. The current file (and its
// journal) is kept beside it as "<file>.<label>-YYYYMMDD-HHMMSS" and that path returned, or an
// empty text when there was no file. Throws BackupError, with the database file as it was, when
// the backup fails its integrity check or cannot be copied.
QString restore_backup(const QString& backup, const QString& database_path, const QString& label,
                       const LocalDateTime& now);

}  // namespace store
