// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and sales over ten years of sales: start to the login's first paint on the growth files
// against an empty file (every start, and the first start of a day), the day's backup on its
// worker against `sqlite3 .backup` plus its check, the check after an unclean end, and a sale
// beside a long read or a backup in another process against a sale alone.
#include "growth.h"

#include "app/accounting_system.h"
#include "sales/invoice_store.h"
#include "store/backup.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/recording_printers.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "ui/window_placement.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bench_support::run_events_until;
using bench_support::StallMeter;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double elapsed_ms(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

store::LocalDateTime day(int offset) {
    return store::LocalDateTime::at(QDate(2026, 12, 1).addDays(offset), 9, 0, 0);
}

// The program as main() builds it, with fakes for what is outside it.
struct Program {
    Program(const QString& path, const store::LocalDateTime& now)
        : clock(now),
          system(app::Services{dialogs, printers, clock, urls, diagnostics}, path,
                 QFileInfo(path).absolutePath()) {}
    test_support::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    test_support::FixedClock clock;
    test_support::RecordingUrlOpener urls;
    std::ostringstream diagnostics;
    app::AccountingSystem system;
};

struct StartFigures {
    double to_login_ms = 0;
    double start_ms = 0;   // of which AccountingSystem::start(): the file opened, the login built
    double backup_ms = 0;  // from the start until the day's backup is done
    double stall_ms = 0;   // the screen thread's largest stall while it ran
};

// One run: start, the login painted, then (for the first start of a day) the backup awaited
// with the stall meter running, and the close.
StartFigures run_once(const QString& path, const store::LocalDateTime& now) {
    StartFigures figures;
    QElapsedTimer timer;
    timer.start();
    Program program(path, now);
    if (!program.system.start(QStringLiteral("x"))) {
        std::cerr << "start-up failed on " << path.toStdString() << std::endl;
        std::exit(1);
    }
    figures.start_ms = elapsed_ms(timer);
    ui::show_main_window(program.system.root());
    program.system.root()->repaint();
    figures.to_login_ms = elapsed_ms(timer);
    if (program.system.backup_running()) {
        StallMeter meter;
        meter.start();
        run_events_until([&] { return !program.system.backup_running(); });
        figures.backup_ms = elapsed_ms(timer);
        figures.stall_ms = meter.stop();
    }
    program.system.close_run();
    return figures;
}

double run_process_ms(const QString& program, const QStringList& arguments) {
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::cerr << program.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString() << std::endl;
        std::exit(1);
    }
    return elapsed_ms(timer);
}

// `sqlite3 .backup` of the file and the integrity check of the copy: what the day's backup does.
double shell_backup_ms(const QString& path, const QString& folder) {
    const QString copy = QDir(folder).filePath(QStringLiteral("shell-copy.db"));
    QFile::remove(copy);
    const double ms =
        run_process_ms(QStringLiteral("sqlite3"),
                       {path, QStringLiteral(".backup '%1'").arg(copy)}) +
        run_process_ms(QStringLiteral("sqlite3"), {copy, QStringLiteral("PRAGMA integrity_check")});
    QFile::remove(copy);
    return ms;
}

void print_row(const char* file, const char* operation, double program_ms, double floor_ms,
               double stall_ms) {
    std::printf("| %s | %s | %.1f | %.1f | %.2f | %.1f |\n", file, operation, program_ms, floor_ms,
                floor_ms > 0 ? program_ms / floor_ms : 0.0, stall_ms);
    std::fflush(stdout);
}

// The median of the runs and their spread, "median (lowest-highest)".
std::string spread(std::vector<double> values) {
    if (values.empty()) return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", median(values), *low, *high);
    return text;
}

struct SizeFigures {
    double every_start_ms = 0;
    std::string every_start_spread;  // to the login painted
    std::string every_start_steps;   // start() alone
    double first_of_day_ms = 0;
    std::string first_of_day_spread;
    double backup_ms = 0;
    double shell_backup_ms = 0;
    double stall_ms = 0;
    double check_ms = 0;
};

SizeFigures measure_start_up(const QString& path, const QString& folder, int repeats) {
    SizeFigures figures;
    const QString backups = QDir(folder).filePath(QStringLiteral("backups"));
    run_once(path, day(0));  // the day's backup exists from here on
    std::vector<double> every, every_start, first, backup, shell, stalls;
    for (int i = 0; i < 9; ++i) {
        const StartFigures run = run_once(path, day(0));
        every.push_back(run.to_login_ms);
        every_start.push_back(run.start_ms);
    }
    for (int i = 1; i <= repeats; ++i) {
        QDir(backups).removeRecursively();  // only the disk's room; the run makes its own
        const StartFigures run = run_once(path, day(i));
        first.push_back(run.to_login_ms);
        backup.push_back(run.backup_ms);
        stalls.push_back(run.stall_ms);
        shell.push_back(shell_backup_ms(path, folder));
    }
    QDir(backups).removeRecursively();
    QElapsedTimer timer;
    timer.start();
    store::find_damage(path);
    figures.check_ms = elapsed_ms(timer);
    figures.every_start_ms = median(every);
    figures.every_start_spread = spread(every);
    figures.every_start_steps = spread(every_start);
    figures.first_of_day_ms = median(first);
    figures.first_of_day_spread = spread(first);
    figures.backup_ms = median(backup);
    figures.shell_backup_ms = median(shell);
    figures.stall_ms = *std::max_element(stalls.begin(), stalls.end());
    return figures;
}

// Sales, one after another, while `reader` (another process) runs, or `count` of them when
// there is none; each sale timed.
struct SaleFigures {
    std::vector<double> ms;
    int refusals = 0;
};

void sell_while(Program& program, QProcess* reader, int count, SaleFigures& figures) {
    const QList<sales::InvoiceLine> lines{{1, QStringLiteral("چای"), 2, 12500, 25000},
                                          {2, QStringLiteral("قهوه"), 1, 40000, 40000},
                                          {3, QStringLiteral("کیک"), 1, 35000, 35000}};
    for (int i = 0; reader ? reader->state() != QProcess::NotRunning : i < count; ++i) {
        program.clock.advance_seconds(1);
        QElapsedTimer timer;
        timer.start();
        try {
            const ui::Context& context = program.system.context();
            sales::store_invoice(context.db, context.session.current_user, context.clock,
                                 context.session.till, QStringLiteral("INV-"),
                                 QStringLiteral("مشتری"), std::nullopt, lines, 100000);
        } catch (const store::SqlError&) {
            ++figures.refusals;
        }
        figures.ms.push_back(elapsed_ms(timer));
        // A till sells a few times a minute, not back to back; every row pauses alike.
        QCoreApplication::processEvents();
        if (reader)
            reader->waitForFinished(5);
        else
            QThread::msleep(5);
    }
}

void run_beside(Program& program, const QString& executable, const QStringList& arguments, int runs,
                SaleFigures& figures) {
    for (int run = 0; run < runs; ++run) {
        QProcess reader;
        reader.start(executable, arguments);
        reader.waitForStarted();
        sell_while(program, &reader, 0, figures);
        if (reader.exitCode() != 0)
            std::cerr << "reader failed: " << reader.readAllStandardError().toStdString();
    }
}

void measure_sales_beside_readers(const QString& source, const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("sales.db"));
    QFile::copy(source, path);
    Program program(path, day(0));
    if (!program.system.start(QStringLiteral("x"))) std::exit(1);
    run_events_until([&] { return !program.system.backup_running(); });
    const QVariant admin = store::query_value(
        program.system.context().db, QStringLiteral("SELECT id FROM users WHERE is_admin = 1"));
    program.system.session().current_user = store::CurrentUser{admin.toLongLong(), "admin", 1};

    SaleFigures alone;
    sell_while(program, nullptr, 300, alone);
    // The floor of every ten-year report: all lines of ten years read once.
    const QString ten_years = QStringLiteral(
        "SELECT sum(ii.total_price) FROM invoice_items ii JOIN invoices i ON i.id = "
        "ii.invoice_id WHERE i.created_date BETWEEN '2000-01-01' AND '2100-01-01'");
    SaleFigures beside_report;
    run_beside(program, QStringLiteral("sqlite3"), {path, ten_years}, 3, beside_report);
    SaleFigures beside_backup;
    const QString backups = QDir(folder).filePath(QStringLiteral("other-backups"));
    run_beside(program, QStringLiteral(CAFE_EXECUTABLE),
               {QStringLiteral("--backup-now"), QStringLiteral("--database"), path,
                QStringLiteral("--backup-dir"), backups},
               2, beside_backup);
    const double floor = median(alone.ms);
    std::printf(
        "\n| sale (3 lines) | sales | median ms | ratio to a sale alone | max ms | refusals "
        "|\n|---|---|---|---|---|---|\n");
    for (const auto& [name, figures] :
         {std::pair{"alone", &alone},
          std::pair{"beside a ten-year read (sqlite3 process)", &beside_report},
          std::pair{"beside `cafe --backup-now` (process)", &beside_backup}}) {
        std::printf("| %s | %zu | %.2f | %.2f | %.1f | %d |\n", name, figures->ms.size(),
                    median(figures->ms), floor > 0 ? median(figures->ms) / floor : 0.0,
                    *std::max_element(figures->ms.begin(), figures->ms.end()), figures->refusals);
    }
    std::fflush(stdout);
    program.system.close_run();
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "<+0330>-3:30");
    QApplication application(argc, argv);
    // `bench_startup all` adds the 10k and 100k files.
    const bool every_size = argc > 1 && qstrcmp(argv[1], "all") == 0;
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench-startup-XXXXXX"));
    const int repeats = 3;

    const QString empty_folder = work.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty_folder);
    const QString empty = QDir(empty_folder).filePath(QStringLiteral("cafe_accounting.db"));
    run_once(empty, day(-1));  // created here; a first start's look and fonts are loaded once
    SizeFigures floor = measure_start_up(empty, empty_folder, repeats);
    std::vector<std::pair<QByteArray, SizeFigures>> spread_rows{{"empty", floor}};

    std::vector<std::pair<QByteArray, SizeFigures>> sizes;
    for (const int invoices : bench_support::growth_sizes()) {
        if (invoices < 1'000'000 && !every_size) continue;
        const QString folder = work.filePath(QString::number(invoices));
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("cafe_accounting.db"));
        QFile::copy(bench_support::growth_file(invoices), path);
        const QByteArray name = invoices >= 1'000'000
                                    ? QByteArray::number(invoices / 1'000'000) + "M"
                                    : QByteArray::number(invoices / 1000) + "k";
        sizes.emplace_back(name, measure_start_up(path, folder, repeats));
        spread_rows.push_back(sizes.back());
        if (invoices == 1'000'000) measure_sales_beside_readers(path, folder);
        QFile::remove(path);
        // The empty file again, between the large ones: the lower median is the floor.
        const SizeFigures again = measure_start_up(empty, empty_folder, repeats);
        spread_rows.emplace_back("empty again", again);
        floor.every_start_ms = std::min(floor.every_start_ms, again.every_start_ms);
        floor.first_of_day_ms = std::min(floor.first_of_day_ms, again.first_of_day_ms);
    }

    std::printf(
        "\n| file | start to login, ms (9 runs) | of which start() | first start of a day (%d "
        "runs) |\n|---|---|---|---|\n",
        repeats);
    for (const auto& [name, size] : spread_rows)
        std::printf("| %s | %s | %s | %s |\n", name.constData(), size.every_start_spread.c_str(),
                    size.every_start_steps.c_str(), size.first_of_day_spread.c_str());
    std::printf(
        "\n| file | operation | program ms | floor ms | ratio | largest stall ms |\n"
        "|---|---|---|---|---|---|\n");
    print_row("empty", "start to login", floor.every_start_ms, floor.every_start_ms, 0);
    print_row("empty", "first start of a day, to login", floor.first_of_day_ms,
              floor.first_of_day_ms, 0);
    for (const auto& [name, size] : sizes) {
        print_row(name.constData(), "start to login (vs empty)", size.every_start_ms,
                  floor.every_start_ms, 0);
        print_row(name.constData(), "first start of a day, to login (vs empty)",
                  size.first_of_day_ms, floor.first_of_day_ms, 0);
        print_row(name.constData(), "the day's backup on its worker (vs sqlite3 .backup + check)",
                  size.backup_ms, size.shell_backup_ms, size.stall_ms);
        std::printf("| %s | the check after an unclean end (quick_check) | %.0f | | | |\n",
                    name.constData(), size.check_ms);
    }
    return 0;
}
