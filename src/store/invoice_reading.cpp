// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a stored invoice's header and lines.
#include "store/invoice_reading.h"

#include "store/sql.h"

#include <QSqlQuery>

namespace store {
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

}  // namespace

std::optional<StoredInvoiceHeader> read_invoice_header(const QSqlDatabase& db, qint64 invoice_id) {
    QSqlQuery query = run_query(db, kInvoiceHeaderSql, {invoice_id});
    if (!query.next()) return std::nullopt;
    StoredInvoiceHeader header;
    header.invoice_number = query.value(0).toString();
    header.customer_name = query.value(1);
    header.customer_phone = query.value(2);
    header.total_amount = query.value(3);
    header.created_date = query.value(4);
    header.creator = query.value(5).toString();
    return header;
}

QList<StoredLine> read_invoice_lines(const QSqlDatabase& db, qint64 invoice_id) {
    QSqlQuery query = run_query(db, kInvoiceLinesSql, {invoice_id});
    QList<StoredLine> lines;
    while (query.next()) {
        StoredLine line;
        line.item_id = query.value(0).toLongLong();
        line.product_id = query.value(1).toLongLong();
        line.product_missing = query.value(2).isNull();
        line.product_name = line.product_missing ? kDeletedProductName : query.value(3).toString();
        line.quantity = same_on_both_engines(query.value(4));
        line.unit_price = query.value(5);
        line.total_price = query.value(6);
        lines.append(line);
    }
    return lines;
}

}  // namespace store
