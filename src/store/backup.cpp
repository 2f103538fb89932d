// SPDX-License-Identifier: GPL-3.0-or-later
// Backups through SQLite's online backup API on the connection's own handle, checked copies,
// the keeping rule and restoring.
#include "store/backup.h"

#include "store/backup_files.h"
#include "store/database.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <tuple>

namespace store {
namespace {

const QString kPartialSuffix = QStringLiteral(".partial");

constexpr int kDailyKept = 14;
constexpr int kMonthlyKept = 12;
// A writer committing holds the file for a moment; waiting this long for it is no burden.
constexpr auto kBusyWait = std::chrono::seconds(10);
// As long as the program's own connection waits for a lock.
constexpr int kBusyTimeoutMs = 5000;
// A partial copy this old belongs to no backup still running.
constexpr qint64 kStalePartialSeconds = 3600;

QString moment_digits(const LocalDateTime& m) {
    return QStringLiteral("%1%2%3-%4%5%6")
        .arg(m.date.year(), 4, 10, QLatin1Char('0'))
        .arg(m.date.month(), 2, 10, QLatin1Char('0'))
        .arg(m.date.day(), 2, 10, QLatin1Char('0'))
        .arg(m.hour, 2, 10, QLatin1Char('0'))
        .arg(m.minute, 2, 10, QLatin1Char('0'))
        .arg(m.second, 2, 10, QLatin1Char('0'));
}

// The engine's reason, with the system's beneath it where there is one: SQLite says "unable to
// open database file" or "disk I/O error" where the system knows it is a permission or a full
// disk.
QString engine_reason(sqlite3* db, const QString& engine_text) {
    const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_OK;
    const bool from_the_system = code == SQLITE_CANTOPEN || code == SQLITE_IOERR ||
                                 code == SQLITE_FULL || code == SQLITE_READONLY ||
                                 code == SQLITE_PERM;
    if (const int system = from_the_system ? sqlite3_system_errno(db) : 0)
        return system_reason(system);
    if (code == SQLITE_FULL) return system_reason(ENOSPC);
    if (code == SQLITE_READONLY) return system_reason(EROFS);
    return isolated(engine_text);
}

// One raw SQLite connection, closed with the object.
class RawConnection {
  public:
    // Failures name `shown` where given, otherwise `path`.
    RawConnection(const QString& path, int flags, const QString& shown = {}) {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                      : QString::fromUtf8(sqlite3_errstr(rc));
            const QString reason = engine_reason(m_db, text);
            sqlite3_close(m_db);
            m_db = nullptr;
            throw BackupError(failure_on(shown.isEmpty() ? path : shown, reason));
        }
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    sqlite3* handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }
    QString reason() const { return engine_reason(m_db, error()); }

  private:
    sqlite3* m_db = nullptr;
};

struct CheckOutcome {
    std::optional<QString> problem;
    bool damaged = false;  // the problem is the file's content, not its access
};

bool is_damage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Progress handler of a check that may be given up: asks the caller's function now and then.
int keep_checking_or_stop(void* keep_checking) {
    return (*static_cast<const std::function<bool()>*>(keep_checking))() ? 0 : 1;
}
constexpr int kCheckProgressEvery = 1000;  // virtual machine steps between two questions

CheckOutcome run_check(const QString& path, CheckDepth depth,
                       const std::function<bool()>& keep_checking = {}) {
    // Read-write when the file allows it, so a journal left by an interrupted write is rolled back
    // as SQLite always does, instead of reading as a failure.
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    CheckOutcome outcome;
    sqlite3_stmt* statement = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (keep_checking)
            sqlite3_progress_handler(db, kCheckProgressEvery, keep_checking_or_stop,
                                     const_cast<std::function<bool()>*>(&keep_checking));
        const char* sql =
            depth == CheckDepth::Quick ? "PRAGMA quick_check" : "PRAGMA integrity_check";
        rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const QString first =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        if (first != QLatin1String("ok")) outcome = CheckOutcome{one_line(first), true};
    } else {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        outcome = CheckOutcome{one_line(db ? QString::fromUtf8(sqlite3_errmsg(db))
                                           : QString::fromUtf8(sqlite3_errstr(rc))),
                               is_damage(code)};
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return outcome;
}

// The driver's own connection. Qt's SQLite driver on Debian links the system's libsqlite3, the
// library this file links, so the handle is one this code may use; a Qt built with its own copy
// of SQLite (as on Windows) would need `VACUUM INTO ?` through the driver instead.
sqlite3* driver_handle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw BackupError(failure_on(db.databaseName(),
                                     isolated(QStringLiteral("not an open SQLite connection"))));
    sqlite3* raw = *static_cast<sqlite3* const*>(handle.constData());
    if (!raw)
        throw BackupError(failure_on(db.databaseName(), isolated(QStringLiteral("not open"))));
    return raw;
}

// ".<stem>-YYYYMMDD-HHMMSS<suffix>.<pid>.partial": a backup being written by process <pid>.
QRegularExpression partial_pattern(const QString& stem, const QString& suffix) {
    return QRegularExpression(
        QStringLiteral("^\\.%1-\\d{8}-\\d{6}%2\\.(\\d+)\\.partial$")
            .arg(QRegularExpression::escape(stem), QRegularExpression::escape(suffix)));
}

// The partial copies of `stem` in `folder` that `leftover` says belong to no running backup.
template <typename Leftover>
void remove_partials(const QDir& folder, const QString& stem, Leftover leftover,
                     const QString& suffix = kBackupSuffix) {
    const QRegularExpression pattern = partial_pattern(stem, suffix);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = pattern.match(file.fileName());
        if (match.hasMatch() && leftover(file, match.captured(1).toLongLong()))
            QFile::remove(file.filePath());
    }
}

bool process_runs(qint64 pid) { return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM); }

// Copies every page of `source` into a new file at `target` as one read of the source, so the
// copy is the state of the last commit. A writer committing at that moment makes the step busy;
// it is tried again for a while.
// Failures name `shown`, the backup the user will look for, not the temporary file.
void copy_pages(sqlite3* source, const QString& target, const QString& shown) {
    // Made here rather than by SQLite, which reports a folder it cannot write as a missing file.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw BackupError(failure_on(shown, errno));
    ::close(fd);
    RawConnection destination(target, SQLITE_OPEN_READWRITE, shown);
    // The copy is a new file that is discarded on any failure, so it needs no journal.
    sqlite3_exec(destination.handle(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source, "main");
    if (!backup) throw BackupError(failure_on(shown, destination.reason()));
    const auto deadline = std::chrono::steady_clock::now() + kBusyWait;
    int rc = SQLITE_OK;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_DONE) break;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) &&
            std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        break;
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(destination.handle());
        const QString text =
            code != SQLITE_OK ? destination.error() : QString::fromUtf8(sqlite3_errstr(rc));
        throw BackupError(failure_on(shown, engine_reason(destination.handle(), text)));
    }
}

// A copy of a file in WAL mode carries that mode in its header; a backup at rest is a file in the
// rollback journal's mode, as the database is at rest.
void return_copy_to_rollback_journal(const QString& target, const QString& shown) {
    RawConnection copy(target, SQLITE_OPEN_READWRITE, shown);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(copy.handle(), "PRAGMA journal_mode", -1, &statement, nullptr);
    const bool in_wal =
        rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW &&
        qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    if (!in_wal) return;
    rc = sqlite3_exec(copy.handle(), "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw BackupError(failure_on(shown, copy.reason()));
}

BackupFile backup_from(sqlite3* source, const QString& database_path, const QString& folder_path,
                       const LocalDateTime& now, const std::function<bool()>& keep_checking = {}) {
    const QString stem = backup_stem(database_path);
    const QDir folder(folder_path);
    make_private_folder(folder_path);
    remove_stale_partials(folder_path, stem);
    const QString name = backup_file_name(stem, now);
    const QString target = folder.filePath(name);
    const QString partial = partial_path(folder_path, name);
    QFile::remove(partial);
    try {
        copy_pages(source, partial, target);
        return_copy_to_rollback_journal(partial, target);
        // The copy holds what the database holds, so it is as private as the database.
        if (const auto mode = file_mode(database_path)) set_mode(partial, *mode);
        sync_path(partial, O_RDONLY);
        const CheckOutcome checked = run_check(partial, CheckDepth::Full, keep_checking);
        // A check that ran to its end keeps its copy, even when asked to stop just after.
        if (checked.problem && keep_checking && !keep_checking())
            throw BackupCancelled(failure_on(target, isolated(QStringLiteral("cancelled"))));
        if (const auto& problem = checked.problem)
            throw CopyCheckFailed(failure_on(
                target, QStringLiteral("نسخه از بررسی سلامت رد شد: ") + isolated(*problem)));
        if (::rename(QFile::encodeName(partial).constData(),
                     QFile::encodeName(target).constData()) != 0)
            throw BackupError(failure_on(target, errno));
    } catch (...) {
        QFile::remove(partial);
        throw;
    }
    sync_path(folder.absolutePath(), O_RDONLY | O_DIRECTORY);
    return BackupFile{target, now, QFileInfo(target).size()};
}

bool earlier(const LocalDateTime& a, const LocalDateTime& b) {
    return std::tie(a.date, a.hour, a.minute, a.second, a.microsecond) <
           std::tie(b.date, b.hour, b.minute, b.second, b.microsecond);
}

const QStringList& companions() {
    static const QStringList all{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                 QStringLiteral("-shm")};
    return all;
}

// "<file>.<label>-YYYYMMDD-HHMMSS", or with "-2", "-3", ... after it when that name or one of its
// companions is taken: two restores in one second keep both files.
QString kept_name(const QString& database_path, const QString& label, const LocalDateTime& now) {
    const QString base = QStringLiteral("%1.%2-%3").arg(database_path, label, moment_digits(now));
    for (int counter = 1;; ++counter) {
        const QString name = counter == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(counter);
        const bool taken =
            QFileInfo::exists(name) ||
            std::any_of(companions().begin(), companions().end(),
                        [&](const QString& c) { return QFileInfo::exists(name + c); });
        if (!taken) return name;
    }
}

// Whether an SQLite file holds the program's five tables with their columns.
bool holds_program_tables(const QString& path) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    bool holds = rc == SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    if (holds)
        holds = sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?)", -1, &statement,
                                   nullptr) == SQLITE_OK;
    for (const ProgramTable& table : program_tables()) {
        if (!holds) break;
        const QByteArray name = table.name.toUtf8();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, name.constData(), -1, SQLITE_TRANSIENT);
        QStringList found;
        while (sqlite3_step(statement) == SQLITE_ROW)
            found << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        for (const QString& column : table.columns) holds = holds && found.contains(column);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return holds;
}

// The sequence numbers of invoices and invoice_items, read without writing anything.
std::pair<qint64, qint64> last_ids(const QString& path) {
    sqlite3* db = nullptr;
    std::pair<qint64, qint64> ids{-1, -1};
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, seq FROM sqlite_sequence", -1, &statement,
                               nullptr) == SQLITE_OK) {
            ids = {0, 0};
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const char* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                if (!name) continue;
                if (std::strcmp(name, "invoices") == 0)
                    ids.first = sqlite3_column_int64(statement, 1);
                if (std::strcmp(name, "invoice_items") == 0)
                    ids.second = sqlite3_column_int64(statement, 1);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ids;
}

}  // namespace

BackupError::BackupError(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text) {}

QString default_backup_folder(const QString& database_path) {
    return QFileInfo(database_path).absoluteDir().filePath(kBackupFolderName);
}

QString backup_stem(const QString& database_path) {
    const QString name = QFileInfo(database_path).fileName();
    return name.endsWith(kBackupSuffix) ? name.chopped(kBackupSuffix.size()) : name;
}

NotABackupError::NotABackupError(const QString& file, const QString& reason)
    : BackupError(reason.isEmpty() ? not_a_backup_text(file)
                                   : not_a_backup_text(file) + QStringLiteral(" (") +
                                         isolated(reason) + QLatin1Char(')')) {}

QString file_failure_text(const QString& path, const QString& engine_text) {
    return failure_on(path, isolated(engine_text));
}

QString not_a_backup_text(const QString& file) {
    return QStringLiteral("این فایل پشتیبان این برنامه نیست: ") +
           isolated(QDir::toNativeSeparators(file));
}

BackupContent read_backup_content(const QString& path) {
    const auto [invoice, item] = last_ids(path);
    return BackupContent{invoice, item, QFileInfo(path).lastModified()};
}

QString backup_file_name(const QString& stem, const LocalDateTime& moment, const QString& suffix) {
    return stem + QLatin1Char('-') + moment_digits(moment) + suffix;
}

std::optional<LocalDateTime> backup_moment(const QString& stem, const QString& file_name,
                                           const QString& suffix) {
    const QRegularExpression pattern(
        QStringLiteral("^%1-(\\d{4})(\\d{2})(\\d{2})-(\\d{2})(\\d{2})(\\d{2})%2$")
            .arg(QRegularExpression::escape(stem), QRegularExpression::escape(suffix)));
    const QRegularExpressionMatch match = pattern.match(file_name);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    if (!date.isValid() || !QTime::isValid(hour, minute, second)) return std::nullopt;
    return LocalDateTime::at(date, hour, minute, second);
}

QList<BackupFile> list_backups(const QString& folder, const QString& stem, const QString& suffix) {
    QList<BackupFile> backups;
    const QFileInfoList files =
        QDir(folder).entryInfoList({stem + QStringLiteral("-*") + suffix}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (const auto moment = backup_moment(stem, file.fileName(), suffix))
            backups.append(BackupFile{file.filePath(), *moment, file.size()});
    }
    // The names sort by their digits, which is the order of the moments.
    return backups;
}

QList<BackupFile> backups_by_content(const QString& folder, const QString& stem) {
    struct Ranked {
        BackupFile backup;
        BackupContent content;
        qsizetype name_order;  // the list comes oldest name first
        auto key() const {
            return std::tie(content.last_invoice_id, content.last_item_id, content.modified,
                            name_order);
        }
    };
    QList<Ranked> ranked;
    for (const BackupFile& backup : list_backups(folder, stem))
        ranked.append({backup, read_backup_content(backup.path), ranked.size()});
    std::sort(ranked.begin(), ranked.end(),
              [](const Ranked& a, const Ranked& b) { return a.key() > b.key(); });
    QList<BackupFile> ordered;
    for (const Ranked& r : ranked) ordered.append(r.backup);
    return ordered;
}

std::optional<BackupFile> backup_named_ahead(const QList<BackupFile>& backups, const QDate& today) {
    std::optional<BackupFile> ahead;
    for (const BackupFile& backup : backups) {
        if (backup.moment.date > today && (!ahead || earlier(ahead->moment, backup.moment)))
            ahead = backup;
    }
    return ahead;
}

std::optional<QString> check_database_file(const QString& path, CheckDepth depth) {
    return run_check(path, depth).problem;
}

std::optional<QString> find_damage(const QString& path) {
    const CheckOutcome outcome = run_check(path, CheckDepth::Quick);
    return outcome.damaged ? outcome.problem : std::nullopt;
}

QString partial_path(const QString& folder, const QString& name) {
    return QDir(folder).filePath(QStringLiteral(".%1.%2%3")
                                     .arg(name)
                                     .arg(QCoreApplication::applicationPid())
                                     .arg(kPartialSuffix));
}

void remove_stale_partials(const QString& folder, const QString& stem, const QString& suffix) {
    const QDateTime now = QDateTime::currentDateTime();
    remove_partials(
        QDir(folder), stem,
        [&](const QFileInfo& partial, qint64) {
            return partial.lastModified().secsTo(now) > kStalePartialSeconds;
        },
        suffix);
}

BackupFile make_backup(const QSqlDatabase& db, const QString& folder, const LocalDateTime& now) {
    return backup_from(driver_handle(db), db.databaseName(), folder, now);
}

BackupFile make_backup_of_file(const QString& database_path, const QString& folder,
                               const LocalDateTime& now,
                               const std::function<bool()>& keep_checking) {
    if (!QFileInfo(database_path).isFile()) throw BackupError(failure_on(database_path, ENOENT));
    RawConnection source(database_path, SQLITE_OPEN_READWRITE);
    return backup_from(source.handle(), database_path, folder, now, keep_checking);
}

QList<BackupFile> backups_to_remove(const QList<BackupFile>& backups) {
    // The newest of each day, days newest first.
    std::map<QDate, const BackupFile*, std::greater<>> newest_of_day;
    for (const BackupFile& backup : backups) {
        auto [it, added] = newest_of_day.try_emplace(backup.moment.date, &backup);
        if (!added && earlier(it->second->moment, backup.moment)) it->second = &backup;
    }
    std::set<const BackupFile*> kept;
    int days = 0;
    for (const auto& [date, backup] : newest_of_day) {
        if (days++ < kDailyKept) kept.insert(backup);
    }
    // The first (oldest) kept day of each month, months newest first.
    std::map<int, const BackupFile*, std::greater<>> first_of_month;
    for (const auto& [date, backup] : newest_of_day)
        first_of_month[date.year() * 100 + date.month()] = backup;
    int months = 0;
    for (const auto& [month, backup] : first_of_month) {
        if (months++ < kMonthlyKept) kept.insert(backup);
    }
    QList<BackupFile> removed;
    for (const BackupFile& backup : backups) {
        if (!kept.contains(&backup)) removed.append(backup);
    }
    return removed;
}

void remove_old_backups(const QString& folder, const QString& stem, const QString& keep) {
    // The rule goes by the names' dates; a clock set wrong can make the backup holding the
    // newest sales look old, and that one is never removed.
    const QList<BackupFile> by_content = backups_by_content(folder, stem);
    const QString holds_most =
        by_content.isEmpty() ? QString() : QFileInfo(by_content.first().path).absoluteFilePath();
    const QString kept_path = QFileInfo(keep).absoluteFilePath();
    for (const BackupFile& backup : backups_to_remove(list_backups(folder, stem))) {
        const QString path = QFileInfo(backup.path).absoluteFilePath();
        if (path != kept_path && path != holds_most) QFile::remove(backup.path);
    }
}

void remove_leftovers(const QString& database_path, const QString& backup_folder) {
    const QFileInfo database(database_path);
    const QString restoring =
        QStringLiteral(".") + database.fileName() + QStringLiteral(".restoring-");
    for (const QFileInfo& file : database.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden)) {
        if (file.fileName().startsWith(restoring)) QFile::remove(file.filePath());
    }
    const qint64 own = QCoreApplication::applicationPid();
    remove_partials(QDir(backup_folder), backup_stem(database_path),
                    [&](const QFileInfo&, qint64 pid) { return pid == own || !process_runs(pid); });
}

QString restore_backup(const QString& backup, const QString& database_path, const QString& label,
                       const LocalDateTime& now) {
    const QFileInfo source(backup);
    if (!source.exists()) throw BackupError(failure_on(backup, ENOENT));
    // A device or a pipe would be read without end, or read as an empty database.
    struct stat status {};
    if (::stat(QFile::encodeName(backup).constData(), &status) != 0)
        throw BackupError(failure_on(backup, errno));
    if (!S_ISREG(status.st_mode)) throw NotABackupError(backup);
    const QFileInfo target(database_path);
    const QString incoming = target.absoluteDir().filePath(
        QStringLiteral(".%1.restoring-%2").arg(target.fileName(), moment_digits(now)));
    QFile::remove(incoming);
    try {
        // The restored file is as private as the one it replaces; a new one is the owner's only.
        copy_file(backup, incoming, 0600);
        set_mode(incoming, file_mode(database_path).value_or(0600));
        // The copy in place is checked, not only its source: what is opened next is this file.
        if (const auto problem = check_database_file(incoming, CheckDepth::Full))
            throw NotABackupError(backup, *problem);
        if (!holds_program_tables(incoming)) throw NotABackupError(backup);
    } catch (...) {
        QFile::remove(incoming);
        throw;
    }
    QString kept;
    const bool kept_file = target.exists();
    if (kept_file) {
        kept = kept_name(database_path, label, now);
        rename_or_throw(database_path, kept);
    }
    // A journal left beside the old file belongs to it; beside the restored file SQLite would
    // play it back into the wrong pages.
    for (const QString& companion : companions()) {
        if (QFileInfo::exists(database_path + companion)) {
            if (kept.isEmpty()) kept = kept_name(database_path, label, now);
            rename_or_throw(database_path + companion, kept + companion);
        }
    }
    try {
        rename_or_throw(incoming, database_path);
    } catch (...) {
        if (kept_file)
            ::rename(QFile::encodeName(kept).constData(),
                     QFile::encodeName(database_path).constData());
        QFile::remove(incoming);
        throw;
    }
    sync_path(target.absolutePath(), O_RDONLY | O_DIRECTORY);
    return kept_file ? kept : QString();
}

}  // namespace store
