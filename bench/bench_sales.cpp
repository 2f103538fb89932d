// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of sales entry: saving a five-line invoice against the bare inserts it consists of, and
// one key release in the quick screen's search entry with a large catalogue.
#include "sales/invoice_store.h"
#include "sales/quick_invoice_page.h"
#include "store/date_text.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/test_environment.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <ctime>

namespace {

// Times one invoice save in several forms, from the full store call down to six bare inserts, and
// separately the refresh of the quick screen after a search. The benchmarks set up a test
// environment with an admin logged in before their loop, so only the work inside the loop is
// timed, and rows pile up in that database as the iterations go on. The invoice benchmarks share
// one five-line invoice, which keeps their figures comparable. Where the invoice number comes from
// the clock, the loop must advance the clock before each sale; the bare inserts count their own
// numbers instead.
QList<sales::InvoiceLine> five_lines() {
    QList<sales::InvoiceLine> lines;
    // Line i sells i pieces at 12500.5, so the totals add up to 12500.5 × (1+2+3+4+5) = 187507.5.
    // The callers pass that sum as a literal, so a change of count or price here must be carried
    // over to each of them.
    for (int i = 1; i <= 5; ++i)
        lines.append({i, QStringLiteral("محصول"), i, 12500.5, 12500.5 * i});
    return lines;
}

void BM_store_invoice(benchmark::State& state) {
    test_support::TestEnvironment env;
    env.log_in_admin();
    const QList<sales::InvoiceLine> lines = five_lines();
    for (auto _ : state) {
        env.clock.advance_seconds(1);  // a new invoice number each time
        benchmark::DoNotOptimize(sales::store_invoice(
            env.db, env.session.current_user, env.clock, QStringLiteral("INV-"),
            QStringLiteral("مشتری ناشناس"), QString(""), lines, 187507.5));
    }
}
// The console shows only the statistics over the five repetitions, which makes a single disturbed
// run easier to discount.
BENCHMARK(BM_store_invoice)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// A sale paid by a split with the cash received: two payment rows beside the lines.
void BM_store_invoice_split(benchmark::State& state) {
    test_support::TestEnvironment env;
    env.log_in_admin();
    const QList<sales::InvoiceLine> lines = five_lines();
    // BM_store_invoice leaves this last argument out and is otherwise the same call, so the
    // difference between the two figures is the cost of the split.
    const sales::Payment split{sales::PaymentChoice::Split, 100000.0, 100000.0};
    for (auto _ : state) {
        env.clock.advance_seconds(1);
        benchmark::DoNotOptimize(sales::store_invoice(
            env.db, env.session.current_user, env.clock, QStringLiteral("INV-"),
            QStringLiteral("مشتری ناشناس"), QString(""), lines, 187507.5, split));
    }
}
BENCHMARK(BM_store_invoice_split)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The sale as it was stored before payments were recorded: the same number, header and lines
// through the same helpers in one transaction, and no payment row.
void store_without_payment(test_support::TestEnvironment& env,
                           const QList<sales::InvoiceLine>& lines) {
    static const QString insert_header = QStringLiteral(
        "INSERT INTO invoices (invoice_number, customer_name, customer_phone, total_amount, "
        "created_by) VALUES (?, ?, ?, ?, ?)");
    // The number is made from the clock's present time, so two calls without an advance in between
    // would ask for the same number.
    const QString number = store::make_invoice_number(QStringLiteral("INV-"), env.clock.now());
    store::Transaction transaction(env.db);
    const QSqlQuery header =
        store::run_query(env.db, insert_header,
                         {number, QStringLiteral("مشتری ناشناس"), QStringLiteral(""), 187507.5,
                          env.session.current_user->id});
    // The lines refer to the header by its generated id, so the header has to be inserted first;
    // both sit in the one transaction committed below.
    sales::insert_invoice_lines(env.db, header.lastInsertId().toLongLong(), lines);
    transaction.commit();
}

void BM_store_invoice_without_payment(benchmark::State& state) {
    test_support::TestEnvironment env;
    env.log_in_admin();
    const QList<sales::InvoiceLine> lines = five_lines();
    for (auto _ : state) {
        env.clock.advance_seconds(1);
        store_without_payment(env, lines);
    }
}
BENCHMARK(BM_store_invoice_without_payment)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Counts only the time this thread spent running, not its waits for the disk or for other
// processes. The starting point has no meaning, so callers take the difference of two readings: 2
// s and 500000000 ns give 2.5.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The two in turns on one file, so that a busy machine weighs on both alike: the counters are
// the time of a sale with its payment row over the time of one without, wall and CPU.
void BM_payment_row_ratio(benchmark::State& state) {
    test_support::TestEnvironment env;
    env.log_in_admin();
    const QList<sales::InvoiceLine> lines = five_lines();
    double with_wall = 0, without_wall = 0, with_cpu = 0, without_cpu = 0;
    bool payment_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            // With payment_first true, turn 0 gives true and turn 1 false; with it false, turn 0
            // gives false and turn 1 true. Both kinds of sale therefore run once in each
            // iteration, in either order.
            const bool with_payment = (turn == 0) == payment_first;
            // Both kinds take their number from the same clock and write to the same database, so
            // it moves before each turn, outside the measured span.
            env.clock.advance_seconds(1);
            const auto wall_start = std::chrono::steady_clock::now();
            const double cpu_start = thread_cpu_seconds();
            if (with_payment) {
                sales::store_invoice(env.db, env.session.current_user, env.clock,
                                     QStringLiteral("INV-"), QStringLiteral("مشتری ناشناس"),
                                     QString(""), lines, 187507.5);
            } else {
                store_without_payment(env, lines);
            }
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start)
                    .count();
            const double cpu = thread_cpu_seconds() - cpu_start;
            (with_payment ? with_wall : without_wall) += wall;
            (with_payment ? with_cpu : without_cpu) += cpu;
        }
        // Swapping the order evens out whatever advantage comes from running first or second.
        payment_first = !payment_first;
    }
    // The ratio is taken of the summed times, not averaged over the pairs: 3.0 s with the payment
    // against 2.5 s without gives 1.2. The benchmark's own time covers both sales together, so
    // only these counters tell them apart.
    state.counters["wall_ratio"] = with_wall / without_wall;
    state.counters["cpu_ratio"] = with_cpu / without_cpu;
}
BENCHMARK(BM_payment_row_ratio)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The floor: the same six inserts with statements prepared once, in one transaction.
void BM_plain_inserts(benchmark::State& state) {
    test_support::TestEnvironment env;
    env.log_in_admin();
    const QList<sales::InvoiceLine> lines = five_lines();
    // Both statements are prepared before the loop, which keeps parsing the SQL out of the timed
    // part; each pass only binds new values by position, in the order of the column list.
    QSqlQuery header(env.db);
    header.prepare(QStringLiteral(
        "INSERT INTO invoices (invoice_number, customer_name, customer_phone, total_amount, "
        "created_by) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery line(env.db);
    line.prepare(QStringLiteral(
        "INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total_price) "
        "VALUES (?, ?, ?, ?, ?)"));
    const qint64 creator = env.admin_id();
    qint64 number = 0;
    for (auto _ : state) {
        // Without an explicit transaction each of the six inserts would be committed by itself,
        // and the commits would outweigh the inserts being measured.
        env.db.transaction();
        header.bindValue(0, QStringLiteral("INV-%1").arg(++number));
        header.bindValue(1, QStringLiteral("مشتری ناشناس"));
        header.bindValue(2, QStringLiteral(""));
        header.bindValue(3, 187507.5);
        header.bindValue(4, creator);
        if (!header.exec()) state.SkipWithError("header insert failed");
        const qint64 id = header.lastInsertId().toLongLong();
        for (const sales::InvoiceLine& l : lines) {
            line.bindValue(0, id);
            line.bindValue(1, l.product_id);
            line.bindValue(2, l.quantity);
            line.bindValue(3, l.unit_price);
            line.bindValue(4, l.total_price);
            if (!line.exec()) state.SkipWithError("line insert failed");
        }
        env.db.commit();
    }
}
BENCHMARK(BM_plain_inserts)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Fills the catalogue in one transaction, as a commit per row would make the setup slow. Product i
// carries its number in the name and costs 1000 + i, so number 7 costs 1007.
void add_products(test_support::TestEnvironment& env, int count) {
    store::Transaction transaction(env.db);
    for (int i = 0; i < count; ++i) {
        store::run_query(
            env.db,
            QStringLiteral("INSERT INTO products (name, price, created_by) VALUES (?, ?, ?)"),
            {QStringLiteral("محصول %1 latte").arg(i), 1000.0 + i, env.admin_id()});
    }
    transaction.commit();
}

// One key release: the products are read again, filtered, and the grid refilled and laid out.
// The search alternates between everything and about a tenth of the catalogue.
void BM_quick_search_key_release(benchmark::State& state) {
    test_support::TestEnvironment env;
    env.log_in_admin();
    add_products(env, static_cast<int>(state.range(0)));
    // The main window takes ownership of the page as its central widget, so it is not deleted
    // here.
    auto* page = new sales::QuickInvoicePage(env.context(), env.printers);
    env.main_window().setCentralWidget(page);
    env.main_window().resize(1366, 768);
    // The page is shown at a fixed size so that layout has real work to do, and the wait that
    // follows keeps the first reading of the products out of the timing.
    env.main_window().show();
    while (page->is_reading_products()) QApplication::processEvents();
    // The entry is looked up by its object name, which must stay in step with the page: an
    // unmatched name yields a null pointer.
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("quick_search_entry"));
    const QStringList terms{QString(), QStringLiteral("7")};
    int k = 0;
    for (auto _ : state) {
        // Setting the text from code sends no key event, so the filter is called directly
        // afterwards. The index k % 2 runs 0, 1, 0, 1, giving the empty term first and then "7".
        search->setText(terms[k++ % 2]);
        page->filter_quick_products();
        // Activating the layout does its work now instead of on a later event, and processing the
        // events then handles what is still queued, so the cost falls within the same iteration.
        page->layout()->activate();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_quick_search_key_release)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this has to come
    // first. A value already set is kept, which allows a run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setup_styles();
    // Takes the benchmark flags out of argv, after QApplication has removed the ones that belong
    // to Qt.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
