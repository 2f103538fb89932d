// SPDX-License-Identifier: GPL-3.0-or-later
// The program's SQLite file: opening the connection, the five tables and the seed rows.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <optional>

struct sqlite3;

namespace store {

inline const QString kDefaultDatabaseFile = QStringLiteral("cafe_accounting.db");
inline const QString kAdminUsername = QStringLiteral("admin");

// Opens (creating when missing) the SQLite file at `path` as the named connection, with a
// 5 second busy timeout and foreign keys not enforced. A new file is created 0600: it holds every
// sale and the password digests. Throws SqlError when it cannot.
QSqlDatabase open_database(const QString& connection_name, const QString& path);

// While the program runs its file is in WAL mode, so a long read on another connection (a report,
// a backup's copy) never makes a sale wait for its lock. A file that cannot take it (read-only,
// in memory) stays as it is.
void use_write_ahead_log(const QSqlDatabase& db);

// The switch of the program's file into WAL mode, made beside the caller: on a journaled disk
// its five syncs would otherwise delay the login window. A connection of SQLite's own, opened on
// the worker, makes the switch and stays open for the run, so the log stays beside the file; the
// program's connection takes the log at its next read. A file that cannot take it (read-only)
// keeps its rollback journal.
class WriteAheadLogSwitch {
  public:
    WriteAheadLogSwitch() = default;
    ~WriteAheadLogSwitch() { finish(); }
    WriteAheadLogSwitch(const WriteAheadLogSwitch&) = delete;
    WriteAheadLogSwitch& operator=(const WriteAheadLogSwitch&) = delete;

    // Starts switching the file at `path`, once the program has accepted it as its own.
    void start(const QString& path);
    // Ready once the file is in WAL mode or has kept its journal; valid after start(). Work that
    // reads the file long (the day's backup) waits for it first, since its read would hold the
    // switch off.
    std::shared_future<void> done() const { return m_done; }
    // Waits for the switch; nothing when none was started.
    void wait() const;
    // Waits, then closes the switch's connection, so that only the program's connection holds
    // the log (a return to the rollback journal needs that).
    void finish();

  private:
    std::shared_future<void> m_done;
    sqlite3* m_handle = nullptr;  // written by the worker, read once m_done is ready
};

// At a clean close: the log is written back into the file and the file returns to the rollback
// journal, so at rest it is what other SQLite tools expect (no -wal or -shm file beside it, the
// header they know). Waits up to the busy timeout for other connections to end; throws SqlError
// when they do not.
void return_to_rollback_journal(const QSqlDatabase& db);

// Whether an earlier run was cut off in the middle of writing: a journal or a write-ahead log
// with content beside the file, which SQLite will play back or roll back on the next open.
bool has_unfinished_writes(const QString& path);

// The program's five tables, in the order they are created, with the columns it reads and writes.
struct ProgramTable {
    QString name;
    QStringList columns;
};
QList<ProgramTable> program_tables();

// Asked only when the file has no "admin" account yet; nothing means the user cancelled.
using SeedPasswordSource = std::function<std::optional<QString>()>;

enum class InitResult { Ready, Cancelled };

// Runs `build` (which opens a connection of its own) and returns when it is done: a program
// shows progress meanwhile; without one it simply runs.
using IndexBuildRunner = std::function<void(const std::function<void()>& build)>;

// Creates the missing tables and indexes, then seeds the "admin" account (with the digest of the
// password from `seed_password`) and cafe settings row 1 where they are missing, all in one
// transaction; a file that already holds everything is only read. A file whose tables are not
// the program's (a shared table without the program's columns, or none of the five tables but
// others) is refused unchanged. Returns Cancelled, with nothing written, when the password
// source gives nothing. An older file that holds everything but the indexes gains them through
// `run_index_build`, which may take long on ten years of sales. Throws SqlError.
InitResult init_database(const QSqlDatabase& db, const SeedPasswordSource& seed_password,
                         const IndexBuildRunner& run_index_build = {});

}  // namespace store
