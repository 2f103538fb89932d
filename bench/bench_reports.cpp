// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the reports and the dashboard with ten years of sales: each report and each chart
// figure against the bare statement it runs (the floor), measured by turns in the same run, and
// the two charts of the main screen built together.
#include "app/dashboard.h"
#include "reports/dashboard_figures.h"
#include "reports/period_report.h"
#include "reports/report_periods.h"
#include "reports/user_sales_report.h"
#include "sales_history.h"
#include "store/sql.h"
#include "support/fixed_clock.h"
#include "support/recording_printers.h"
#include "support/recording_url_opener.h"
#include "support/scripted_dialogs.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>
#include <chrono>
#include <ctime>
#include <functional>

namespace {

// The newest generated invoice is stored 2025-10-23 12:00 UTC; the clock stands just after it
// (15:30 at UTC+3:30, the zone the figures are taken in).
const store::LocalDateTime kNow = store::LocalDateTime::at(QDate(2025, 10, 23), 15, 30, 0);

// The shared history file, opened read-only; generated into the temporary folder when the
// prepared one is not there.
QSqlDatabase history() {
    static const QString path = [] {
        const QString prepared = qEnvironmentVariable(
            "CAFE_BENCH_HISTORY", QStringLiteral("/work/bench-data/sales_history_1000000.db"));
        if (QFileInfo::exists(prepared)) return prepared;
        return bench_support::sales_history_file(
            QDir::temp().filePath(QStringLiteral("cafe_sales_history_1000000.db")),
            bench_support::SalesHistory{});
    }();
    const QString name = QStringLiteral("bench_reports");
    if (QSqlDatabase::contains(name)) return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) qFatal("cannot open the sales history");
    return db;
}

// The floor: the statement prepared and run with the same values, every column of every row read.
void run_bare(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery query = store::run_query(db, sql, values);
    const int columns = query.record().count();
    while (query.next()) {
        for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(query.value(c));
    }
}

double seconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The rule and its floor, run by turns within each iteration (which one goes first alternates),
// so both meet the same machine load and the same page cache. The time reported is the rule's;
// the counters give the floor's time and the ratio of the two.
void paired(benchmark::State& state, const std::function<void()>& rule, const QString& sql,
            const QVariantList& values) {
    const QSqlDatabase db = history();
    rule();  // warms the page cache for both
    double rule_seconds = 0;
    double floor_seconds = 0;
    bool rule_first = false;
    for (auto _ : state) {
        rule_first = !rule_first;
        double mine = 0;
        if (rule_first) mine = seconds_of(rule);
        const double bare = seconds_of([&] { run_bare(db, sql, values); });
        if (!rule_first) mine = seconds_of(rule);
        state.SetIterationTime(mine);
        rule_seconds += mine;
        floor_seconds += bare;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floor_seconds / runs * 1e3;
    state.counters["ratio"] = rule_seconds / floor_seconds;
}

reports::StoredRange ten_years() {
    // The custom range 1394/08/01 .. 1404/08/01 as typed.
    return reports::stored_range(
        *store::parse_jalali_range(QStringLiteral("1394/08/01"), QStringLiteral("1404/08/01")));
}

template <typename Row, typename Cells>
void cells_of(const QList<Row>& rows, Cells&& cells) {
    QList<QStringList> table;
    table.reserve(rows.size());
    for (const Row& row : rows) table.append(cells(row));
    benchmark::DoNotOptimize(table);
}

// What a period report run computes: the rows, their cells and the summary line.
void period_report(benchmark::State& state, const reports::StoredRange& range) {
    const QSqlDatabase db = history();
    paired(state,
           [&] {
               const reports::PeriodReport report = reports::read_period_report(db, range);
               cells_of(report.rows, reports::period_cells);
               benchmark::DoNotOptimize(reports::period_summary_text(report.total));
           },
           reports::kPeriodReportSql, {range.start, range.end});
}

void BM_daily_report(benchmark::State& state) {
    period_report(state, reports::period_range(reports::Period::Daily, kNow));
}
void BM_yearly_report(benchmark::State& state) {
    period_report(state, reports::period_range(reports::Period::Yearly, kNow));
}
void BM_ten_year_report(benchmark::State& state) { period_report(state, ten_years()); }

void BM_user_sales_30days(benchmark::State& state) {
    const QSqlDatabase db = history();
    const auto range = reports::period_range(reports::Period::ThirtyDays, kNow);
    paired(state,
           [&] {
               const reports::UserSalesReport report = reports::read_user_sales_report(db, range);
               cells_of(report.rows, reports::user_sales_cells);
               benchmark::DoNotOptimize(reports::user_sales_summary_text(
                   report, reports::period_name(reports::Period::ThirtyDays)));
           },
           reports::kUserSalesReportSql, {range.start, range.end});
}

void BM_daily_chart_query(benchmark::State& state) {
    const QSqlDatabase db = history();
    paired(
        state, [&] { benchmark::DoNotOptimize(reports::read_daily_sales(db, kNow)); },
        reports::kDailySalesSql, reports::daily_sales_values(kNow));
}

void BM_top_products_query(benchmark::State& state) {
    const QSqlDatabase db = history();
    paired(state, [&] { benchmark::DoNotOptimize(reports::read_top_products(db, kNow)); },
           reports::kTopProductsSql, {reports::top_products_start(kNow)});
}

// Both charts as the main screen builds them: queries, charts, views, laid out and drawn once.
void BM_dashboard_charts(benchmark::State& state) {
    store::Session session;
    test_support::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    test_support::FixedClock clock(kNow);
    test_support::RecordingUrlOpener urls;
    const ui::Context context{history(), session, dialogs, printers, clock, urls, {}, nullptr};
    for (auto _ : state) {
        QWidget area;
        area.resize(1326, 480);
        app::create_dashboard(&area, context);
        area.show();
        benchmark::DoNotOptimize(area.grab());
    }
}

// The machine is shared, so each figure is the median of ten repetitions of at least a second.
#define REPORT_BENCHMARK(name)          \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->MinTime(1.0)                  \
        ->Repetitions(10)               \
        ->DisplayAggregatesOnly(true)
// A report over years takes seconds: two runs (one of each order) per repetition.
#define LONG_REPORT_BENCHMARK(name)     \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(2)                 \
        ->Repetitions(3)                \
        ->DisplayAggregatesOnly(true)

REPORT_BENCHMARK(BM_daily_report)->UseManualTime();
REPORT_BENCHMARK(BM_user_sales_30days)->UseManualTime();
REPORT_BENCHMARK(BM_daily_chart_query)->UseManualTime();
REPORT_BENCHMARK(BM_top_products_query)->UseManualTime();
REPORT_BENCHMARK(BM_dashboard_charts);
LONG_REPORT_BENCHMARK(BM_yearly_report)->UseManualTime();
LONG_REPORT_BENCHMARK(BM_ten_year_report)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", "<+0330>-3:30");
    tzset();
    QApplication app(argc, argv);
    ui::setup_styles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
