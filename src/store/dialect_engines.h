// SPDX-License-Identifier: GPL-3.0-or-later
// The two engines' dialects, for Dialect::for_driver only.
#pragma once

#include "store/dialect.h"

namespace store {

const Dialect& sqlite_dialect();
const Dialect& postgres_dialect();

}  // namespace store
