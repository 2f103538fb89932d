// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the receipt of an invoice that is already stored.
#pragma once

#include "printing/print_dialog.h"
#include "ui/context.h"

#include <QtGlobal>

namespace printing {

// Reads the stored invoice, builds its receipt and opens the printer dialog; every failure
// is shown through context.dialogs. `settled` runs once the printing is done with, whatever
// its outcome.
void print_invoice(ui::Context& context, qint64 invoice_id, const PrintSettled& settled = {});

}  // namespace printing
