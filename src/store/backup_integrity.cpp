// SPDX-License-Identifier: GPL-3.0-or-later
// The remembered failed check beside the database file, and REINDEX through SQLite's own handle.
#include "store/backup_integrity.h"

#include "store/backup.h"

#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace store {
namespace {

// ".<file>.check-failed" beside the database: hidden, and found by the next start before any
// connection is opened.
QString marker_path(const QString& database_path) {
    const QFileInfo file(database_path);
    return file.absoluteDir().filePath(QStringLiteral(".%1.check-failed").arg(file.fileName()));
}

constexpr int kProgressEvery = 1000;  // virtual machine steps between two questions
constexpr int kBusyTimeoutMs = 5000;

// SQLite stops a statement when its progress handler returns nonzero, so the answer is turned
// round: true gives 0 and the work goes on, false gives 1 and sqlite3_exec fails with
// SQLITE_INTERRUPT.
int ask_to_go_on(void* keep_going) {
    return (*static_cast<const std::function<bool()>*>(keep_going))() ? 0 : 1;
}

}  // namespace

std::optional<QString> check_live_file_after_failed_copy(const QString& database_path) {
    const auto problem = check_database_file(database_path, CheckDepth::Full);
    if (problem) {
        // QSaveFile puts the text in place only at commit, so the next start never reads half a
        // report. A marker that cannot be written does not hide the problem, which is still
        // returned.
        QSaveFile marker(marker_path(database_path));
        if (marker.open(QIODevice::WriteOnly)) {
            marker.write(problem->toUtf8());
            marker.commit();
        }
    }
    return problem;
}

std::optional<QString> remembered_check_failure(const QString& database_path) {
    QFile marker(marker_path(database_path));
    if (!marker.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(marker.readAll());
}

void forget_check_failure(const QString& database_path) {
    QFile::remove(marker_path(database_path));
}

std::optional<QString> reindex_database(const QString& database_path,
                                        const std::function<bool()>& keep_going) {
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(database_path);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle that holds the message and has to be closed;
        // it is null only when there was no memory for it, and closing null does nothing.
        const QString reason = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        throw BackupError(file_failure_text(database_path, reason));
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The handler gets a plain void pointer, so it needs a non-const copy that lives until the
    // connection is closed.
    std::function<bool()> ask = keep_going;
    sqlite3_progress_handler(db, kProgressEvery, ask_to_go_on, &ask);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, "REINDEX", nullptr, nullptr, &message);
    // Copied before the message is freed. REINDEX stopped by keep_going also ends here with an
    // error code, and so leaves as a BackupError.
    const QString reason = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw BackupError(file_failure_text(database_path, reason));
    const auto problem = check_database_file(database_path, CheckDepth::Full);
    // The marker goes only after a clean full check; a remaining problem or an exception leaves it
    // for the next start.
    if (!problem) forget_check_failure(database_path);
    return problem;
}

}  // namespace store
