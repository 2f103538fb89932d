// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the day on ten years of sales: a shift of 2,000 sales, each with its payment row,
// closed on a copy of the growth file of 5M invoices (every earlier invoice paid and closed).
#include "growth.h"
#include "shift/day_close.h"
#include "shift/shift_tables.h"
#include "store/database.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/fixed_clock.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <iostream>

namespace {

// Serves both as the number of sales written per shift and as the count each close must report, so
// the two change together.
constexpr int kShiftSales = 2000;

// A copy of the growth file with a payment row for every invoice and a close of all of them.
struct ClosedHistory {
    // Builds the starting state in one transaction: one payment per existing invoice, then a
    // single close numbered 1 that covers them all. The benchmark's test of the counted invoices
    // relies on this, because only sales made afterwards may be left to close.
    explicit ClosedHistory(int invoices) {
        path = folder.filePath(QStringLiteral("close-bench.db"));
        QFile::copy(bench_support::growth_file(invoices), path);
        // QFile::copy carries the source's permissions over, so a read-only growth file would
        // otherwise give a copy that cannot be written.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // The temporary folder's path doubles as the connection name, which keeps it distinct for
        // every history.
        db = store::open_database(folder.path(), path);
        store::Transaction transaction(db);
        shift::ensure_shift_tables(db);
        // Invoice 3 is paid by card, invoices 1 and 2 in cash, each for its full total on till 0.
        store::run_query(
            db, QStringLiteral(
                    "INSERT INTO invoice_payments (invoice_id, till, method, amount) "
                    "SELECT id, 0, CASE WHEN id % 3 = 0 THEN 'card' ELSE 'cash' END, total_amount "
                    "FROM invoices ORDER BY id"));
        // Must follow the payments insert: the MAX(id) subqueries take the last rows present at
        // this moment as the limits of the close.
        store::run_query(
            db,
            QStringLiteral(
                "INSERT INTO day_closes (till, number, closed_at, username, opening_float, "
                "cash_sales, card_sales, cash_refunds, card_refunds, expected_cash, counted_cash, "
                "taken_out, difference, last_payment_id, last_invoice_id, last_change_id) "
                "SELECT 0, 1, '2025-10-23 00:00:00', 'admin', 0, 0, 0, 0, 0, 0, 500000, 0, 0, "
                "(SELECT MAX(id) FROM invoice_payments), (SELECT MAX(id) FROM invoices), 0"));
        transaction.commit();
        user = {1, QStringLiteral("admin"), 1};
    }

    // A new shift: kShiftSales invoices of three lines with their payments.
    void sell_a_shift() {
        // One transaction for all the rows, so SQLite commits once and not after every insert.
        store::Transaction transaction(db);
        store::PreparedQuery header(
            db, QStringLiteral("INSERT INTO invoices (invoice_number, customer_name, "
                               "customer_phone, total_amount, "
                               "created_by) VALUES (?, 'مشتری ناشناس', '', ?, ?)"));
        store::PreparedQuery line(
            db, QStringLiteral(
                    "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, "
                    "total_price) VALUES (?, ?, 1, 25000, 25000)"));
        store::PreparedQuery payment(db,
                                     QStringLiteral("INSERT INTO invoice_payments (invoice_id, "
                                                    "till, method, amount) VALUES (?, 0, ?, ?)"));
        // Every fourth sale goes on card: 500 card payments and 1,500 in cash, or 112,500,000 in
        // cash per shift. Each total of 75,000 matches three lines of 25,000.
        for (int i = 0; i < kShiftSales; ++i) {
            const qint64 id =
                header.run({QStringLiteral("CLOSE-%1").arg(++serial), 75000.0, 1 + i % 20})
                    .lastInsertId()
                    .toLongLong();
            for (int product = 1; product <= 3; ++product) line.run({id, product});
            payment.run(
                {id, i % 4 == 0 ? QStringLiteral("card") : QStringLiteral("cash"), 75000.0});
        }
        transaction.commit();
    }

    // The name is read while the handle is still valid, and the handle is dropped before
    // removeDatabase, which expects no open use of the connection. The folder member goes after
    // this body, so the file is closed before it is deleted.
    ~ClosedHistory() {
        const QString name = db.connectionName();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    QTemporaryDir folder;
    QString path;
    QSqlDatabase db;
    store::CurrentUser user;
    // Runs on across shifts so that invoice numbers do not repeat: the second shift starts at
    // CLOSE-2001.
    qint64 serial = 0;
};

void BM_close_shift(benchmark::State& state) {
    ClosedHistory history(static_cast<int>(state.range(0)));
    test_support::FixedClock clock(store::LocalDateTime::at(QDate(2025, 10, 23), 23, 0, 0));
    for (auto _ : state) {
        state.PauseTiming();
        history.sell_a_shift();
        // Gives each close its own minute, from 23:01 for the first to 23:20 for the twentieth,
        // all on the same day.
        clock.advance_seconds(60);
        shift::CloseInput input;
        input.counted_cash = 100000000;
        state.ResumeTiming();
        const auto outcome = shift::close_shift(history.db, history.user, 0, clock, input);
        const auto* written = std::get_if<shift::WrittenClose>(&outcome);
        // The pointer is null when the outcome holds something other than a written close, so it
        // is tested before the figures are read. SkipWithError does not leave the loop by itself,
        // hence the break.
        if (!written || written->figures.invoice_count != kShiftSales) {
            state.SkipWithError("the close did not count the shift");
            break;
        }
        benchmark::DoNotOptimize(written->close.id);
    }
}
// A fixed iteration count spares the library's trial runs, each of which would copy and prepare
// the large file again.
BENCHMARK(BM_close_shift)
    ->Arg(5'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "Asia/Tehran");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
