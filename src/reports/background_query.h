// SPDX-License-Identifier: GPL-3.0-or-later
// Running a long read off the user-interface thread, on a database connection of its own, and
// handing its outcome back to the screen that asked for it.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>

namespace reports {

template <typename T>
struct Outcome {
    std::optional<T> value;
    QString error;  // the failure's own text when there is no value
};

namespace detail {

// Opens a copy of the connection named `source` on the calling thread: an empty text, or why it
// could not be opened.
QString open_copy(const QString& source, QSqlDatabase& copy);
void close_copy(QSqlDatabase& copy);

// Runs `work` on a copy of the connection and closes it again; a failure becomes the error.
template <typename T>
Outcome<T> run_on_own_connection(const QString& source,
                                 const std::function<T(const QSqlDatabase&)>& work) {
    Outcome<T> outcome;
    QSqlDatabase copy;
    outcome.error = open_copy(source, copy);
    if (outcome.error.isEmpty()) {
        try {
            outcome.value = work(copy);
        } catch (const std::exception& failure) {
            outcome.error = QString::fromUtf8(failure.what());
        }
    }
    close_copy(copy);
    return outcome;
}

}  // namespace detail

// Runs `work` on the global thread pool with its own connection to the database of `db`, then
// calls `done` with the outcome on the thread of `owner`. When `owner` is destroyed first, the
// outcome is dropped; the work itself only reads, so nothing is left half-done.
template <typename T>
void run_in_background(QObject* owner, const QSqlDatabase& db,
                       std::function<T(const QSqlDatabase&)> work,
                       std::function<void(const Outcome<T>&)> done) {
    auto promise = std::make_shared<QPromise<Outcome<T>>>();
    auto* watcher = new QFutureWatcher<Outcome<T>>(owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, owner, [watcher, done] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0) done(watcher->result());
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, source = db.connectionName(), work = std::move(work)] {
            promise->addResult(detail::run_on_own_connection<T>(source, work));
            promise->finish();
        });
}

}  // namespace reports
