// SPDX-License-Identifier: GPL-3.0-or-later
// What follows a saved invoice on both screens: the confirmation, the print question, printing.
#pragma once

#include "printing/print_dialog.h"
#include "sales/invoice_store.h"
#include "ui/context.h"

namespace sales {

inline const QString kSaveErrorLead = QStringLiteral("خطا در ثبت فاکتور: ");

// Shows the three-line confirmation: number, total (whole tomans) and customer.
void confirm_saved(ui::Context& context, const StoredInvoice& invoice, double total_amount,
                   const QString& customer_name);

// Asks whether to print the new invoice; yes prints it, every failure of that shown as a
// printing failure (the invoice stays stored). `settled` runs once that is done with: at once
// after no or a failure, and when the printer dialog closes after yes.
void offer_printing(ui::Context& context, printing::Printers& printers,
                    const StoredInvoice& invoice, const printing::PrintSettled& settled = {});

// The failure's own text: the engine's message for a database failure.
QString failure_message(const std::exception& failure);

}  // namespace sales
