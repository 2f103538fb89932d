// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the reports and the dashboard as the sales grow (10k to 5M invoices over ten years):
// each report against a plain scan of the same lines measured by turns in the same run, the
// report screen's run and the main screen with its charts, with the largest stall of the
// screen's thread while they run.
#include "app/dashboard.h"
#include "app/main_menu_page.h"
#include "growth.h"
#include "paired.h"
#include "reports/period_report.h"
#include "reports/report_periods.h"
#include "reports/report_table_model.h"
#include "reports/reports_page.h"
#include "reports/user_sales_report.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "ui/fonts.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlQuery>
#include <QThreadPool>
#include <chrono>
#include <ctime>
#include <functional>
#include <sstream>

namespace {

// The newest generated invoice is stored 2025-10-23 12:00 UTC; the clock stands just after it
// (15:30 at UTC+3:30, the zone the figures are taken in).
const store::LocalDateTime kNow = store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 0);

// The floor every report is held against: the bare walk of the range's lines.
const QString kPlainScanSql = QStringLiteral(
    "SELECT sum(ii.total_price) FROM invoice_items ii JOIN invoices i ON i.id = ii.invoice_id "
    "WHERE i.created_date BETWEEN ? AND ?");

// The generated file of `invoices` invoices, opened read-only once per size.
QSqlDatabase history(int invoices) {
    const QString name = QStringLiteral("bench_reports_%1").arg(invoices);
    if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(bench_support::growth_file(invoices));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) qFatal("cannot open the generated sales file");
    return db;
}

// The rule and the plain scan of its range, measured by turns (paired.h).
void paired(benchmark::State& state, const QSqlDatabase& db, const reports::StoredRange& range,
            const std::function<void()>& rule) {
    bench_support::paired(state, rule, [&] {
        benchmark::DoNotOptimize(store::query_value(db, kPlainScanSql, {range.start, range.end}));
    });
}

reports::StoredRange ten_years() {
    // The custom range 1394/08/01 .. 1404/08/01 as typed: the whole history.
    return reports::stored_range(
        *store::parse_jalali_range(QStringLiteral("1394/08/01"), QStringLiteral("1404/08/01")));
}

reports::StoredRange range_named(int which) {
    switch (which) {
        case 0:
            return reports::period_range(reports::Period::Daily, kNow);
        case 1:
            return reports::period_range(reports::Period::ThirtyDays, kNow);
        case 2:
            return reports::period_range(reports::Period::Yearly, kNow);
        case 4:
            return reports::period_range(reports::Period::Weekly, kNow);
        case 5:
            return reports::period_range(reports::Period::Monthly, kNow);
        default:
            return ten_years();
    }
}

// The rows of a report table the screen shows at 1366 x 768 at most (about 20 fit): the screen
// makes a row's cell texts when it first shows or exports it.
constexpr qsizetype kShownRows = 30;

template <typename Row, typename Cells>
void cells_of(const QList<Row>& rows, Cells&& cells, qsizetype count) {
    QList<QStringList> table;
    table.reserve(count);
    for (qsizetype row = 0; row < count; ++row) table.append(cells(rows[row]));
    benchmark::DoNotOptimize(table);
}

// The cell texts of the rows on show first, and the summary line.
template <typename Row, typename Cells>
void shown_cells_of(const QList<Row>& rows, Cells&& cells) {
    cells_of(rows, cells, std::min(rows.size(), kShownRows));
}

// Arguments: the invoices of the file, and the range (0 today, 1 the last 30 days, 2 this
// Jalali year, 3 ten years, 4 this week, 5 this Jalali month). The rule's time is the report
// as the screen takes it: read, its summary line and the cell texts of the rows on show;
// `all_cells_ms`, outside that time, is what the texts of every row take (the workbook's export).
void BM_period_report(benchmark::State& state) {
    const QSqlDatabase db = history(static_cast<int>(state.range(0)));
    const reports::StoredRange range = range_named(static_cast<int>(state.range(1)));
    paired(state, db, range, [&] {
        const reports::PeriodReport report = reports::read_period_report(db, range);
        benchmark::DoNotOptimize(reports::period_summary_text(report.total));
        shown_cells_of(report.rows, reports::period_cells);
    });
    const reports::PeriodReport report = reports::read_period_report(db, range);
    state.counters["all_cells_ms"] =
        bench_support::seconds_of(
            [&] { cells_of(report.rows, reports::period_cells, report.rows.size()); }) *
        1e3;
}

void BM_user_sales_report(benchmark::State& state) {
    const QSqlDatabase db = history(static_cast<int>(state.range(0)));
    const reports::StoredRange range = range_named(static_cast<int>(state.range(1)));
    paired(state, db, range, [&] {
        const reports::UserSalesReport report = reports::read_user_sales_report(db, range);
        shown_cells_of(report.rows, reports::user_sales_cells);
        benchmark::DoNotOptimize(reports::user_sales_summary_text(
            report, reports::period_name(reports::Period::ThirtyDays)));
    });
}

// What a screen needs around it.
struct Screens {
    explicit Screens(int invoices)
        : clock(kNow), context{history(invoices), session, dialogs, clock, urls,
                               ui::setup_fonts(), &window} {
        session.current_user = store::CurrentUser{1, QStringLiteral("admin"), 1};
        window.resize(1366, 768);
        window.show();
    }
    store::Session session;
    test_support::ScriptedDialogs dialogs;
    test_support::FixedClock clock;
    test_support::RecordingUrlOpener urls;
    QMainWindow window;
    ui::Context context;
};

// The ten-year report as the user runs it: "اعمال فیلتر" pressed on the custom screen until
// its rows are on show. `stall_ms` is the longest the screen's thread was kept from its events.
void BM_report_screen_ten_years(benchmark::State& state) {
    Screens screens(static_cast<int>(state.range(0)));
    double stall = 0;
    for (auto _ : state) {
        auto* page = new reports::ReportsPage(screens.context, reports::ReportKind::Custom);
        screens.window.setCentralWidget(page);
        page->findChild<QLineEdit*>("start_date_entry")->setText(QStringLiteral("1394/08/01"));
        page->findChild<QLineEdit*>("end_date_entry")->setText(QStringLiteral("1404/08/01"));
        QCoreApplication::processEvents();
        bench_support::StallMeter meter;
        meter.start();
        const auto start = std::chrono::steady_clock::now();
        page->generate_range_report();
        bench_support::run_events_until([page] { return !page->running(); });
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        stall = std::max(stall, meter.stop());
        benchmark::DoNotOptimize(page->table().rows().size());
    }
    state.counters["stall_ms"] = stall;
}

// Both dashboard figures as the worker reads them.
void BM_dashboard_figures(benchmark::State& state) {
    const QSqlDatabase db = history(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(app::read_dashboard_figures(db, kNow));
}

bool charts_shown(const QWidget* screen) {
    return screen->findChild<QChartView*>(QStringLiteral("daily_sales_chart")) &&
           screen->findChild<QChartView*>(QStringLiteral("top_products_chart"));
}

// The main screen after login: built, laid out and drawn once (the time reported), then its
// charts arriving (`charts_ms`); `stall_ms` is the screen thread's longest stall over both.
void BM_main_screen_drawn(benchmark::State& state) {
    Screens screens(static_cast<int>(state.range(0)));
    std::ostringstream diagnostics;
    double stall = 0;
    double charts = 0;
    for (auto _ : state) {
        bench_support::StallMeter meter;
        meter.start();
        const auto start = std::chrono::steady_clock::now();
        auto* page = new app::MainMenuPage(screens.context, diagnostics);
        screens.window.setCentralWidget(page);
        benchmark::DoNotOptimize(screens.window.grab());
        const auto drawn = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(drawn - start).count());
        bench_support::run_events_until([page] { return charts_shown(page); });
        benchmark::DoNotOptimize(screens.window.grab());
        charts += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stall = std::max(stall, meter.stop());
    }
    state.counters["charts_ms"] = charts / static_cast<double>(state.iterations()) * 1e3;
    state.counters["stall_ms"] = stall;
}

void sizes(benchmark::internal::Benchmark* bench) {
    for (int invoices : bench_support::growth_sizes()) bench->Arg(invoices);
}

// The ranges of seconds at five million invoices (the last 30 days, this year, ten years), and
// those of milliseconds (today, this week, this month).
constexpr int kLongRanges[] = {1, 2, 3};
constexpr int kShortRanges[] = {0, 4, 5};

template <const auto& ranges>
void sizes_and(benchmark::internal::Benchmark* bench) {
    for (int invoices : bench_support::growth_sizes()) {
        for (int range : ranges) bench->Args({invoices, range});
    }
}

// The machine is shared, so each figure is a median of repetitions; a report over ten years at
// five million invoices takes seconds, so each repetition of a long range runs it twice (once
// in each order), and one of a short range forty times, whose floor alone spreads by half
// between two turns.
void repeated(benchmark::internal::Benchmark* bench, int iterations) {
    bench->Unit(benchmark::kMillisecond)
        ->Iterations(iterations)
        ->Repetitions(3)
        ->DisplayAggregatesOnly(true)
        ->UseManualTime();
}

void long_ranges(benchmark::internal::Benchmark* bench) {
    sizes_and<kLongRanges>(bench);
    repeated(bench, 2);
}

void short_ranges(benchmark::internal::Benchmark* bench) {
    sizes_and<kShortRanges>(bench);
    repeated(bench, 40);
}

BENCHMARK(BM_period_report)->Apply(long_ranges);
BENCHMARK(BM_period_report)->Apply(short_ranges);
BENCHMARK(BM_user_sales_report)->Apply(long_ranges);
BENCHMARK(BM_user_sales_report)->Apply(short_ranges);
BENCHMARK(BM_report_screen_ten_years)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true)
    ->UseManualTime();
BENCHMARK(BM_dashboard_figures)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
BENCHMARK(BM_main_screen_drawn)
    ->Apply(sizes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "<+0330>-3:30");
    tzset();
    // The chart module is built beside the program, not beside the benchmarks.
    qputenv("QT_PLUGIN_PATH", CAFE_MODULE_DIR);
    QApplication app(argc, argv);
    ui::setup_styles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
