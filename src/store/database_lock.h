// SPDX-License-Identifier: GPL-3.0-or-later
// The lock file "<database file>.lock" by which one running program holds its SQLite file.
#pragma once

#include <QLockFile>
#include <QString>

namespace store {

// "برنامه روی این فایل باز است"
inline const QString kDatabaseInUse = QStringLiteral("برنامه روی این فایل باز است");

class DatabaseLock {
  public:
    enum class State {
        Held,           // this run holds the file
        HeldByAnother,  // a running program holds it
        Unavailable,    // the lock file cannot be made (a read-only folder); nothing is held
    };

    explicit DatabaseLock(const QString& database_path);

    // Takes the lock, or the lock of a program that ended without releasing it (killed, or the
    // machine lost power): that run did not end cleanly.
    State acquire();
    bool held() const { return m_file.isLocked(); }
    void release() { m_file.unlock(); }
    // False when acquire() took over the lock of a program that had ended without releasing it.
    bool last_run_ended_cleanly() const { return m_last_run_ended_cleanly; }
    // Why the lock could not be made, for State::Unavailable.
    QString unavailable_reason() const { return m_unavailable_reason; }
    static QString lock_path(const QString& database_path);

  private:
    QString m_path;
    QLockFile m_file;
    bool m_last_run_ended_cleanly = true;
    QString m_unavailable_reason;
};

}  // namespace store
