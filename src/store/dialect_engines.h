// SPDX-License-Identifier: GPL-3.0-or-later
// The two engines' dialects, for Dialect::for_driver only, and the index statements they share.
#pragma once

#include "store/dialect.h"

namespace store {

inline const QString kIndexInvoiceDates = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_invoices_created_date ON invoices (created_date)");
inline const QString kIndexInvoiceItems = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS idx_invoice_items_invoice_id ON invoice_items (invoice_id)");

const Dialect& sqlite_dialect();
const Dialect& postgres_dialect();

}  // namespace store
