// SPDX-License-Identifier: GPL-3.0-or-later
// Moving the growth files onto a throw-away PostgreSQL server, and dumping the result: the whole
// move, its comparison alone, pg_dump -Fc with its check, and pg_restore into an empty database.
#include "growth.h"
#include "store/migration.h"
#include "store/server_backup.h"
#include "support/postgres_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

namespace {

// The source folder is joined in at compile time, so the program needs the source tree at that
// same path when it runs.
const QString kServerScript = QStringLiteral(CAFE_SOURCE_DIR "/tests/support/postgres-server");

// The tests' throw-away server, started for the run and stopped after it.
class ThrowAwayServer {
  public:
    // Waits for the script to finish, then puts the info file's path in the environment. Both come
    // before main asks for the server.
    explicit ThrowAwayServer(const QString& info) : m_info(info) {
        QProcess::execute(QStringLiteral("bash"), {kServerScript, QStringLiteral("start"), m_info});
        qputenv("CAFE_TEST_POSTGRES_INFO", QFile::encodeName(m_info));
    }
    // Runs on main's early return as well. The info file still exists then, since main declares
    // its folder before this object.
    ~ThrowAwayServer() {
        QProcess::execute(QStringLiteral("bash"), {kServerScript, QStringLiteral("stop"), m_info});
    }

  private:
    QString m_info;
};

double seconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e9; }

// Each step works on the result of the one before: the file is moved, the two sides are compared,
// the server's copy is dumped, and the dump is checked and restored into a second database.
void measure(const test_support::PostgresServer& server, int invoices, const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("move-%1.db").arg(invoices));
    // QFile::copy does not overwrite, so a file left at this path would make the copy fail.
    QFile::remove(path);
    if (!QFile::copy(bench_support::growth_file(invoices), path)) {
        std::printf("cannot copy the %d-invoice file\n", invoices);
        return;
    }
    // Declared outside the inner block so that it outlives the connection made to it, which is
    // removed at the end of the function.
    test_support::ServerDatabase target(server);
    const QString file_name = QUuid::createUuid().toString();
    const QString server_name = QUuid::createUuid().toString();
    {
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), file_name);
        file.setDatabaseName(path);
        file.open();
        QSqlDatabase db = target.connect(server_name);
        QElapsedTimer timer;
        timer.start();
        const QList<store::TableCount> counts = store::copy_file_to_server(file, db);
        const double move = seconds(timer);
        timer.restart();
        std::optional<QString> difference;
        // Runs the comparison once more by itself. The move above already includes one, so this
        // time is a share of the move and not an addition to it.
        store::compare_sides(file, db, difference);
        const double comparison = seconds(timer);
        qint64 rows = 0;
        for (const store::TableCount& count : counts) rows += count.on_server;
        std::printf(
            "%7d invoices, %8lld rows: move %6.2f s (%6.0f rows/s), of which the "
            "comparison %5.2f s%s\n",
            invoices, static_cast<long long>(rows), move, double(rows) / move, comparison,
            difference ? " DIFFERENT" : "");

        store::ServerLocation location;
        // A folder as host makes the PostgreSQL client tools connect through the Unix socket
        // there.
        location.host = server.socket_folder;
        location.user = server.user;
        location.database = target.name();
        timer.restart();
        const store::BackupFile dump =
            store::dump_server(location, {}, QDir(folder).filePath(QStringLiteral("dumps")),
                               store::LocalDateTime::at(QDate(2026, 12, 21), 8, 0, invoices % 60));
        const double dumped = seconds(timer);
        timer.restart();
        // The dump's time already includes a check; this second one shows how much of it the check
        // takes.
        store::check_dump(dump.path);
        const double checked = seconds(timer);
        test_support::ServerDatabase restored(server);
        // Only the database name changes, so the restore goes to the same server but into a new
        // database, leaving the moved one alone.
        location.database = restored.name();
        timer.restart();
        store::restore_dump(dump.path, location, {});
        std::printf(
            "%7d invoices: pg_dump -Fc with its check %5.2f s (%.1f MB; the check "
            "alone %4.2f s), restore %5.2f s\n",
            invoices, dumped, double(dump.size) / 1e6, checked, seconds(timer));
    }
    // Comes after the block because the QSqlDatabase handles must be gone before their connections
    // are removed.
    QSqlDatabase::removeDatabase(file_name);
    QSqlDatabase::removeDatabase(server_name);
    QFile::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const ThrowAwayServer running(folder.filePath(QStringLiteral("server.info")));
    const auto server = test_support::postgres_server();
    // Having no server counts as a skipped run with exit code 0, not as a failure.
    if (!server) {
        std::printf(
            "bench_migration: no PostgreSQL server (scripts/install-deps --tests); "
            "skipped\n");
        return 0;
    }
    for (int invoices : {100'000, 1'000'000}) measure(*server, invoices, folder.path());
    return 0;
}
