// SPDX-License-Identifier: GPL-3.0-or-later
// Running a long read off the user-interface thread, on a database connection of its own, and
// handing its outcome back to the screen that asked for it.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace store {

template <typename T>
struct Outcome {
    std::optional<T> value;
    QString error;  // the failure's own text when there is no value
};

// The failure of a run stopped by its cancel, on either engine (SQLite's own word for it).
inline const QString kInterrupted = QStringLiteral("interrupted");

// Stops a background read early: the statement running on its connection is interrupted and
// its outcome becomes the failure kInterrupted, which nobody is shown. Made by
// run_in_background, used from the thread that asked for the run. On a SQLite file the engine
// is interrupted and checks a flag as it steps; on a server a cancel request is sent from a
// thread of its own (it waits on the network) and sent again while the run goes on, since a
// request that arrives between two statements stops nothing.
class RunCancel : public std::enable_shared_from_this<RunCancel> {
  public:
    RunCancel() = default;
    ~RunCancel();
    RunCancel(const RunCancel&) = delete;
    RunCancel& operator=(const RunCancel&) = delete;

    void cancel();
    bool cancelled() const { return m_cancelled; }
    // Whether the worker has tied its connection to the run, so a cancel now stops its statement.
    bool attached() const;
    // How many cancel requests a server has taken for this run (none on a file).
    int server_requests() const;

    // For the worker: ties the run to its open connection, or says it was cancelled already.
    bool attach(const QSqlDatabase& db);
    void detach();

  private:
    void keep_cancelling_on_server();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    void* m_connection = nullptr;     // SQLite's handle while the work runs
    void* m_server_cancel = nullptr;  // libpq's cancel object while the work runs on a server
    bool m_sending = false;           // a cancel request is on its way with m_server_cancel
    bool m_sender_running = false;
    int m_server_requests = 0;
    bool m_attached = false;
    std::atomic<bool> m_cancelled = false;
};

namespace detail {

// Opens a copy of the connection named `source` on the calling thread: an empty text, or why it
// could not be opened.
QString open_copy(const QString& source, QSqlDatabase& copy);
void close_copy(QSqlDatabase& copy);

// Runs `work` on a copy of the connection and closes it again; a failure becomes the error.
template <typename T>
Outcome<T> run_on_own_connection(const QString& source,
                                 const std::function<T(const QSqlDatabase&)>& work,
                                 RunCancel& cancel) {
    Outcome<T> outcome;
    QSqlDatabase copy;
    outcome.error = open_copy(source, copy);
    if (outcome.error.isEmpty()) {
        if (cancel.attach(copy)) {
            try {
                outcome.value = work(copy);
            } catch (const std::exception& failure) {
                outcome.error = QString::fromUtf8(failure.what());
            }
            cancel.detach();
            // Whatever the engine made of the stop, a cancelled run ends the same way.
            if (cancel.cancelled()) {
                outcome.value.reset();
                outcome.error = kInterrupted;
            }
        } else {
            outcome.error = kInterrupted;
        }
    }
    close_copy(copy);
    return outcome;
}

}  // namespace detail

// Runs `work` on a copy of the connection named `source` (the same file, the same options),
// opened on the calling thread and closed again. Throws SqlError when it cannot be opened, and
// whatever `work` throws. For work on a thread that its caller runs and waits for.
void with_own_connection(const QString& source,
                         const std::function<void(const QSqlDatabase&)>& work);

// Starts `work` on the global thread pool with its own connection to the database of `db` (a
// copy: the same file, the same options, opened on the worker and closed again); the future
// holds the outcome. `cancel` stops the work early. The work only reads, so an outcome nobody
// waits for any more is simply dropped. A caller that may need the outcome at once, before it
// would arrive by itself, waits on the future.
template <typename T>
QFuture<Outcome<T>> start_in_background(const QSqlDatabase& db,
                                        std::function<T(const QSqlDatabase&)> work,
                                        std::shared_ptr<RunCancel> cancel = nullptr) {
    if (!cancel) cancel = std::make_shared<RunCancel>();
    auto promise = std::make_shared<QPromise<Outcome<T>>>();
    QFuture<Outcome<T>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, cancel, source = db.connectionName(), work = std::move(work)] {
            promise->addResult(detail::run_on_own_connection<T>(source, work, *cancel));
            promise->finish();
        });
    return future;
}

// Runs `work` as start_in_background does, then calls `done` with the outcome on the thread of
// `owner`. When `owner` is destroyed first, the outcome is dropped. The returned handle stops
// the work early.
template <typename T>
std::shared_ptr<RunCancel> run_in_background(QObject* owner, const QSqlDatabase& db,
                                             std::function<T(const QSqlDatabase&)> work,
                                             std::function<void(const Outcome<T>&)> done) {
    auto cancel = std::make_shared<RunCancel>();
    auto* watcher = new QFutureWatcher<Outcome<T>>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0) done(watcher->result());
    });
    watcher->setFuture(start_in_background<T>(db, std::move(work), cancel));
    return cancel;
}

}  // namespace store
