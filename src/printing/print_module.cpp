// SPDX-License-Identifier: GPL-3.0-or-later
// The print module's factory: QtPrinters for DeferredPrinters, which loads this module.
#include "printing/deferred_printers.h"
#include "printing/qt_printers.h"

extern "C" Q_DECL_EXPORT printing::Printers* cafe_make_printers() {
    return new printing::QtPrinters;
}
