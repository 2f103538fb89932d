// SPDX-License-Identifier: GPL-3.0-or-later
// Building the single-invoice workbook.
#include "records/invoice_workbook.h"

#include "store/customer_names.h"
#include "store/date_text.h"
#include "store/local_time.h"
#include "store/sql.h"

namespace records {
namespace {

// A header text cell; a missing or empty value shows the fallback.
QVariant text_or(const QVariant& value, const QString& fallback) {
    // A null QVariant converts to an empty string, so a missing value and an empty one both give
    // the fallback; a text of blanks is kept.
    const QString text = value.toString();
    return text.isEmpty() ? fallback : text;
}

}  // namespace

// Rows are appended from top to bottom, so the order of the calls is the layout of the sheet, and
// the calls with no cells part its blocks.
workbook::WorkbookWriter invoice_workbook(const InvoiceHeader& header,
                                          const QList<sales::InvoiceLine>& lines,
                                          const std::optional<double>& total,
                                          const QString& cafe_name) {
    workbook::WorkbookWriter book(QStringLiteral("فاکتور ") + header.invoice_number);
    book.append_row({QStringLiteral("سیستم حسابداری کافه و رستوران")});
    book.append_row({cafe_name});
    book.append_row({});
    book.append_row({QStringLiteral("جزئیات فاکتور")});
    book.append_row({QStringLiteral("شماره فاکتور"), header.invoice_number});
    book.append_row(
        {QStringLiteral("مشتری"), store::standard_customer_name(header.customer_name.toString())});
    book.append_row({QStringLiteral("تلفن"), text_or(header.customer_phone, QStringLiteral("-"))});
    book.append_row(
        {QStringLiteral("تاریخ"), store::to_local_jalali(header.created_date).toString()});
    book.append_row({QStringLiteral("صندوقدار"), header.creator});
    book.append_row({});
    book.append_row({QStringLiteral("محصول"), QStringLiteral("تعداد"), QStringLiteral("قیمت واحد"),
                     QStringLiteral("قیمت کل")});
    for (const sales::InvoiceLine& line : lines) {
        book.append_row({line.product_name, line.quantity, line.unit_price, line.total_price});
    }
    book.append_row({});
    // Both branches are wrapped in QVariant to give the conditional one type: a total of 12.5
    // stays a double, no total becomes an integer.
    const QVariant sum = total ? QVariant(*total) : QVariant(qint64(0));
    // Two empty cells push the sum into the fourth column, under the line totals.
    book.append_row({QStringLiteral("جمع کل"), QStringLiteral(""), QStringLiteral(""), sum});
    return book;
}

// The two-text arg fills both places in one pass, so a %2 inside the invoice number is not taken
// for the second place.
QString suggested_workbook_name(const QString& invoice_number, const store::LocalDateTime& now) {
    return QStringLiteral("فاکتور_%1_%2").arg(invoice_number, store::file_stamp(now));
}

InvoiceWorkbookFile stored_invoice_workbook(const QSqlDatabase& db, const QString& cafe_name,
                                            const store::LocalDateTime& now, qint64 invoice_id,
                                            const QList<sales::InvoiceLine>& lines) {
    const std::optional<InvoiceHeader> header = store::read_invoice_header(db, invoice_id);
    if (!header) throw store::SqlError(QStringLiteral("فاکتور پیدا نشد"));
    // Rows and total both come from the caller's lines, so they agree with each other; the caller
    // has to pass those of invoice_id.
    return {invoice_workbook(*header, lines, sales::lines_total(lines), cafe_name),
            suggested_workbook_name(header->invoice_number, now)};
}

}  // namespace records
