// SPDX-License-Identifier: GPL-3.0-or-later
// Generates the growth benchmarks' sales files into their cache folder ahead of a run.
#include "growth.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (int invoices : bench_support::growth_sizes()) {
        const QString path = bench_support::growth_file(invoices);
        std::printf("%d invoices: %s\n", invoices, qPrintable(path));
    }
    return 0;
}
