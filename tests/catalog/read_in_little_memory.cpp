// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a product workbook with the address space capped a little above what the process
// already uses, and prints how the read ended: "products N", "error: TEXT" or "other: TEXT".
// The product workbook test runs it to see that running out of memory is told as a failure.
#include "catalog/product_workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <iostream>
#include <sstream>

#include <sys/resource.h>

namespace {

// The process's address space in bytes, from /proc/self/statm (in pages).
long long address_space() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * 4096;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: read_in_little_memory WORKBOOK EXTRA_MB\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    std::ostringstream diagnostics;
    catalog::ProductWorkbook book(QSqlDatabase(), diagnostics);
    catalog::NoProgress progress;
    const rlim_t cap = rlim_t(address_space() + std::atoll(argv[2]) * (1ll << 20));
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    try {
        const catalog::ReadOutcome outcome = book.read(path, progress);
        std::cout << "products " << outcome.products.size() << std::endl;
    } catch (const workbook::WorkbookError& e) {
        std::cout << "error: " << e.what() << std::endl;
    } catch (const std::exception& e) {
        std::cout << "other: " << e.what() << std::endl;
    }
    return 0;
}
