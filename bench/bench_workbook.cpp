// SPDX-License-Identifier: GPL-3.0-or-later
// Speed and memory of reading product workbooks, and of the whole import against the floor of
// bare prepared inserts in one transaction.
#include "catalog/product_workbook.h"
#include "store/sql.h"
#include "store/transaction.h"
#include "support/test_environment.h"
#include "workbook/sheet_stream.h"
#include "workbook_files.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <sstream>
#include <stdexcept>

namespace {

// Heap in use, in bytes: the arenas and the blocks mapped on their own.
qint64 heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Reads every row of the sheet, sampling the heap as it goes; the peak above the start.
qint64 read_all_rows(const QString& path, int& rows) {
    const qint64 before = heap_in_use();
    qint64 peak = 0;
    workbook::SheetStream stream(path);
    workbook::SheetRow row;
    rows = 0;
    for (workbook::SheetStream::Read read;
         (read = stream.read(row)) != workbook::SheetStream::Read::End;) {
        if (read == workbook::SheetStream::Read::Row && ++rows % 1000 != 0) continue;
        peak = std::max(peak, heap_in_use() - before);
    }
    return std::max(peak, heap_in_use() - before);
}

// Arguments: rows, and 1 for shared strings (0 for inline strings).
void BM_read_sheet(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString path = bench_support::product_workbook(rows, state.range(1) != 0);
    qint64 peak = 0;
    for (auto _ : state) {
        int read = 0;
        peak = std::max(peak, read_all_rows(path, read));
        if (read != rows + 1) throw std::runtime_error("rows missing");
    }
    state.counters["peak_heap_MB"] = double(peak) / (1 << 20);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_read_sheet)
    ->ArgsProduct({{100000, 400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

QList<catalog::ImportedProduct> products_of(int rows) {
    QList<catalog::ImportedProduct> products;
    products.reserve(rows);
    for (int i = 1; i <= rows; ++i) {
        products.append({QStringLiteral("محصول %1").arg(i), double(1000 + i * 10)});
    }
    return products;
}

// The whole import: read, check, insert, commit, into a fresh database each time.
void BM_import_whole(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString path = bench_support::product_workbook(rows, state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto env = std::make_unique<test_support::TestEnvironment>();
        std::ostringstream diagnostics;
        catalog::ProductWorkbook book(env->db, diagnostics);
        catalog::NoProgress progress;
        state.ResumeTiming();
        const catalog::ReadOutcome read = book.read(path, progress);
        const catalog::ImportOutcome outcome =
            book.import(read.products, env->admin_id(), progress);
        if (outcome.added != rows) throw std::runtime_error("products missing");
        state.PauseTiming();
        env.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_import_whole)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

// The floor: the same rows inserted by one prepared statement in one transaction.
void BM_insert_floor(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QList<catalog::ImportedProduct> products = products_of(rows);
    for (auto _ : state) {
        state.PauseTiming();
        auto env = std::make_unique<test_support::TestEnvironment>();
        const qint64 admin = env->admin_id();
        state.ResumeTiming();
        {
            store::Transaction transaction(env->db);
            QSqlQuery insert(env->db);
            insert.prepare(
                QStringLiteral("INSERT INTO products (name, price, created_by) VALUES (?, ?, ?)"));
            for (const catalog::ImportedProduct& product : products) {
                insert.bindValue(0, product.name);
                insert.bindValue(1, product.price);
                insert.bindValue(2, admin);
                if (!insert.exec())
                    throw std::runtime_error(insert.lastError().text().toStdString());
            }
            transaction.commit();
        }
        state.PauseTiming();
        env.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_insert_floor)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The workbook module is built beside the program, not beside the benchmarks.
    qputenv("QT_PLUGIN_PATH", CAFE_MODULE_DIR);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
