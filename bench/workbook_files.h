// SPDX-License-Identifier: GPL-3.0-or-later
// The product workbooks the reading benchmarks read: a header and N rows of name and price.
#pragma once

#include <QString>

namespace bench_support {

// Writes (once per run) a two-column product workbook of `rows` rows below its header, with
// its names inline or in the shared string table, and returns its path.
QString product_workbook(int rows, bool shared_strings);

}  // namespace bench_support
