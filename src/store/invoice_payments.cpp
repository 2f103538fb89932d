// SPDX-License-Identifier: GPL-3.0-or-later
// Reading an invoice's payments, an unpaid-looking invoice counted as cash.
#include "store/invoice_payments.h"

#include "store/added_tables.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace store {
namespace {

const QString kPaymentsTable = QStringLiteral("invoice_payments");

// The reader takes these columns by position, and the id order fixes the order in which
// payments_sum adds the doubles.
const QString kReadPayments = QStringLiteral(
    "SELECT method, amount, received FROM invoice_payments WHERE invoice_id = ? ORDER BY id");

InvoicePayments paid_in_cash(double total_amount) {
    return {{{PaymentMethod::Cash, total_amount, std::nullopt}}, false};
}

}  // namespace

QString method_code(PaymentMethod method) {
    return method == PaymentMethod::Card ? kCardCode : kCashCode;
}

std::optional<PaymentMethod> method_of_code(const QString& code) {
    // The match is exact and case-sensitive, so "Cash" gives nothing.
    if (code == kCashCode) return PaymentMethod::Cash;
    if (code == kCardCode) return PaymentMethod::Card;
    return std::nullopt;
}

double payments_sum(const QList<PaymentRow>& rows) {
    double sum = 0.0;
    for (const PaymentRow& row : rows) sum += row.amount;
    return sum;
}

double cash_due(const QList<PaymentRow>& rows) {
    double due = 0.0;
    for (const PaymentRow& row : rows) {
        if (row.method == PaymentMethod::Cash) due += row.amount;
    }
    return due;
}

std::optional<double> change_of(const QList<PaymentRow>& rows) {
    for (const PaymentRow& row : rows) {
        // The first cash row with a received sum decides, but the cash of all rows is taken off
        // it: cash 70 with 100 received beside card 30 gives 30. The result is negative when less
        // was received than is due.
        if (row.method == PaymentMethod::Cash && row.received)
            return *row.received - cash_due(rows);
    }
    return std::nullopt;
}

InvoicePayments read_invoice_payments(const QSqlDatabase& db, qint64 invoice_id,
                                      double total_amount) {
    QSqlQuery query;
    try {
        query = run_query(db, kReadPayments, {invoice_id});
    } catch (const SqlError&) {
        // The table is looked for only once the read has failed, so a normal read needs no extra
        // query; with the table present, the error goes on to the caller.
        if (!has_table(db, kPaymentsTable)) return paid_in_cash(total_amount);
        throw;
    }
    InvoicePayments payments;
    while (query.next()) {
        const std::optional<PaymentMethod> method = method_of_code(query.value(0).toString());
        // One unknown code drops the rows already gathered too.
        if (!method) return paid_in_cash(total_amount);
        PaymentRow row{*method, query.value(1).toDouble(), std::nullopt};
        if (!query.value(2).isNull()) row.received = query.value(2).toDouble();
        payments.rows.append(row);
    }
    if (payments.rows.isEmpty() || payments_sum(payments.rows) != total_amount)
        return paid_in_cash(total_amount);
    payments.recorded = true;
    return payments;
}

}  // namespace store
