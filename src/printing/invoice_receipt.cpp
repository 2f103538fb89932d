// SPDX-License-Identifier: GPL-3.0-or-later
// Making the receipt of a stored invoice.
#include "printing/invoice_receipt.h"

#include "printing/receipt_text.h"
#include "store/invoice_reading.h"

#include <stdexcept>

namespace printing {
namespace {

// A stored amount that is not a number would print as a wrong figure; refuse it instead.
double number_of(const QVariant& value, const char* column) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    const auto type = value.metaType().id();
    if (value.isNull() || !ok || type == QMetaType::QString || type == QMetaType::QByteArray) {
        throw std::runtime_error(std::string("invalid value in ") + column + ": " +
                                 value.toString().toStdString());
    }
    return number;
}

qint64 whole_number_of(const QVariant& value, const char* column) {
    const double number = number_of(value, column);
    // A fraction is lost in the cast and shows up as a difference: 4.0 passes as 4, 1.5 becomes 1
    // and throws.
    if (number != static_cast<double>(static_cast<qint64>(number))) {
        throw std::runtime_error(std::string("invalid value in ") + column + ": " +
                                 value.toString().toStdString());
    }
    return static_cast<qint64>(number);
}

// Copies the header and checks its total, but leaves payments for invoice_receipt() to fill in.
ReceiptInvoice receipt_invoice_of(const store::StoredInvoiceHeader& header) {
    ReceiptInvoice invoice;
    invoice.invoice_number = header.invoice_number;
    invoice.customer_name = header.customer_name;
    invoice.customer_phone = header.customer_phone;
    invoice.total_amount = number_of(header.total_amount, "total_amount");
    invoice.created_date = header.created_date;
    invoice.creator_username = header.creator;
    return invoice;
}

QList<ReceiptItem> receipt_items(const QSqlDatabase& db, qint64 invoice_id) {
    QList<ReceiptItem> items;
    // One line with a bad figure throws out of the loop, so the receipt fails as a whole instead
    // of missing a line.
    for (const store::StoredLine& line : store::read_invoice_lines(db, invoice_id)) {
        items.append({line.product_name, whole_number_of(line.quantity, "quantity"),
                      number_of(line.unit_price, "unit_price"),
                      number_of(line.total_price, "total_price")});
    }
    return items;
}

}  // namespace

std::optional<InvoiceReceipt> invoice_receipt(const QSqlDatabase& db,
                                              const store::CafeSettings& settings,
                                              qint64 invoice_id) {
    // Shows no messages itself: print_invoice() turns the empty result and the exceptions into
    // error dialogs.
    const std::optional<store::StoredInvoiceHeader> header =
        store::read_invoice_header(db, invoice_id);
    if (!header) return std::nullopt;
    ReceiptInvoice invoice = receipt_invoice_of(*header);
    // Needs the total as a checked number, so the header has to be converted before the payments
    // are read.
    invoice.payments = store::read_invoice_payments(db, invoice_id, invoice.total_amount).rows;
    // The payments must be in `invoice` by now, as the text is laid out from it here.
    return InvoiceReceipt{generate_receipt_text(invoice, receipt_items(db, invoice_id), settings),
                          QStringLiteral("فاکتور ") + invoice.invoice_number};
}

}  // namespace printing
