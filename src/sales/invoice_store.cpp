// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a new invoice in one transaction.
#include "sales/invoice_store.h"

#include "store/date_text.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <QSqlQuery>
#include <QVariant>
#include <cmath>
#include <stdexcept>

namespace sales {
namespace {

const QString kInsertHeaderWithPhone = QStringLiteral(R"(
    INSERT INTO invoices (invoice_number, customer_name, customer_phone, total_amount, created_by)
    VALUES (?, ?, ?, ?, ?))");

const QString kInsertHeaderWithoutPhone = QStringLiteral(R"(
    INSERT INTO invoices (invoice_number, customer_name, total_amount, created_by)
    VALUES (?, ?, ?, ?))");

const QString kInsertLine = QStringLiteral(R"(
    INSERT INTO invoice_items (invoice_id, product_id, quantity, unit_price, total_price)
    VALUES (?, ?, ?, ?, ?))");

QVariant creator_id(const std::optional<store::CurrentUser>& acting_user) {
    // Nobody reaches a sales screen without logging in; an invoice without a creator would be
    // invisible to the receipt and the reports, so refuse it rather than store it.
    if (!acting_user) throw store::SqlError(QStringLiteral("no user is logged in"));
    return acting_user->id;
}

}  // namespace

StoredInvoice store_invoice(const QSqlDatabase& db,
                            const std::optional<store::CurrentUser>& acting_user,
                            const store::Clock& clock, const QString& prefix,
                            const QString& customer_name,
                            const std::optional<QString>& customer_phone,
                            const QList<InvoiceLine>& lines, double total_amount,
                            const Payment& payment, int till) {
    const QVariant created_by = creator_id(acting_user);
    if (!amounts_finite(lines) || !std::isfinite(total_amount)) {
        throw std::invalid_argument(kAmountTooLarge.toStdString());
    }
    const auto rows = payment_rows(payment, total_amount);
    if (const auto* refusal = std::get_if<QString>(&rows))
        throw std::invalid_argument(refusal->toStdString());
    StoredInvoice stored;
    stored.invoice_number = store::make_invoice_number(prefix, clock.now());

    // A null QString binds as NULL; a standard invoice without a phone stores an empty text.
    const QString phone = customer_phone && customer_phone->isNull()
                              ? QStringLiteral("")
                              : customer_phone.value_or(QString());

    store::Transaction transaction(db);
    stored.id = customer_phone
                    ? store::insert_returning_id(
                          db, kInsertHeaderWithPhone,
                          {stored.invoice_number, customer_name, phone, total_amount, created_by})
                    : store::insert_returning_id(
                          db, kInsertHeaderWithoutPhone,
                          {stored.invoice_number, customer_name, total_amount, created_by});
    insert_invoice_lines(db, stored.id, lines);
    insert_payments(db, stored.id, till, std::get<QList<store::PaymentRow>>(rows));
    transaction.commit();
    return stored;
}

void insert_invoice_lines(const QSqlDatabase& db, qint64 invoice_id,
                          const QList<InvoiceLine>& lines) {
    if (lines.isEmpty()) return;
    // One prepared statement serves every line.
    store::PreparedQuery insert(db, kInsertLine);
    for (const InvoiceLine& line : lines) {
        insert.run({invoice_id, line.product_id, line.quantity, line.unit_price, line.total_price});
    }
}

bool amounts_finite(const QList<InvoiceLine>& lines) {
    double sum = 0.0;
    for (const InvoiceLine& line : lines) {
        if (!std::isfinite(line.unit_price) || !std::isfinite(line.total_price)) return false;
        sum += line.total_price;
    }
    return std::isfinite(sum);
}

std::optional<double> lines_total(const QList<InvoiceLine>& lines) {
    if (lines.isEmpty()) return std::nullopt;
    double total = 0.0;
    for (const InvoiceLine& line : lines) total += line.total_price;
    return total;
}

}  // namespace sales
