// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list and its search over ten years of sales, from 100k to 5M invoices: each
// operation as the user meets it, its floor (the bare query for what the screen needs) measured
// in the same iteration, and the largest stall of the screen's thread while it runs.
#include "growth.h"
#include "records/invoice_list_model.h"
#include "records/invoices_page.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/recording_printers.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "ui/theme.h"
#include "ui/windowed_table.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QUuid>
#include <fstream>
#include <memory>

namespace {

constexpr int kScreenful = 40;
// A common name: "مشتری 1", "مشتری 10" to "مشتری 19", "مشتری 100" to "مشتری 199", about 9 % of
// the invoices.
const QString kCommonName = QStringLiteral("مشتری 1");

#define BARE_COLUMNS                                                                     \
    "SELECT i.id, i.invoice_number, i.customer_name, i.customer_phone, i.total_amount, " \
    "u.username, i.created_date FROM invoices i JOIN users u ON u.id = i.created_by "
const QString kBareNumber = QStringLiteral(BARE_COLUMNS "WHERE i.invoice_number = ?");
const QString kBareSearch =
    QStringLiteral(BARE_COLUMNS
                   "WHERE i.invoice_number LIKE ? OR i.customer_name LIKE ? OR i.customer_phone "
                   "LIKE ? ORDER BY i.created_date DESC, i.id DESC");
const QString kBareOldest =
    QStringLiteral(BARE_COLUMNS "ORDER BY i.created_date ASC, i.id ASC LIMIT ?");
const QString kBareCount =
    QStringLiteral("SELECT count(*) FROM invoices i JOIN users u ON u.id = i.created_by");
#undef BARE_COLUMNS

// A growth file opened read-only, with what a screen needs around it.
struct History {
    explicit History(int invoices) : connection(QUuid::createUuid().toString()) {
        const QString path = bench_support::growth_file(invoices);
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) qFatal("cannot open %s", qPrintable(path));
        session.current_user = store::CurrentUser{1, QStringLiteral("admin"), 1};
        window.resize(1366, 768);
        context = std::make_unique<ui::Context>(
            ui::Context{db, session, dialogs, clock, urls, ui::setup_fonts(), &window});
    }
    ~History() {
        window.setCentralWidget(new QLabel);
        context.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }
    records::InvoiceRecords records() const { return records::InvoiceRecords(db, session); }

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

// The list screen in the shown window, its full list counted, searched from its search box.
struct SearchScreen {
    explicit SearchScreen(History& history)
        : page(new records::InvoicesPage(*history.context, history.printers)) {
        history.window.setCentralWidget(page);
        history.window.show();
        bench_support::run_events_until([&] { return page->model()->complete(); });
        entry = page->findChild<QLineEdit*>(QStringLiteral("search_entry"));
    }
    // Types the text and presses Enter; the screen is drawn with what the search showed at once.
    void search_for(const QString& text) {
        entry->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(entry, &enter);
        page->repaint();
    }

    records::InvoicesPage* page;
    QLineEdit* entry = nullptr;
};

double elapsed_ms(const QElapsedTimer& clock) { return clock.nsecsElapsed() / 1e6; }

// Steps a query for at most `rows` rows, reading every column.
void step(QSqlQuery& query, int rows) {
    for (int i = 0; i < rows && query.next(); ++i) {
        for (int c = 0; c < 7; ++c) benchmark::DoNotOptimize(query.value(c));
    }
}

// The time of a bare query stepped for its first `rows` rows.
double bare_ms(const QSqlDatabase& db, const QString& sql, const QVariantList& values, int rows) {
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query = store::run_query(db, sql, values);
    step(query, rows);
    const double ms = elapsed_ms(clock);
    query.finish();
    return ms;
}

void report(benchmark::State& state, double program_ms, double floor_ms, double stall_ms) {
    state.SetIterationTime(program_ms / 1000.0);
    state.counters["floor_ms"] = floor_ms;
    state.counters["ratio"] = floor_ms > 0 ? program_ms / floor_ms : 0;
    state.counters["stall_ms"] = stall_ms;
}

// An invoice number typed whole and Enter pressed: the screen drawn with the invoice, against the
// bare lookup on the unique index. The stall covers the whole search, its stream included.
void BM_number_search(benchmark::State& state) {
    const int invoices = static_cast<int>(state.range(0));
    History history(invoices);
    SearchScreen screen(history);
    const records::InvoiceListModel& model = *screen.page->model();
    int round = 0;
    for (auto _ : state) {
        const QString number = QStringLiteral("GEN-%1").arg(invoices / 3 + 7919 * ++round);
        const double floor_ms = bare_ms(history.db, kBareNumber, {number}, 1);

        bench_support::StallMeter stalls;
        stalls.start();
        QElapsedTimer clock;
        clock.start();
        screen.search_for(number);
        const double shown_ms = elapsed_ms(clock);
        if (model.rowCount() < 1) state.SkipWithError("the number was not shown at once");
        bench_support::run_events_until([&] { return model.complete(); });
        state.counters["stream_ms"] = elapsed_ms(clock);
        report(state, shown_ms, floor_ms, stalls.stop());
    }
}

// A common name: the first screenful of matches on the screen, against the bare LIKE query
// stepped for a screenful. The stall covers the whole stream.
void BM_name_search_first_screenful(benchmark::State& state) {
    History history(static_cast<int>(state.range(0)));
    SearchScreen screen(history);
    const records::InvoiceListModel& model = *screen.page->model();
    const QString pattern = QLatin1Char('%') + kCommonName + QLatin1Char('%');
    for (auto _ : state) {
        const double floor_ms =
            bare_ms(history.db, kBareSearch, {pattern, pattern, pattern}, kScreenful);

        bench_support::StallMeter stalls;
        stalls.start();
        QElapsedTimer clock;
        clock.start();
        screen.search_for(kCommonName);
        bench_support::run_events_until([&] { return model.rowCount() >= kScreenful; });
        const double screenful_ms = elapsed_ms(clock);
        bench_support::run_events_until([&] { return model.complete(); });
        state.counters["stream_ms"] = elapsed_ms(clock);
        state.counters["matches"] = model.rowCount();
        report(state, screenful_ms, floor_ms, stalls.stop());
    }
}

void press(QWidget* widget, Qt::Key key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &up);
}

// End pressed on the opened list: the oldest invoices drawn, against the bare query for the
// oldest screenful. Also the list's opening until its count is known, against a bare count. The
// stall is the larger of the longest one while counting and End itself.
void BM_list_end(benchmark::State& state) {
    History history(static_cast<int>(state.range(0)));
    history.window.show();
    for (auto _ : state) {
        QElapsedTimer count_clock;
        count_clock.start();
        store::query_value(history.db, kBareCount);
        state.counters["bare_count_ms"] = elapsed_ms(count_clock);

        QElapsedTimer open_clock;
        open_clock.start();
        auto* page = new records::InvoicesPage(*history.context, history.printers);
        history.window.setCentralWidget(page);
        page->repaint();
        state.counters["opened_ms"] = elapsed_ms(open_clock);
        // From the first paint on, while the list is counted and End pressed.
        bench_support::StallMeter stalls;
        stalls.start();
        bench_support::run_events_until([&] { return page->model()->complete(); });
        state.counters["counted_ms"] = elapsed_ms(open_clock);
        const double counting_stall_ms = stalls.stop();
        state.counters["counting_stall_ms"] = counting_stall_ms;
        auto* table = page->findChild<QTableView*>(QStringLiteral("invoices_tree"));
        table->setFocus();
        page->table()->selection()->setCurrentIndex(
            page->model()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table->viewport()->repaint();

        const double floor_ms = bare_ms(history.db, kBareOldest, {kScreenful}, kScreenful);

        QElapsedTimer clock;
        clock.start();
        press(table, Qt::Key_End);
        table->viewport()->repaint();
        const double end_ms = elapsed_ms(clock);
        if (page->table()->current_row() != page->model()->rowCount() - 1) {
            state.SkipWithError("End did not reach the oldest invoice");
        }
        // End itself holds the screen's thread from the key to the drawn rows.
        report(state, end_ms, floor_ms, std::max(counting_stall_ms, end_ms));
        state.counters["rows"] = page->model()->rowCount();
    }
}

long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    }
    return -1;
}

// Memory: the resident size with the list just opened (its count known) and after scrolling it
// from the newest to the oldest invoice, in a thousand steps each drawn, and back with Home.
void BM_list_memory(benchmark::State& state) {
    History history(static_cast<int>(state.range(0)));
    history.window.show();
    for (auto _ : state) {
        history.window.setCentralWidget(new QLabel(QStringLiteral("main screen")));
        QApplication::processEvents();
        const long main_screen = status_kb("VmRSS");
        auto* page = new records::InvoicesPage(*history.context, history.printers);
        history.window.setCentralWidget(page);
        bench_support::run_events_until([&] { return page->model()->complete(); });
        auto* table = page->findChild<QTableView*>(QStringLiteral("invoices_tree"));
        table->viewport()->repaint();
        const long opened = status_kb("VmRSS");
        QScrollBar* bar = page->table()->scroll_bar();
        constexpr int kSteps = 1000;
        for (int i = 0; i <= kSteps; ++i) {
            bar->setValue(static_cast<int>(qint64(bar->maximum()) * i / kSteps));
            table->viewport()->repaint();
        }
        press(table, Qt::Key_End);
        table->viewport()->repaint();
        press(table, Qt::Key_Home);
        table->viewport()->repaint();
        const long scrolled = status_kb("VmRSS");
        state.counters["open_MB_above_main"] = double(opened - main_screen) / 1024.0;
        state.counters["scrolled_MB_above_open"] = double(scrolled - opened) / 1024.0;
        state.counters["held_rows"] = page->model()->held_rows();
        state.counters["rows"] = page->model()->rowCount();
    }
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    for (const int invoices : {100'000, 1'000'000, 5'000'000}) benchmark->Arg(invoices);
}

BENCHMARK(BM_number_search)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_name_search_first_screenful)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_list_end)
    ->Apply(sizes)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_list_memory)->Apply(sizes)->Iterations(1)->Unit(benchmark::kMillisecond);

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
