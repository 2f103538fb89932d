// SPDX-License-Identifier: GPL-3.0-or-later
// How the customer pays a sale: cash, card or split, the cash received and the change, and the
// rows they are stored as.
#pragma once

#include "store/invoice_payments.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <variant>

namespace sales {

inline const QString kReceivedTooLittle = QStringLiteral("مبلغ دریافتی کمتر از مبلغ نقدی است");
inline const QString kCardAmountNotWhole = QStringLiteral("مبلغ کارت باید عدد صحیح مثبت باشد");
inline const QString kCardAmountTooLarge = QStringLiteral("مبلغ کارت باید کمتر از مبلغ کل باشد");
inline const QString kReceivedNotWhole = QStringLiteral("مبلغ دریافتی باید عدد صحیح باشد");

enum class PaymentChoice { Cash, Card, Split };

// What the cashier chose. A split pays `card_amount` by card and the rest of the total in cash;
// `received` is the cash handed over, when it was typed (a card sale has none).
struct Payment {
    PaymentChoice choice = PaymentChoice::Cash;
    double card_amount = 0.0;
    std::optional<double> received;
};

// The payment as stored for an invoice of `total_amount` tomans, or the refusal to show: a split
// takes a whole card amount above 0 and below the total, its cash the total minus it; the cash
// received, when given, a whole amount no less than the cash due. The rows' amounts always add up
// to the total exactly: a cash sale, a card sale, and a split's cash and card rows, in that order.
std::variant<QList<store::PaymentRow>, QString> payment_rows(const Payment& payment,
                                                             double total_amount);

// The payment the typed texts name: the card amount (read only for a split) and the cash
// received (read unless the sale is by card; empty means none), or the refusal of a text that is
// not a whole number.
std::variant<Payment, QString> typed_payment(PaymentChoice choice, const QString& card_text,
                                             const QString& received_text);

// The choice that stored rows show, and the payment that reproduces them for a new total: the
// same methods, a split keeping its card amount.
Payment payment_of_rows(const QList<store::PaymentRow>& rows);

// Writes the rows under the invoice, in the caller's transaction. Throws SqlError.
void insert_payments(const QSqlDatabase& db, qint64 invoice_id, int till,
                     const QList<store::PaymentRow>& rows);

// Replaces the invoice's rows with `rows`, in the caller's transaction: a row whose method stays
// keeps its id (and with it its place among the till's payments), others are added or removed.
// Throws SqlError.
void replace_payments(const QSqlDatabase& db, qint64 invoice_id, int till,
                      const QList<store::PaymentRow>& rows);

}  // namespace sales
