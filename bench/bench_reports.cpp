// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the reports and the dashboard with ten years of sales: each report and each chart
// figure against the bare statement it runs (the floor), measured in the same run, and the two
// charts of the main screen built together.
#include "app/dashboard.h"
#include "reports/dashboard_figures.h"
#include "reports/period_report.h"
#include "reports/report_periods.h"
#include "reports/user_sales_report.h"
#include "sales_history.h"
#include "store/sql.h"
#include "support/recording_printers.h"
#include "ui/scripted_dialogs.h"
#include "ui/theme.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>
#include <ctime>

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
void run_bare(benchmark::State& state, const QString& sql, const QVariantList& values) {
    QSqlDatabase db = history();
    for (auto _ : state) {
        QSqlQuery query = store::run_query(db, sql, values);
        const int columns = query.record().count();
        qint64 rows = 0;
        while (query.next()) {
            for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(query.value(c));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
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

void period_report(benchmark::State& state, const reports::StoredRange& range) {
    QSqlDatabase db = history();
    for (auto _ : state) {
        const reports::PeriodReport report = reports::read_period_report(db, range);
        cells_of(report.rows, reports::period_cells);
        benchmark::DoNotOptimize(reports::period_summary_text(report.total));
    }
}

void BM_daily_report(benchmark::State& state) {
    period_report(state, reports::period_range(QStringLiteral("daily"), kNow));
}
void BM_daily_report_sql(benchmark::State& state) {
    const auto range = reports::period_range(QStringLiteral("daily"), kNow);
    run_bare(state, reports::kPeriodReportSql, {range.start, range.end});
}
void BM_yearly_report(benchmark::State& state) {
    period_report(state, reports::period_range(QStringLiteral("yearly"), kNow));
}
void BM_yearly_report_sql(benchmark::State& state) {
    const auto range = reports::period_range(QStringLiteral("yearly"), kNow);
    run_bare(state, reports::kPeriodReportSql, {range.start, range.end});
}
void BM_ten_year_report(benchmark::State& state) { period_report(state, ten_years()); }
void BM_ten_year_report_sql(benchmark::State& state) {
    const auto range = ten_years();
    run_bare(state, reports::kPeriodReportSql, {range.start, range.end});
}

void BM_user_sales_30days(benchmark::State& state) {
    QSqlDatabase db = history();
    const auto range = reports::period_range(QStringLiteral("30days"), kNow);
    for (auto _ : state) {
        const reports::UserSalesReport report = reports::read_user_sales_report(db, range);
        cells_of(report.rows, reports::user_sales_cells);
        benchmark::DoNotOptimize(reports::user_sales_summary_text(
            report, reports::period_name(QStringLiteral("30days"))));
    }
}
void BM_user_sales_30days_sql(benchmark::State& state) {
    const auto range = reports::period_range(QStringLiteral("30days"), kNow);
    run_bare(state, reports::kUserSalesReportSql, {range.start, range.end});
}

void BM_daily_chart_query(benchmark::State& state) {
    QSqlDatabase db = history();
    for (auto _ : state) benchmark::DoNotOptimize(reports::read_daily_sales(db, kNow));
}
void BM_daily_chart_query_sql(benchmark::State& state) {
    run_bare(state, reports::kDailySalesSql, reports::daily_sales_values(kNow));
}
void BM_top_products_query(benchmark::State& state) {
    QSqlDatabase db = history();
    for (auto _ : state) benchmark::DoNotOptimize(reports::read_top_products(db, kNow));
}
void BM_top_products_query_sql(benchmark::State& state) {
    run_bare(state, reports::kTopProductsSql, {reports::top_products_start(kNow)});
}

// Both charts as the main screen builds them: queries, charts, views, laid out and drawn once.
void BM_dashboard_charts(benchmark::State& state) {
    store::Session session;
    ui::ScriptedDialogs dialogs;
    test_support::RecordingPrinters printers;
    store::FixedClock clock(kNow);
    ui::RecordingUrlOpener urls;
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
// A report over years takes seconds: one run per repetition.
#define LONG_REPORT_BENCHMARK(name)     \
    BENCHMARK(name)                     \
        ->Unit(benchmark::kMillisecond) \
        ->Iterations(1)                 \
        ->Repetitions(3)                \
        ->DisplayAggregatesOnly(true)

REPORT_BENCHMARK(BM_daily_report);
REPORT_BENCHMARK(BM_daily_report_sql);
REPORT_BENCHMARK(BM_user_sales_30days);
REPORT_BENCHMARK(BM_user_sales_30days_sql);
REPORT_BENCHMARK(BM_daily_chart_query);
REPORT_BENCHMARK(BM_daily_chart_query_sql);
REPORT_BENCHMARK(BM_top_products_query);
REPORT_BENCHMARK(BM_top_products_query_sql);
REPORT_BENCHMARK(BM_dashboard_charts);
LONG_REPORT_BENCHMARK(BM_yearly_report);
LONG_REPORT_BENCHMARK(BM_yearly_report_sql);
LONG_REPORT_BENCHMARK(BM_ten_year_report);
LONG_REPORT_BENCHMARK(BM_ten_year_report_sql);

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
