// SPDX-License-Identifier: GPL-3.0-or-later
// How a stored sale was paid: the method codes and reading an invoice's payment rows back.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace store {

// The methods as stored, in texts other programs reading the file understand.
enum class PaymentMethod { Cash, Card };
inline const QString kCashCode = QStringLiteral("cash");
inline const QString kCardCode = QStringLiteral("card");

QString method_code(PaymentMethod method);
std::optional<PaymentMethod> method_of_code(const QString& code);

// One row of invoice_payments: the amount paid by the method and, on a cash row, the cash
// handed over when it was typed.
struct PaymentRow {
    PaymentMethod method = PaymentMethod::Cash;
    double amount = 0.0;
    std::optional<double> received;

    bool operator==(const PaymentRow&) const = default;
};

struct InvoicePayments {
    QList<PaymentRow> rows;
    // False when the invoice carries no rows that account for it (written before payments were
    // recorded, or changed by another program since), so it counts as paid in cash.
    bool recorded = false;
};

// The sum of the rows' amounts, added in their order.
double payments_sum(const QList<PaymentRow>& rows);

// The cash part of the rows (0 for a card sale).
double cash_due(const QList<PaymentRow>& rows);

// The change given back: the cash received less the cash due; nothing when nothing was received.
std::optional<double> change_of(const QList<PaymentRow>& rows);

// The invoice's payments in stored order. An invoice without rows, with a method code the program
// does not know, or whose rows do not add up to `total_amount`, counts as paid in cash: one cash
// row of the whole total, nothing received. So does every invoice of a file that has no payments
// table (an older file opened read-only). Throws SqlError.
InvoicePayments read_invoice_payments(const QSqlDatabase& db, qint64 invoice_id,
                                      double total_amount);

}  // namespace store
