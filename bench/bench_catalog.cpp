// SPDX-License-Identifier: GPL-3.0-or-later
// A large catalogue: opening the products screen and the standard invoice screen, and one key in
// the quick screen's search, each with N products against the same operation on an empty
// catalogue (its floor), with the heap the screen holds and the screen thread's largest stall.
#include "catalog/catalog.h"
#include "catalog/products_page.h"
#include "growth.h"
#include "sales/invoice_page.h"
#include "sales/quick_invoice_page.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/test_environment.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLayout>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeView>
#include <sstream>

namespace {

// Names that start with many different letters, so sorting them by Persian order has work to do.
const QStringList kWords = {
    QStringLiteral("چای"),      QStringLiteral("قهوه"),    QStringLiteral("پیتزا"),
    QStringLiteral("ژله"),      QStringLiteral("گلاب"),    QStringLiteral("آب میوه"),
    QStringLiteral("بستنی"),    QStringLiteral("کیک"),     QStringLiteral("سالاد"),
    QStringLiteral("Latte"),    QStringLiteral("ساندویچ"), QStringLiteral("یخ در بهشت"),
    QStringLiteral("espresso"), QStringLiteral("دمنوش"),   QStringLiteral("شیر کاکائو")};

void add_products(test_support::TestEnvironment& env, int count) {
    store::Transaction transaction(env.db);
    catalog::ProductInserter inserter(env.db);
    for (int i = 0; i < count; ++i) {
        // A scattered number keeps the name order apart from the id order.
        const int scattered = static_cast<int>((i * 7919LL) % count);
        inserter.insert(QStringLiteral("%1 %2").arg(kWords[i % kWords.size()]).arg(scattered),
                        1000.0 + i % 500 * 250, env.admin_id());
    }
    transaction.commit();
}

// Bytes of heap in use now.
double heap_megabytes() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }

struct Figures {
    std::vector<double> stalls;
    std::vector<double> heaps;
};

void report(benchmark::State& state, const Figures& figures) {
    const auto largest = [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    state.counters["stall_ms"] = largest(figures.stalls);
    state.counters["heap_MB"] = largest(figures.heaps);
}

// Builds the screen as the application does, shows it and waits until `ready` says it is usable,
// then draws it once.
template <typename Page>
void open_screen(test_support::TestEnvironment& env, Figures& figures,
                 const std::function<Page*()>& build, const std::function<bool(Page*)>& ready) {
    malloc_trim(0);
    const double heap_before = heap_megabytes();
    bench_support::StallMeter meter;
    meter.start();
    Page* page = build();
    env.main_window().setCentralWidget(page);
    bench_support::run_events_until([&] { return ready(page); });
    page->repaint();
    QApplication::processEvents();
    figures.stalls.push_back(meter.stop());
    figures.heaps.push_back(heap_megabytes() - heap_before);
    // The next run starts from a window without this screen, its widgets freed.
    env.main_window().setCentralWidget(new QWidget);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

test_support::TestEnvironment& shown_environment(test_support::TestEnvironment& env, int products) {
    env.log_in_admin();
    add_products(env, products);
    env.main_window().resize(1366, 768);
    env.main_window().setCentralWidget(new QWidget);
    env.main_window().show();
    QApplication::processEvents();
    return env;
}

void BM_products_page_open(benchmark::State& state) {
    test_support::TestEnvironment env;
    shown_environment(env, static_cast<int>(state.range(0)));
    std::ostringstream diagnostics;
    Figures figures;
    for (auto _ : state) {
        open_screen<catalog::ProductsPage>(
            env, figures, [&] { return new catalog::ProductsPage(env.context(), diagnostics); },
            [](catalog::ProductsPage*) { return true; });
    }
    report(state, figures);
}
BENCHMARK(BM_products_page_open)
    ->Arg(0)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// Open means the drop-down holds every product, ready to be chosen.
void BM_invoice_page_open(benchmark::State& state) {
    test_support::TestEnvironment env;
    const int products = static_cast<int>(state.range(0));
    shown_environment(env, products);
    Figures figures;
    for (auto _ : state) {
        open_screen<sales::InvoicePage>(
            env, figures, [&] { return new sales::InvoicePage(env.context(), env.printers); },
            [products](sales::InvoicePage* page) {
                auto* combo = page->findChild<QComboBox*>(QStringLiteral("product_combo"));
                return combo->count() == products;
            });
    }
    report(state, figures);
}
BENCHMARK(BM_invoice_page_open)
    ->Arg(0)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// The drop-down's list opened and drawn, with every product in it.
void BM_drop_down_popup(benchmark::State& state) {
    test_support::TestEnvironment env;
    const int products = static_cast<int>(state.range(0));
    shown_environment(env, products);
    auto* page = new sales::InvoicePage(env.context(), env.printers);
    env.main_window().setCentralWidget(page);
    auto* combo = page->findChild<QComboBox*>(QStringLiteral("product_combo"));
    bench_support::run_events_until([&] { return combo->count() == products; });
    Figures figures;
    for (auto _ : state) {
        bench_support::StallMeter meter;
        meter.start();
        combo->showPopup();
        combo->view()->repaint();
        QApplication::processEvents();
        figures.stalls.push_back(meter.stop());
        combo->hidePopup();
        QApplication::processEvents();
    }
    report(state, figures);
}
BENCHMARK(BM_drop_down_popup)
    ->Arg(2)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// What the drop-down's worker does: the products read, put in Persian order and made entries.
void BM_drop_down_entries(benchmark::State& state) {
    test_support::TestEnvironment env;
    shown_environment(env, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const sales::ProductEntries entries(sales::read_products(env.db));
        benchmark::DoNotOptimize(entries.texts().size());
    }
}
BENCHMARK(BM_drop_down_entries)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// The floor of the drop-down's read: the bare query over the same rows.
void BM_bare_product_query(benchmark::State& state) {
    test_support::TestEnvironment env;
    shown_environment(env, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QSqlQuery query = store::run_query(
            env.db, QStringLiteral("SELECT id, name, price FROM products ORDER BY name"));
        qint64 rows = 0;
        while (query.next()) rows += query.value(0).toLongLong() + query.value(1).toString().size();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_bare_product_query)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// The quick screen built and shown, until its grid shows the products.
void BM_quick_page_open(benchmark::State& state) {
    test_support::TestEnvironment env;
    shown_environment(env, static_cast<int>(state.range(0)));
    Figures figures;
    for (auto _ : state) {
        open_screen<sales::QuickInvoicePage>(
            env, figures, [&] { return new sales::QuickInvoicePage(env.context(), env.printers); },
            [](sales::QuickInvoicePage* page) { return !page->is_reading_products(); });
    }
    report(state, figures);
}
BENCHMARK(BM_quick_page_open)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// One key release in the quick screen's search, alternating between every product and about a
// tenth of them; the grid laid out and drawn.
void BM_quick_search_key(benchmark::State& state) {
    test_support::TestEnvironment env;
    shown_environment(env, static_cast<int>(state.range(0)));
    auto* page = new sales::QuickInvoicePage(env.context(), env.printers);
    env.main_window().setCentralWidget(page);
    bench_support::run_events_until([&] { return !page->is_reading_products(); });
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("quick_search_entry"));
    const QStringList terms{QString(), QStringLiteral("7")};
    int k = 0;
    for (auto _ : state) {
        search->setText(terms[k++ % 2]);
        page->filter_quick_products();
        page->layout()->activate();
        page->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_quick_search_key)
    ->Arg(0)
    ->Arg(30)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::setup_styles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
