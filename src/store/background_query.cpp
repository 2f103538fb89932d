// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's own connection: a copy of the screen's connection (same file, same options).
#include "store/background_query.h"

#include "store/dialect.h"
#include "store/engine_handles.h"
#include "store/sql.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <QSqlError>
#include <QUuid>
#include <QVariant>
#include <chrono>
#include <thread>

namespace store {

namespace {

// Called by the engine every few hundred steps of a statement: a cancel that came between the
// attach and the statement's start, when an interrupt has nothing to stop yet, still ends it.
int stop_when_cancelled(void* run) {
    return static_cast<const RunCancel*>(run)->cancelled() ? 1 : 0;
}

constexpr int kStepsBetweenChecks = 1000;

// A server ignores a cancel request that finds it between statements: it is sent again this
// often until the run ends.
constexpr std::chrono::milliseconds kServerCancelInterval(50);

}  // namespace

RunCancel::~RunCancel() { detach(); }

void RunCancel::cancel() {
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_connection) sqlite3_interrupt(static_cast<sqlite3*>(m_connection));
    if (m_server_cancel && !m_sender_running) {
        // The thread keeps this object alive; one made outside a shared_ptr has nobody to keep
        // it, and its cancel only stops what starts after it.
        if (std::shared_ptr<RunCancel> self = weak_from_this().lock()) {
            m_sender_running = true;
            std::thread([self] { self->keep_cancelling_on_server(); }).detach();
        }
    }
}

void RunCancel::keep_cancelling_on_server() {
    std::unique_lock lock(m_mutex);
    while (m_server_cancel) {
        auto* request = static_cast<PGcancel*>(m_server_cancel);
        m_sending = true;
        lock.unlock();
        char error[256];
        const bool taken = PQcancel(request, error, sizeof error) == 1;
        lock.lock();
        if (taken) ++m_server_requests;
        m_sending = false;
        m_changed.notify_all();
        m_changed.wait_for(lock, kServerCancelInterval, [this] { return !m_server_cancel; });
    }
    m_sender_running = false;
}

bool RunCancel::attached() const {
    const std::lock_guard lock(m_mutex);
    return m_attached;
}

int RunCancel::server_requests() const {
    const std::lock_guard lock(m_mutex);
    return m_server_requests;
}

bool RunCancel::attach(const QSqlDatabase& db) {
    const std::lock_guard lock(m_mutex);
    if (m_cancelled) return false;
    if (sqlite3* connection = sqlite_handle(db)) {
        m_connection = connection;
        sqlite3_progress_handler(connection, kStepsBetweenChecks, stop_when_cancelled, this);
    } else if (PGconn* connection = server_handle(db)) {
        m_server_cancel = PQgetCancel(connection);
    }
    m_attached = true;
    return true;
}

void RunCancel::detach() {
    std::unique_lock lock(m_mutex);
    if (m_connection) {
        sqlite3_progress_handler(static_cast<sqlite3*>(m_connection), 0, nullptr, nullptr);
    }
    m_connection = nullptr;
    m_changed.wait(lock, [this] { return !m_sending; });
    if (m_server_cancel) PQfreeCancel(static_cast<PGcancel*>(m_server_cancel));
    m_server_cancel = nullptr;
    m_attached = false;
    m_changed.notify_all();
}

}  // namespace store

namespace store::detail {

QString open_copy(const QString& source, QSqlDatabase& copy) {
    copy = QSqlDatabase::cloneDatabase(source,
                                       QStringLiteral("report-") + QUuid::createUuid().toString());
    if (!copy.isValid()) return QStringLiteral("no database connection");
    if (!copy.open()) {
        const QSqlError error = copy.lastError();
        if (!error.databaseText().isEmpty()) return error.databaseText();
        return error.text().isEmpty() ? QStringLiteral("cannot open the database") : error.text();
    }
    // Set up as the screen's connection was: on a server the same lock timeout and the same
    // digits of every amount read.
    try {
        Dialect::of(copy).prepare_connection(copy);
    } catch (const SqlError& failure) {
        return failure.text();
    }
    return QString();
}

void close_copy(QSqlDatabase& copy) {
    if (!copy.isValid()) return;
    const QString name = copy.connectionName();
    copy.close();
    copy = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

}  // namespace store::detail

namespace store {

void with_own_connection(const QString& source,
                         const std::function<void(const QSqlDatabase&)>& work) {
    QSqlDatabase copy;
    const QString error = detail::open_copy(source, copy);
    std::exception_ptr failure;
    if (error.isEmpty()) {
        try {
            work(copy);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    detail::close_copy(copy);
    if (!error.isEmpty()) throw SqlError(error);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace store
