// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system side of backups: failures said as "{file}: {reason}" on one line, private
// folders and modes, copying, syncing and renaming without replacing.
#pragma once

#include <sys/types.h>
#include <QString>
#include <optional>

namespace store {

// A left-to-right run (a path, an English text) isolated inside the Persian line.
QString isolated(const QString& run);
// Line breaks of a reason (a check's report) as "; ".
QString one_line(QString text);
// Full disk, no permission, read-only and missing in Persian; any other as the system says it.
QString system_reason(int error);
// "{file}: {reason}", one line.
QString failure_on(const QString& path, const QString& reason);
QString failure_on(const QString& path, int error);

// These throw BackupError with failure_on's text.
void sync_path(const QString& path, int flags);
// Creates the missing folders of `path` 0700; a folder that exists keeps its mode.
void make_private_folder(const QString& path);
std::optional<mode_t> file_mode(const QString& path);
void set_mode(const QString& path, mode_t mode);
// Renames without ever replacing a file at `to`.
void rename_or_throw(const QString& from, const QString& to);
// Copies a file into a new file `to` created with `mode`.
void copy_file(const QString& from, const QString& to, mode_t mode);

}  // namespace store
