// SPDX-License-Identifier: GPL-3.0-or-later
// The payment rule and writing the payment rows.
#include "sales/payment.h"

#include "sales/invoice_store.h"
#include "store/sql.h"
#include "store/typed_number.h"

#include <QSqlQuery>
#include <cmath>

namespace sales {
namespace {

using store::PaymentMethod;
using store::PaymentRow;

// Turns what the cashier typed into a checked payment and keeps its cash and card rows in the
// database. typed_payment reads the texts, payment_rows holds the result against the total and
// builds the rows, and insert_payments or replace_payments writes them as given, without checking
// again. payment_of_rows goes the other way, from stored rows back to a payment. A refusal travels
// as the QString side of the variant instead of being thrown.
const QString kInsertPayment = QStringLiteral(
    "INSERT INTO invoice_payments (invoice_id, till, method, amount, received) "
    "VALUES (?, ?, ?, ?, ?)");
const QString kStoredMethods =
    QStringLiteral("SELECT id, method FROM invoice_payments WHERE invoice_id = ? ORDER BY id");
const QString kUpdatePayment =
    QStringLiteral("UPDATE invoice_payments SET amount = ?, received = ? WHERE id = ?");
const QString kDeletePayment = QStringLiteral("DELETE FROM invoice_payments WHERE id = ?");

// The finite test is needed because infinity equals its own floor and would pass as whole.
bool whole(double amount) { return std::isfinite(amount) && std::floor(amount) == amount; }

// A null of type double is bound when nothing was received, so NULL stays distinct from 0.
QVariant received_value(const PaymentRow& row) {
    return row.received ? QVariant(*row.received) : QVariant(QMetaType(QMetaType::Double));
}

}  // namespace

std::variant<QList<PaymentRow>, QString> payment_rows(const Payment& payment, double total_amount) {
    // Tested first because a NaN total makes the comparisons below false and would slip past them.
    if (!std::isfinite(total_amount)) return kAmountTooLarge;
    if (payment.choice == PaymentChoice::Card) {
        return QList<PaymentRow>{{PaymentMethod::Card, total_amount, std::nullopt}};
    }
    QList<PaymentRow> rows{{PaymentMethod::Cash, total_amount, payment.received}};
    if (payment.choice == PaymentChoice::Split) {
        const double card = payment.card_amount;
        if (!whole(card) || card <= 0) return kCardAmountNotWhole;
        if (card >= total_amount) return kCardAmountTooLarge;
        // A total of 150000 with 50000 by card leaves 100000 in cash.
        rows[0].amount = total_amount - card;
        rows.append({PaymentMethod::Card, card, std::nullopt});
        // Exact for every total below 2^53 tomans; a larger one cannot be split faithfully.
        if (store::payments_sum(rows) != total_amount || total_amount - rows[0].amount != card)
            return kAmountTooLarge;
    }
    // A card sale has returned above, so rows[0] is the cash row, already reduced for a split.
    // With 50000 of 150000 by card, 100000 received is enough.
    if (payment.received) {
        if (!whole(*payment.received) || *payment.received < 0) return kReceivedNotWhole;
        if (*payment.received < rows[0].amount) return kReceivedTooLittle;
    }
    return rows;
}

// Refuses only what the texts show by themselves; whether the amounts fit the total is left to
// payment_rows.
std::variant<Payment, QString> typed_payment(PaymentChoice choice, const QString& card_text,
                                             const QString& received_text) {
    Payment payment;
    payment.choice = choice;
    if (choice == PaymentChoice::Split) {
        const std::optional<qint64> card =
            store::parse_typed_whole(card_text, store::Sign::Refused);
        if (!card || *card <= 0) return kCardAmountNotWhole;
        payment.card_amount = static_cast<double>(*card);
    }
    // The text is not read for a card sale, so something left in the field cannot refuse it.
    if (choice != PaymentChoice::Card && !received_text.trimmed().isEmpty()) {
        const std::optional<qint64> received =
            store::parse_typed_whole(received_text, store::Sign::Refused);
        if (!received) return kReceivedNotWhole;
        payment.received = static_cast<double>(*received);
    }
    return payment;
}

Payment payment_of_rows(const QList<PaymentRow>& rows) {
    bool cash = false;
    Payment payment;
    for (const PaymentRow& row : rows) {
        if (row.method == PaymentMethod::Cash) {
            cash = true;
        } else {
            // Whatever is not cash counts as card.
            payment.card_amount += row.amount;
        }
    }
    // Cash with a card amount above 0 is a split, rows without cash are a card sale, and cash
    // alone or no rows at all is cash. The cash received is not carried over.
    if (payment.card_amount > 0 || (!cash && !rows.isEmpty()))
        payment.choice = cash ? PaymentChoice::Split : PaymentChoice::Card;
    // payment_rows charges a card sale the whole new total, so only a split needs its old card
    // amount.
    if (payment.choice != PaymentChoice::Split) payment.card_amount = 0.0;
    return payment;
}

void insert_payments(const QSqlDatabase& db, qint64 invoice_id, int till,
                     const QList<PaymentRow>& rows) {
    store::PreparedQuery insert(db, kInsertPayment);
    for (const PaymentRow& row : rows) {
        insert.run(
            {invoice_id, till, store::method_code(row.method), row.amount, received_value(row)});
    }
}

// Pairs each new row with a stored row of the same method, updates the pairs, deletes what found
// no partner and inserts the rest. When a split becomes a card sale, its card row is updated and
// its cash row deleted.
void replace_payments(const QSqlDatabase& db, qint64 invoice_id, int till,
                      const QList<PaymentRow>& rows) {
    struct Stored {
        qint64 id;
        QString method;
        bool kept = false;
    };
    QList<Stored> stored;
    QSqlQuery existing = store::run_query(db, kStoredMethods, {invoice_id});
    while (existing.next())
        stored.append({existing.value(0).toLongLong(), existing.value(1).toString()});
    QList<PaymentRow> added;
    for (const PaymentRow& row : rows) {
        const QString code = store::method_code(row.method);
        // Skipping rows already kept stops two new rows of one method from claiming the same
        // stored row.
        auto same = std::find_if(stored.begin(), stored.end(), [&](const Stored& candidate) {
            return !candidate.kept && candidate.method == code;
        });
        if (same == stored.end()) {
            added.append(row);
            continue;
        }
        same->kept = true;
        // The till is not updated: a kept row retains the one it was stored with, and only added
        // rows get the till passed in.
        store::run_query(db, kUpdatePayment, {row.amount, received_value(row), same->id});
    }
    for (const Stored& row : stored) {
        if (!row.kept) store::run_query(db, kDeletePayment, {row.id});
    }
    insert_payments(db, invoice_id, till, added);
}

}  // namespace sales
