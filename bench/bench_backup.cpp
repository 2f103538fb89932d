// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of backups on ten years of sales (1,000,000 invoices): the program's checked backup, its
// two halves, the sqlite3 shell's ".backup" on the same file in the same run, and start-up with
// and without the day's backup already made.
#include "app/backup_schedule.h"
#include "app/recovery.h"
#include "store/backup.h"
#include "store/cafe_settings.h"
#include "store/database.h"
#include "support/fixed_clock.h"
#include "support/scripted_dialogs.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUuid>
#include <sstream>

namespace {

// The generated history, never written to: every benchmark reads it or a copy of it.
QString source_file() {
    const QByteArray path = qgetenv("CAFE_BENCH_HISTORY");
    return path.isEmpty() ? QStringLiteral("/work/bench-data/sales_history_1000000.db")
                          : QString::fromLocal8Bit(path);
}

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// A copy of the history for the start-up benchmarks, which open it for writing as the program
// does.
QString writable_copy() {
    static const QString copy = [] {
        const QString path = scratch().filePath(QStringLiteral("cafe_accounting.db"));
        QFile::copy(source_file(), path);
        return path;
    }();
    return copy;
}

struct ReadOnlyConnection {
    ReadOnlyConnection() : name(QUuid::createUuid().toString()) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(source_file());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        db.open();
    }
    ~ReadOnlyConnection() {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QString name;
    QSqlDatabase db;
};

store::LocalDateTime moment(int n) {
    return store::LocalDateTime::at(QDate(2025, 10, 23), 9, n / 60 % 60, n % 60);
}

void report_size(benchmark::State& state, const QString& path) {
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}

// The program's backup: the page copy through the driver's handle, then integrity_check.
void BM_checked_backup(benchmark::State& state) {
    ReadOnlyConnection source;
    QTemporaryDir folder;
    int n = 0;
    QString made;
    for (auto _ : state) {
        made = store::make_backup(source.db, folder.path(), moment(n++)).path;
        state.PauseTiming();
        QFile::remove(made);
        state.ResumeTiming();
    }
    report_size(state, source_file());
}
BENCHMARK(BM_checked_backup)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The check alone, on a finished copy.
void BM_integrity_check_of_copy(benchmark::State& state) {
    ReadOnlyConnection source;
    QTemporaryDir folder;
    const QString made = store::make_backup(source.db, folder.path(), moment(0)).path;
    for (auto _ : state)
        benchmark::DoNotOptimize(store::check_database_file(made, store::CheckDepth::Full));
}
BENCHMARK(BM_integrity_check_of_copy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The sqlite3 shell's online backup of the same file, the reference for the copy.
void BM_sqlite3_shell_backup(benchmark::State& state) {
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("shell.db"));
    for (auto _ : state) {
        QProcess::execute(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), source_file(),
                                                      QStringLiteral(".backup '%1'").arg(target)});
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_sqlite3_shell_backup)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// Start-up's database steps as before backups: open, set up, read the cafe's details.
void open_and_set_up(const QString& path) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = store::open_database(name, path);
        store::init_database(db, [] { return std::optional<QString>(QStringLiteral("x")); });
        benchmark::DoNotOptimize(store::load_cafe_settings(db));
    }
    QSqlDatabase::removeDatabase(name);
}

void BM_start_up_without_backups(benchmark::State& state) {
    const QString path = writable_copy();
    for (auto _ : state) open_and_set_up(path);
}
BENCHMARK(BM_start_up_without_backups)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The same start-up with the day's backup already made: the schedule only looks at the folder.
void BM_start_up_with_the_days_backup(benchmark::State& state) {
    const QString path = writable_copy();
    test_support::ScriptedDialogs dialogs;
    test_support::FixedClock clock(moment(0));
    std::ostringstream errors;
    const QString folder = scratch().filePath(QStringLiteral("backups"));
    {
        ReadOnlyConnection source;
        store::make_backup(source.db, folder, moment(0));
    }
    for (auto _ : state) {
        const QString name = QUuid::createUuid().toString();
        {
            QSqlDatabase db = store::open_database(name, path);
            store::init_database(db, [] { return std::optional<QString>(QStringLiteral("x")); });
            benchmark::DoNotOptimize(store::load_cafe_settings(db));
            app::BackupSchedule schedule(dialogs, clock, errors);
            schedule.set_folder(folder);
            schedule.at_start(db, path);
        }
        QSqlDatabase::removeDatabase(name);
    }
    if (store::list_backups(folder, store::backup_stem(path)).size() != 1)
        state.SkipWithError("a second backup was made");
}
BENCHMARK(BM_start_up_with_the_days_backup)->Unit(benchmark::kMillisecond)->Repetitions(3);

// The damaged-file check every start makes before opening the file.
void BM_start_up_quick_check(benchmark::State& state) {
    const QString path = writable_copy();
    test_support::ScriptedDialogs dialogs;
    test_support::FixedClock clock(moment(0));
    std::ostringstream errors;
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::recover_damaged_database(
            path, scratch().filePath(QStringLiteral("backups")), dialogs, clock, errors));
    }
}
BENCHMARK(BM_start_up_quick_check)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
