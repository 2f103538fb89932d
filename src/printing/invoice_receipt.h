// SPDX-License-Identifier: GPL-3.0-or-later
// The receipt of a stored invoice, read back from the database.
#pragma once

#include "store/cafe_settings.h"

#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace printing {

// A receipt ready for a printer: its text and the name of its print job.
struct InvoiceReceipt {
    QString text;
    QString document_name;  // "فاکتور {invoice_number}"
};

// Reads the stored invoice and lays out its receipt for the cafe; nothing when the invoice or
// its creator is missing. Throws SqlError when the reading fails, and std::runtime_error for a
// stored figure that is not a number (it would print as a wrong one).
std::optional<InvoiceReceipt> invoice_receipt(const QSqlDatabase& db,
                                              const store::CafeSettings& settings,
                                              qint64 invoice_id);

}  // namespace printing
