// SPDX-License-Identifier: GPL-3.0-or-later
// The confirmation and the print offer after saving.
#include "sales/after_save.h"

#include "store/number_text.h"
#include "store/sql.h"

namespace sales {

// Follows up a sale that is already stored: a message box with its number, total and customer,
// then a yes/no question that may lead to printing. failure_message turns a caught exception into
// the text put in the error boxes.
void confirm_saved(ui::Context& context, const StoredInvoice& invoice, double total_amount,
                   const QString& customer_name) {
    const QStringList lines{
        QStringLiteral("فاکتور با شماره %1 با موفقیت ثبت شد").arg(invoice.invoice_number),
        QStringLiteral("مبلغ کل: %1 تومان").arg(store::group_whole(total_amount)),
        QStringLiteral("مشتری: %1").arg(customer_name)};
    context.dialogs.information(ui::kSuccessTitle, lines.join(QLatin1Char('\n')));
}

void offer_printing(ui::Context& context, printing::Printers& printers,
                    const StoredInvoice& invoice, const printing::PrintSettled& settled) {
    if (!context.dialogs.ask_yes_no(
            QStringLiteral("چاپ فاکتور"),
            QStringLiteral("آیا می‌خواهید فاکتور را چاپ کنید؟"))) {
        // The header defaults the callback to an empty one, so it is tested before it is called.
        if (settled) settled();
        return;
    }
    // print_invoice reports its own failures; this only catches what it might let through.
    try {
        printing::print_invoice(context, printers, invoice.id, settled);
    } catch (const std::exception& failure) {
        context.dialogs.error(ui::kErrorTitle,
                              QStringLiteral("خطا در چاپ فاکتور: ") + failure_message(failure));
        if (settled) settled();
    }
}

QString failure_message(const std::exception& failure) {
    // Callers hold a plain std::exception reference, so the cast looks at the real type: a
    // store::SqlError gives its own text, anything else its what() bytes read as UTF-8.
    if (const auto* sql = dynamic_cast<const store::SqlError*>(&failure)) return sql->text();
    return QString::fromUtf8(failure.what());
}

}  // namespace sales
