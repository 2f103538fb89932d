// SPDX-License-Identifier: GPL-3.0-or-later
// A sale on the program's connection while another process reads the file (the ten-year scan
// in the sqlite3 shell, or `cafe --backup-now`), against sales alone in rounds of the same run.
#include "growth.h"

#include "sales/invoice_store.h"
#include "shift/shift_tables.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/fixed_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <vector>

namespace {

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1))];
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString load_average() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The sales of one condition over every round: each sale's wall and CPU time, the refusals,
// and the median of each round, for the spread of the ratios.
struct Sales {
    std::vector<double> wall_ms;
    std::vector<double> cpu_ms;
    std::vector<double> round_medians;
    int refusals = 0;
};

// The program's connection as the start-up leaves it: the file in WAL mode, the drawer's
// tables made, the administrator at the till.
class Till {
  public:
    explicit Till(const QString& path)
        : m_clock(store::LocalDateTime::at(QDate(2026, 12, 1), 9, 0, 0)),
          m_db(store::open_database(QStringLiteral("till"), path)) {
        store::use_write_ahead_log(m_db);
        store::Transaction transaction(m_db);
        shift::ensure_shift_tables(m_db);
        transaction.commit();
        const qint64 admin =
            store::query_value(m_db, QStringLiteral("SELECT id FROM users WHERE is_admin = 1"))
                .toLongLong();
        m_user = store::CurrentUser{admin, QStringLiteral("admin"), 1};
    }
    ~Till() {
        try {
            store::return_to_rollback_journal(m_db);
        } catch (const store::SqlError& failure) {
            std::cerr << "the file stays in WAL mode: " << failure.what() << std::endl;
        }
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("till"));
    }

    // One sale of three lines, timed; a failure counts as a refusal.
    void sell(Sales& sales) {
        static const QList<sales::InvoiceLine> lines{{1, QStringLiteral("چای"), 2, 12500, 25000},
                                                     {2, QStringLiteral("قهوه"), 1, 40000, 40000},
                                                     {3, QStringLiteral("کیک"), 1, 35000, 35000}};
        m_clock.advance_seconds(1);
        QElapsedTimer timer;
        timer.start();
        const double cpu = thread_cpu_ms();
        try {
            sales::store_invoice(m_db, m_user, m_clock, 1, QStringLiteral("INV-"),
                                 QStringLiteral("مشتری"), std::nullopt, lines, 100000);
        } catch (const store::SqlError&) {
            ++sales.refusals;
        }
        sales.cpu_ms.push_back(thread_cpu_ms() - cpu);
        sales.wall_ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

  private:
    test_support::FixedClock m_clock;
    QSqlDatabase m_db;
    std::optional<store::CurrentUser> m_user;
};

// A till sells a few times a minute, not back to back: every sale of every condition is
// followed by the same pause.
constexpr int kPauseMs = 5;

void sell_alone(Till& till, int count, Sales& sales) {
    const size_t first = sales.wall_ms.size();
    for (int i = 0; i < count; ++i) {
        till.sell(sales);
        QThread::msleep(kPauseMs);
    }
    sales.round_medians.push_back(
        median(std::vector<double>(sales.wall_ms.begin() + long(first), sales.wall_ms.end())));
}

struct Reader {
    const char* name;
    QString program;
    QStringList arguments;
};

void sell_beside(Till& till, const Reader& reader, Sales& sales) {
    const size_t first = sales.wall_ms.size();
    QProcess process;
    process.start(reader.program, reader.arguments);
    if (!process.waitForStarted()) qFatal("the reader did not start");
    while (process.state() != QProcess::NotRunning) {
        till.sell(sales);
        process.waitForFinished(kPauseMs);
    }
    if (process.exitCode() != 0)
        std::cerr << reader.name << " failed: " << process.readAllStandardError().toStdString();
    sales.round_medians.push_back(
        median(std::vector<double>(sales.wall_ms.begin() + long(first), sales.wall_ms.end())));
}

void print_row(const char* name, const Sales& sales, const Sales& alone) {
    const double floor = median(alone.wall_ms);
    // The ratio of each round's median to the median of the sales alone in the rounds around
    // it, for the spread.
    std::vector<double> round_ratios;
    for (size_t i = 0; i < sales.round_medians.size() && i < alone.round_medians.size(); ++i)
        round_ratios.push_back(sales.round_medians[i] / alone.round_medians[i]);
    const auto [low, high] = std::minmax_element(round_ratios.begin(), round_ratios.end());
    std::printf("| %s | %zu | %.2f | %.2f | %.2f | %.2f (%.2f-%.2f) | %.2f | %.1f | %d |\n", name,
                sales.wall_ms.size(), median(sales.wall_ms), median(sales.cpu_ms),
                quantile(sales.wall_ms, 0.9), median(sales.wall_ms) / floor,
                round_ratios.empty() ? 0 : *low, round_ratios.empty() ? 0 : *high,
                median(sales.cpu_ms) / median(alone.cpu_ms),
                *std::max_element(sales.wall_ms.begin(), sales.wall_ms.end()), sales.refusals);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "<+0330>-3:30");
    tzset();
    QCoreApplication application(argc, argv);
    // bench_sale_beside_reads [invoices] [rounds]: the 1M file and eight rounds by default.
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 8;
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench-sale-beside-XXXXXX"));
    const QString path = work.filePath(QStringLiteral("cafe_accounting.db"));
    if (!QFile::copy(bench_support::growth_file(invoices), path)) qFatal("cannot copy the file");
    const QString start_load = load_average();

    const Reader report{"beside a ten-year read (sqlite3 process)",
                        QStringLiteral("sqlite3"),
                        {path, QStringLiteral("SELECT sum(ii.total_price) FROM invoice_items ii "
                                              "JOIN invoices i ON i.id = ii.invoice_id WHERE "
                                              "i.created_date BETWEEN '2000-01-01' AND "
                                              "'2100-01-01'")}};
    const Reader backup{"beside `cafe --backup-now` (process)",
                        QStringLiteral(CAFE_EXECUTABLE),
                        {QStringLiteral("--backup-now"), QStringLiteral("--database"), path,
                         QStringLiteral("--backup-dir"), work.filePath(QStringLiteral("backups"))}};
    Sales alone_by_report, alone_by_backup, beside_report, beside_backup;
    qint64 largest_log = 0;
    {
        Till till(path);
        for (int i = 0; i < 50; ++i) {  // the file's pages and the statements warmed
            Sales warm;
            till.sell(warm);
        }
        // Each round: sales alone, then beside each reader, the order turning every round;
        // the sales alone of a round are the floor of the readers of that round.
        for (int round = 0; round < rounds; ++round) {
            const bool alone_first = round % 2 == 0;
            if (alone_first) sell_alone(till, 100, alone_by_report);
            sell_beside(till, report, beside_report);
            if (!alone_first) sell_alone(till, 100, alone_by_report);
            if (alone_first) sell_alone(till, 100, alone_by_backup);
            sell_beside(till, backup, beside_backup);
            if (!alone_first) sell_alone(till, 100, alone_by_backup);
            QDir(work.filePath(QStringLiteral("backups"))).removeRecursively();
            largest_log = std::max(largest_log, QFileInfo(path + QStringLiteral("-wal")).size());
        }
    }
    std::printf(
        "\n%d invoices, %d rounds, load average %s at the start, %s at the end; "
        "largest write-ahead log %.1f MB\n",
        invoices, rounds, qPrintable(start_load), qPrintable(load_average()),
        double(largest_log) / 1e6);
    std::printf(
        "\n| sale (3 lines) | sales | median ms | median CPU ms | 90th percentile ms | ratio to "
        "the sales alone (rounds' spread) | CPU ratio | max ms | refusals |\n"
        "|---|---|---|---|---|---|---|---|---|\n");
    print_row("alone (the rounds of the read)", alone_by_report, alone_by_report);
    print_row("beside a ten-year read (sqlite3 process)", beside_report, alone_by_report);
    print_row("alone (the rounds of the backup)", alone_by_backup, alone_by_backup);
    print_row("beside `cafe --backup-now` (process)", beside_backup, alone_by_backup);
    return 0;
}
