// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the receipt of an invoice that is already stored.
#pragma once

#include "ui/context.h"

#include <QtGlobal>

namespace printing {

// Reads the stored invoice, builds its receipt and opens the printer dialog; every failure
// is shown through context.dialogs.
void print_invoice(ui::Context& context, qint64 invoice_id);

}  // namespace printing
