// SPDX-License-Identifier: GPL-3.0-or-later
// Speed and memory of the invoice list over ten years of sales: the list screen until its first
// rows are laid out against the bare query for a screenful, the search against the bare LIKE
// query run to completion, and the memory the open list takes.
#include "records/invoice_list_model.h"
#include "records/invoices_page.h"
#include "sales_history.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/recording_printers.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlQuery>
#include <QTreeView>
#include <QUuid>
#include <fstream>
#include <memory>

namespace {

const QString kHistory = QStringLiteral("/work/bench-data/sales_history_1000000.db");
// About one invoice in 150, spread over the ten years (customer names "مشتری 99", "مشتری 990"
// to "مشتری 996").
const QString kSearch = QStringLiteral("مشتری 99");
constexpr int kScreenful = 40;

const QString kBareList = QStringLiteral(R"(
SELECT i.id, i.invoice_number, i.customer_name, i.customer_phone, i.total_amount, u.username,
       i.created_date
FROM invoices i JOIN users u ON u.id = i.created_by
ORDER BY i.created_date DESC)");

const QString kBareSearch = QStringLiteral(R"(
SELECT i.id, i.invoice_number, i.customer_name, i.customer_phone, i.total_amount, u.username,
       i.created_date
FROM invoices i JOIN users u ON u.id = i.created_by
WHERE i.invoice_number LIKE ? OR i.customer_name LIKE ? OR i.customer_phone LIKE ?
ORDER BY i.created_date DESC)");

// The history file opened read-only, with what a screen needs around it.
struct History {
    History() : connection(QUuid::createUuid().toString()) {
        QString path = qEnvironmentVariable("CAFE_BENCH_HISTORY", kHistory);
        if (!QFile::exists(path)) {
            path = bench_support::sales_history_file(QStringLiteral("sales_history_bench.db"), {});
        }
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) qFatal("cannot open %s", qPrintable(path));
        session.current_user = store::CurrentUser{1, QStringLiteral("admin"), 1};
        window.resize(1366, 768);
        context = std::make_unique<ui::Context>(
            ui::Context{db, session, dialogs, printers, clock, urls, ui::setup_fonts(), &window});
    }
    ~History() {
        context.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }

    QString connection;
    QSqlDatabase db;
    store::Session session;
    test_support::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    test_support::FixedClock clock{store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 45)};
    test_support::RecordingUrlOpener urls;
    QMainWindow window;
    std::unique_ptr<ui::Context> context;
};

// The bare full-list query, stepped for its first screenful of rows.
void BM_bare_first_screenful(benchmark::State& state) {
    History history;
    for (auto _ : state) {
        QSqlQuery query = store::run_query(history.db, kBareList);
        for (int i = 0; i < kScreenful && query.next(); ++i) {
            for (int c = 0; c < 7; ++c) benchmark::DoNotOptimize(query.value(c));
        }
    }
}
BENCHMARK(BM_bare_first_screenful)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The list model's first batch: read, formatted, ready for the view.
void BM_model_first_batch(benchmark::State& state) {
    History history;
    records::InvoiceListModel model(records::InvoiceRecords(history.db, history.session), nullptr,
                                    static_cast<int>(state.range(0)));
    for (auto _ : state) model.show_all();
}
BENCHMARK(BM_model_first_batch)
    ->Arg(kScreenful)
    ->Arg(records::InvoiceListModel::kDefaultBatch)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// show_invoices_list: the screen built, set in the window and laid out with its first rows.
void BM_show_invoices_list(benchmark::State& state) {
    History history;
    history.window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        auto* page = new records::InvoicesPage(*history.context);
        history.window.setCentralWidget(page);
        page->layout()->activate();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page->model()->rowCount());
    }
}
BENCHMARK(BM_show_invoices_list)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The bare LIKE query of the search, run to its last match.
void BM_bare_search_to_completion(benchmark::State& state) {
    History history;
    const QString pattern = QLatin1Char('%') + kSearch + QLatin1Char('%');
    for (auto _ : state) {
        QSqlQuery query = store::run_query(history.db, kBareSearch, {pattern, pattern, pattern});
        int rows = 0;
        while (query.next()) {
            for (int c = 0; c < 7; ++c) benchmark::DoNotOptimize(query.value(c));
            ++rows;
        }
        state.counters["matches"] = rows;
    }
}
BENCHMARK(BM_bare_search_to_completion)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// search_invoices from the screen: the results shown with their first batch.
void BM_search_invoices(benchmark::State& state) {
    History history;
    auto* page = new records::InvoicesPage(*history.context);
    history.window.setCentralWidget(page);
    history.window.show();
    QApplication::processEvents();
    auto* entry = page->findChild<QLineEdit*>(QStringLiteral("search_entry"));
    entry->setText(kSearch);
    for (auto _ : state) {
        page->search_invoices();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_search_invoices)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// Every match of the search read through the model, batch after batch, as a user scrolling to
// the end would.
void BM_search_every_batch(benchmark::State& state) {
    History history;
    records::InvoiceListModel model(records::InvoiceRecords(history.db, history.session));
    for (auto _ : state) {
        model.show_search(kSearch);
        while (model.canFetchMore({})) model.fetchMore({});
        state.counters["matches"] = model.rowCount();
    }
}
BENCHMARK(BM_search_every_batch)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Memory: the peak resident size while the list opens and scrolls through 10,000 rows, above
// the program at a main-screen stand-in.
void BM_list_memory(benchmark::State& state) {
    History history;
    for (auto _ : state) {
        history.window.setCentralWidget(new QLabel(QStringLiteral("main screen")));
        history.window.show();
        QApplication::processEvents();
        const long before = status_kb("VmRSS");
        std::ofstream(std::string("/proc/self/clear_refs")) << "5";  // resets the peak
        auto* page = new records::InvoicesPage(*history.context);
        history.window.setCentralWidget(page);
        QApplication::processEvents();
        const long opened = status_kb("VmHWM");
        auto* tree = page->findChild<QTreeView*>(QStringLiteral("invoices_tree"));
        while (page->model()->rowCount() < 10000 && page->model()->canFetchMore({})) {
            tree->scrollToBottom();
            QApplication::processEvents();
        }
        state.counters["open_MB_above_main"] = double(opened - before) / 1024.0;
        state.counters["scrolled_10k_MB_above_main"] = double(status_kb("VmHWM") - before) / 1024.0;
        state.counters["rows"] = page->model()->rowCount();
    }
}
BENCHMARK(BM_list_memory)->Iterations(1)->Unit(benchmark::kMillisecond);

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
