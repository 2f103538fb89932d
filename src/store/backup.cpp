// SPDX-License-Identifier: GPL-3.0-or-later
// Backups through SQLite's online backup API on the connection's own handle, checked copies,
// the keeping rule and restoring.
#include "store/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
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
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <tuple>

namespace store {
namespace {

const QString kBackupSuffix = QStringLiteral(".db");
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

// One raw SQLite connection, closed with the object.
class RawConnection {
  public:
    RawConnection(const QString& path, int flags) {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                      : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            throw BackupError(text);
        }
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    sqlite3* handle() const { return m_db; }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(m_db)); }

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

CheckOutcome run_check(const QString& path, CheckDepth depth) {
    // Read-write when the file allows it, so a journal left by an interrupted write is rolled back
    // as SQLite always does, instead of reading as a failure.
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    CheckOutcome outcome;
    sqlite3_stmt* statement = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        const char* sql =
            depth == CheckDepth::Quick ? "PRAGMA quick_check" : "PRAGMA integrity_check";
        rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        const QString first =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        if (first != QLatin1String("ok")) outcome = CheckOutcome{first, true};
    } else {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        outcome = CheckOutcome{
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)),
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
        throw BackupError(QStringLiteral("the connection is not an open SQLite database"));
    sqlite3* raw = *static_cast<sqlite3* const*>(handle.constData());
    if (!raw) throw BackupError(QStringLiteral("the connection is not open"));
    return raw;
}

void sync_path(const QString& path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        throw BackupError(QStringLiteral("cannot open %1: %2").arg(path, qt_error_string()));
    const bool synced = ::fsync(fd) == 0;
    const QString reason = synced ? QString() : qt_error_string();
    ::close(fd);
    if (!synced) throw BackupError(QStringLiteral("cannot write %1: %2").arg(path, reason));
}

void remove_stale_partials(const QDir& folder, const QString& stem) {
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList partials =
        folder.entryInfoList({QStringLiteral(".") + stem + QStringLiteral("-*") + kPartialSuffix},
                             QDir::Files | QDir::Hidden);
    for (const QFileInfo& partial : partials) {
        if (partial.lastModified().secsTo(now) > kStalePartialSeconds)
            QFile::remove(partial.filePath());
    }
}

// Copies every page of `source` into a new file at `target` as one read of the source, so the
// copy is the state of the last commit. A writer committing at that moment makes the step busy;
// it is tried again for a while.
void copy_pages(sqlite3* source, const QString& target) {
    RawConnection destination(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // The copy is a new file that is discarded on any failure, so it needs no journal.
    sqlite3_exec(destination.handle(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source, "main");
    if (!backup) throw BackupError(destination.error());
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
        QString text =
            code != SQLITE_OK ? destination.error() : QString::fromUtf8(sqlite3_errstr(rc));
        // The engine says "disk I/O error" for a file grown past its limit; the system's reason
        // tells the user what to do about it.
        if (const int system = sqlite3_system_errno(destination.handle()))
            text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(system)));
        throw BackupError(text);
    }
}

BackupFile backup_from(sqlite3* source, const QString& stem, const QString& folder_path,
                       const LocalDateTime& now) {
    const QDir folder(folder_path);
    if (!QDir().mkpath(folder_path))
        throw BackupError(QStringLiteral("cannot create the folder %1").arg(folder_path));
    remove_stale_partials(folder, stem);
    const QString name = backup_file_name(stem, now);
    const QString target = folder.filePath(name);
    const QString partial = folder.filePath(QStringLiteral(".%1.%2%3")
                                                .arg(name)
                                                .arg(QCoreApplication::applicationPid())
                                                .arg(kPartialSuffix));
    QFile::remove(partial);
    try {
        copy_pages(source, partial);
        sync_path(partial, O_RDONLY);
        if (const auto problem = check_database_file(partial, CheckDepth::Full))
            throw BackupError(QStringLiteral("the copy failed its check: %1").arg(*problem));
        if (::rename(QFile::encodeName(partial).constData(),
                     QFile::encodeName(target).constData()) != 0)
            throw BackupError(
                QStringLiteral("cannot rename the copy to %1: %2").arg(target, qt_error_string()));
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

QString kept_name(const QString& database_path, const QString& label, const LocalDateTime& now) {
    return QStringLiteral("%1.%2-%3").arg(database_path, label, moment_digits(now));
}

void rename_or_throw(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw BackupError(
            QStringLiteral("cannot rename %1 to %2: %3").arg(from, to, qt_error_string()));
}

}  // namespace

BackupError::BackupError(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text) {}

QString default_backup_folder(const QString& database_path) {
    return QFileInfo(database_path).absoluteDir().filePath(kBackupFolderName);
}

QString backup_stem(const QString& database_path) {
    return QFileInfo(database_path).completeBaseName();
}

QString backup_file_name(const QString& stem, const LocalDateTime& moment) {
    return stem + QLatin1Char('-') + moment_digits(moment) + kBackupSuffix;
}

std::optional<LocalDateTime> backup_moment(const QString& stem, const QString& file_name) {
    const QRegularExpression pattern(
        QStringLiteral("^%1-(\\d{4})(\\d{2})(\\d{2})-(\\d{2})(\\d{2})(\\d{2})\\.db$")
            .arg(QRegularExpression::escape(stem)));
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

QList<BackupFile> list_backups(const QString& folder, const QString& stem) {
    QList<BackupFile> backups;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {stem + QStringLiteral("-*") + kBackupSuffix}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (const auto moment = backup_moment(stem, file.fileName()))
            backups.append(BackupFile{file.filePath(), *moment, file.size()});
    }
    // The names sort by their digits, which is the order of the moments.
    return backups;
}

std::optional<QString> check_database_file(const QString& path, CheckDepth depth) {
    return run_check(path, depth).problem;
}

std::optional<QString> find_damage(const QString& path) {
    const CheckOutcome outcome = run_check(path, CheckDepth::Quick);
    return outcome.damaged ? outcome.problem : std::nullopt;
}

BackupFile make_backup(const QSqlDatabase& db, const QString& folder, const LocalDateTime& now) {
    return backup_from(driver_handle(db), backup_stem(db.databaseName()), folder, now);
}

BackupFile make_backup_of_file(const QString& database_path, const QString& folder,
                               const LocalDateTime& now) {
    if (!QFileInfo(database_path).isFile())
        throw BackupError(QStringLiteral("no database file at %1").arg(database_path));
    RawConnection source(database_path, SQLITE_OPEN_READWRITE);
    return backup_from(source.handle(), backup_stem(database_path), folder, now);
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
    const QString kept_path = QFileInfo(keep).absoluteFilePath();
    for (const BackupFile& backup : backups_to_remove(list_backups(folder, stem))) {
        if (QFileInfo(backup.path).absoluteFilePath() != kept_path) QFile::remove(backup.path);
    }
}

QString restore_backup(const QString& backup, const QString& database_path, const QString& label,
                       const LocalDateTime& now) {
    const QFileInfo target(database_path);
    const QString incoming = target.absoluteDir().filePath(
        QStringLiteral(".%1.restoring-%2").arg(target.fileName(), moment_digits(now)));
    QFile::remove(incoming);
    try {
        if (!QFile::copy(backup, incoming))
            throw BackupError(QStringLiteral("cannot copy %1 to %2").arg(backup, incoming));
        sync_path(incoming, O_RDONLY);
        // The copy in place is checked, not only its source: what is opened next is this file.
        if (const auto problem = check_database_file(incoming, CheckDepth::Full))
            throw BackupError(QStringLiteral("the backup failed its check: %1").arg(*problem));
    } catch (...) {
        QFile::remove(incoming);
        throw;
    }
    QString kept;
    if (target.exists()) {
        kept = kept_name(database_path, label, now);
        rename_or_throw(database_path, kept);
    }
    // A journal left beside the old file belongs to it; beside the restored file SQLite would
    // play it back into the wrong pages.
    for (const QString& companion :
         {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(database_path + companion))
            rename_or_throw(
                database_path + companion,
                (kept.isEmpty() ? kept_name(database_path, label, now) : kept) + companion);
    }
    try {
        rename_or_throw(incoming, database_path);
    } catch (...) {
        if (!kept.isEmpty())
            ::rename(QFile::encodeName(kept).constData(),
                     QFile::encodeName(database_path).constData());
        QFile::remove(incoming);
        throw;
    }
    sync_path(target.absolutePath(), O_RDONLY | O_DIRECTORY);
    return kept;
}

}  // namespace store
