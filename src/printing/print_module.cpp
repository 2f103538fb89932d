// SPDX-License-Identifier: GPL-3.0-or-later
// The print module's factory: QtPrinters for DeferredPrinters, which loads this module.
#include "printing/deferred_printers.h"
#include "printing/qt_printers.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT printing::Printers* cafe_make_printers() {
    return new printing::QtPrinters;
}

// The loader calls the factory through this type.
static_assert(std::is_same_v<decltype(&cafe_make_printers), printing::MakePrinters>);
