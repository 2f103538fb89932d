// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a stored invoice back: its lines and its receipt.
#include "printing/invoice_printing.h"

#include "printing/print_dialog.h"
#include "printing/receipt_text.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <exception>
#include <optional>
#include <stdexcept>

namespace printing {
namespace {

// An invoice whose creator row is gone counts as missing, hence the inner join.
const QString kInvoiceHeaderSql = QStringLiteral(R"(
SELECT i.invoice_number, i.customer_name, i.customer_phone, i.total_amount, i.created_date,
       u.username
FROM invoices i
JOIN users u ON u.id = i.created_by
WHERE i.id = ?)");

// A line whose product row is gone is still part of the sale: it keeps its stored figures.
const QString kInvoiceLinesSql = QStringLiteral(R"(
SELECT ii.id, ii.product_id, p.id, p.name, ii.quantity, ii.unit_price, ii.total_price
FROM invoice_items ii
LEFT JOIN products p ON p.id = ii.product_id
WHERE ii.invoice_id = ?
ORDER BY ii.id)");

// A stored amount that is not a number would print as a wrong figure; refuse it instead.
double number_of(const QVariant& value, const char* column) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    const auto type = value.metaType().id();
    // A text such as "12.5" converts with ok set to true, so the stored type is checked as well;
    // NULL is refused too instead of counting as 0.
    if (value.isNull() || !ok || type == QMetaType::QString || type == QMetaType::QByteArray) {
        throw std::runtime_error(std::string("invalid value in ") + column + ": " +
                                 value.toString().toStdString());
    }
    return number;
}

qint64 whole_number_of(const QVariant& value, const char* column) {
    const double number = number_of(value, column);
    // The cast drops the fraction, so comparing it with the original finds one: 3.0 passes as 3,
    // while 2.5 becomes 2, differs and throws.
    if (number != static_cast<double>(static_cast<qint64>(number))) {
        throw std::runtime_error(std::string("invalid value in ") + column + ": " +
                                 value.toString().toStdString());
    }
    return static_cast<qint64>(number);
}

std::optional<ReceiptInvoice> read_header(const QSqlDatabase& db, qint64 invoice_id) {
    QSqlQuery query = store::run_query(db, kInvoiceHeaderSql, {invoice_id});
    // No row is a normal answer, not an error: print_invoice() reports it as an invoice that was
    // not found.
    if (!query.next()) return std::nullopt;
    ReceiptInvoice invoice;
    invoice.invoice_number = query.value(0).toString();
    // The name, phone and date are passed on as QVariant, so a NULL is still recognisable when the
    // receipt text is made; the total below must be a number or the reading throws.
    invoice.customer_name = query.value(1);
    invoice.customer_phone = query.value(2);
    invoice.total_amount = number_of(query.value(3), "total_amount");
    invoice.created_date = query.value(4);
    invoice.creator_username = query.value(5).toString();
    return invoice;
}

QList<ReceiptItem> read_lines(const QSqlDatabase& db, qint64 invoice_id) {
    QList<ReceiptItem> items;
    // The lines come unchecked from read_invoice_lines() and are checked here. One bad figure
    // throws and gives up the whole receipt, so a receipt cannot be printed with a line left out.
    for (const StoredLine& line : read_invoice_lines(db, invoice_id)) {
        items.append({line.product_name, whole_number_of(line.quantity, "quantity"),
                      number_of(line.unit_price, "unit_price"),
                      number_of(line.total_price, "total_price")});
    }
    return items;
}

}  // namespace

QList<StoredLine> read_invoice_lines(const QSqlDatabase& db, qint64 invoice_id) {
    QSqlQuery query = store::run_query(db, kInvoiceLinesSql, {invoice_id});
    QList<StoredLine> lines;
    while (query.next()) {
        StoredLine line;
        // toLongLong() gives 0 for NULL, so a line stored without a product id gets product_id 0.
        line.item_id = query.value(0).toLongLong();
        line.product_id = query.value(1).toLongLong();
        // Tests the joined p.id and not the name: the left join leaves p.id NULL when no product
        // matches, while a product that exists with a NULL name is not taken for a deleted one.
        line.product_missing = query.value(2).isNull();
        line.product_name = line.product_missing ? kDeletedProductName : query.value(3).toString();
        // The figures stay as stored and unchecked, so a caller can still show a line whose
        // figures the receipt would refuse.
        line.quantity = query.value(4);
        line.unit_price = query.value(5);
        line.total_price = query.value(6);
        lines.append(line);
    }
    return lines;
}

void print_invoice(ui::Context& context, qint64 invoice_id, const PrintSettled& settled) {
    QString text;
    QString document_name;
    try {
        const std::optional<ReceiptInvoice> invoice = read_header(context.db, invoice_id);
        if (!invoice) {
            context.dialogs.error(ui::kErrorTitle, QStringLiteral("فاکتور پیدا نشد"));
            // Each early return runs `settled` itself, because no dialog exists whose closing
            // could do it.
            if (settled) settled();
            return;
        }
        // The whole text is built before a dialog is opened, so a bad header or line ends in an
        // error message and not in a half-filled preview.
        text = generate_receipt_text(*invoice, read_lines(context.db, invoice_id),
                                     context.session.cafe_settings);
        document_name = QStringLiteral("فاکتور ") + invoice->invoice_number;
    } catch (const store::SqlError& error) {
        context.dialogs.error(ui::kErrorTitle,
                              QStringLiteral("خطا در چاپ فاکتور: ") + error.text());
        if (settled) settled();
        return;
    } catch (const std::exception& error) {
        context.dialogs.error(ui::kErrorTitle, QStringLiteral("خطا در چاپ فاکتور: ") +
                                                   QString::fromUtf8(error.what()));
        if (settled) settled();
        return;
    }
    show_print_dialog(context, text, document_name, settled);
}

}  // namespace printing
