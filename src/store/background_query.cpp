// SPDX-License-Identifier: GPL-3.0-or-later
// The worker's own connection: a copy of the screen's connection (same file, same options).
#include "store/background_query.h"

#include "store/sql.h"

#include <sqlite3.h>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>
#include <QVariant>

namespace store {

namespace {

// Called by the engine every few hundred steps of a statement: a cancel that came between the
// attach and the statement's start, when an interrupt has nothing to stop yet, still ends it.
int stop_when_cancelled(void* run) {
    return static_cast<const RunCancel*>(run)->cancelled() ? 1 : 0;
}

constexpr int kStepsBetweenChecks = 1000;

}  // namespace

void RunCancel::cancel() {
    const std::lock_guard lock(m_mutex);
    m_cancelled = true;
    if (m_connection) sqlite3_interrupt(static_cast<sqlite3*>(m_connection));
}

bool RunCancel::attached() const {
    const std::lock_guard lock(m_mutex);
    return m_attached;
}

bool RunCancel::attach(const QSqlDatabase& db) {
    const std::lock_guard lock(m_mutex);
    if (m_cancelled) return false;
    // Qt's SQLite driver hands out its sqlite3* (the system library's, which we link too).
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        m_connection = *static_cast<sqlite3* const*>(handle.data());
        sqlite3_progress_handler(static_cast<sqlite3*>(m_connection), kStepsBetweenChecks,
                                 stop_when_cancelled, this);
    }
    m_attached = true;
    return true;
}

void RunCancel::detach() {
    const std::lock_guard lock(m_mutex);
    if (m_connection) {
        sqlite3_progress_handler(static_cast<sqlite3*>(m_connection), 0, nullptr, nullptr);
    }
    m_connection = nullptr;
    m_attached = false;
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
