// SPDX-License-Identifier: GPL-3.0-or-later
// For comparison only: liborcus loading the benchmarks' product workbooks into its document
// model. Built only where liborcus is installed; the program itself does not use it.
#include "workbook_files.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QCoreApplication>
#include <QFile>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>
#include <orcus/spreadsheet/view.hpp>

namespace {

namespace ss = orcus::spreadsheet;

// Sums both fields because glibc counts blocks it maps on their own in hblkhd, not in uordblks.
qint64 heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The second argument picks shared strings when non-zero. The workbook is made before the loop, so
// making it is not timed.
void BM_orcus_load(benchmark::State& state) {
    const int rows = int(state.range(0));
    const std::string path =
        QFile::encodeName(bench_support::product_workbook(rows, state.range(1) != 0)).toStdString();
    qint64 peak = 0;
    for (auto _ : state) {
        // Taken anew each iteration, so heap held from before the load is not counted.
        const qint64 before = heap_in_use();
        ss::document document{ss::range_size_t{1048576, 16384}};
        ss::view view{document};
        ss::import_factory factory{document, view};
        orcus::orcus_xlsx loader{&factory};
        loader.read_file(path);
        benchmark::DoNotOptimize(document.get_sheet_count());
        // Sampled while the document, factory and loader are still alive; memory that read_file
        // frees before returning does not show.
        peak = std::max(peak, heap_in_use() - before);
    }
    // Bytes to units of 2^20: 104857600 gives 100.
    state.counters["heap_after_load_MB"] = double(peak) / (1 << 20);
}
// Four combinations, each repeated three times.
BENCHMARK(BM_orcus_load)
    ->ArgsProduct({{100000, 400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Must precede the run, which obeys the flags parsed here.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
