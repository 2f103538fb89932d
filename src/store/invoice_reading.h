// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a stored invoice back, its header and its lines, as every screen and file shows it.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <optional>

namespace store {

// The name a stored line shows when its product has been deleted since the sale.
inline const QString kDeletedProductName = QStringLiteral("(محصول حذف شده)");

// The header of a stored invoice with its figures as stored; customer_name and customer_phone
// may be null (a quick invoice carries no phone), created_date is the stored UTC timestamp.
struct StoredInvoiceHeader {
    QString invoice_number;
    QVariant customer_name;
    QVariant customer_phone;
    QVariant created_date;
    QString creator;  // the creator's username
    QVariant total_amount;
};

// A stored line of an invoice with its figures as stored.
struct StoredLine {
    qint64 item_id = 0;
    qint64 product_id = 0;
    QString product_name;  // the product's current name, or kDeletedProductName
    bool product_missing = false;
    QVariant quantity;
    QVariant unit_price;
    QVariant total_price;
};

// The invoice with its creator, or nothing when either row is missing (an invoice whose
// creator is gone counts as missing). Throws SqlError.
std::optional<StoredInvoiceHeader> read_invoice_header(const QSqlDatabase& db, qint64 invoice_id);

// Every line of the invoice in stored order (ascending line id), those of deleted products
// included, so the details, the receipt, the workbook and the editor show the same lines and
// the same sum. Throws SqlError.
QList<StoredLine> read_invoice_lines(const QSqlDatabase& db, qint64 invoice_id);

}  // namespace store
