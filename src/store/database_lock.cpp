// SPDX-License-Identifier: GPL-3.0-or-later
// Taking the database's lock file, and telling a stale lock from a running program's.
#include "store/database_lock.h"

#include <QFileInfo>

namespace store {

DatabaseLock::DatabaseLock(const QString& database_path)
    : m_path(lock_path(database_path)), m_file(m_path) {
    // A program that runs for weeks holds its lock all that time: only a lock whose process has
    // ended is stale, never one that is merely old.
    m_file.setStaleLockTime(0);
}

QString DatabaseLock::lock_path(const QString& database_path) {
    // The file itself, not the name it was reached by: two copies started through a link and
    // through its target hold one lock.
    const QFileInfo file(database_path);
    const QString canonical = file.canonicalFilePath();
    return (canonical.isEmpty() ? file.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

DatabaseLock::State DatabaseLock::acquire() {
    if (m_file.isLocked()) return State::Held;
    // A lock file left behind is taken over by tryLock once its process is found gone.
    const bool left_behind = QFileInfo::exists(m_path);
    if (m_file.tryLock(0)) {
        m_last_run_ended_cleanly = !left_behind;
        return State::Held;
    }
    switch (m_file.error()) {
        case QLockFile::LockFailedError:
            return State::HeldByAnother;
        case QLockFile::PermissionError:
            m_unavailable_reason = QStringLiteral("no permission to create %1").arg(m_path);
            return State::Unavailable;
        default:
            m_unavailable_reason = QStringLiteral("cannot create %1").arg(m_path);
            return State::Unavailable;
    }
}

}  // namespace store
