// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a new invoice in one transaction.
#include "sales/invoice_store.h"

#include "store/bidi_text.h"
#include "store/date_text.h"
#include "store/dialect.h"
#include "store/sql.h"
#include "store/transaction.h"

#include <QSet>
#include <QSqlQuery>
#include <QStringList>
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

// Whether the acting user and the sale's products still exist, read in the sale's transaction
// with one statement: the products found beside the user's row, so none when the user is gone.
// On the file the check comes first, and a delete that another connection commits after it
// makes the sale's first write fail (its snapshot is stale), so nothing is written against a row
// that is gone. On a server the check comes after the header's insert, whose lock on the
// invoices table a delete of a product or a user waits for (store::hold_back_sales): either the
// delete ended before the insert, and the check (a fresh snapshot) finds the row gone, or it
// waits for the sale's commit, and then sees its lines. The product ids travel as one bound JSON
// array.
#define SALE_ROWS "SELECT p.id FROM users u CROSS JOIN products p WHERE u.id = ? AND p.id IN "
const QString kSaleRowsFile = QStringLiteral(SALE_ROWS "(SELECT value FROM json_each(?))");
const QString kSaleRowsServer = QStringLiteral(
    SALE_ROWS "(SELECT CAST(value AS bigint) FROM json_array_elements_text(CAST(? AS json)))");
#undef SALE_ROWS
// Asked only when no product was found: whether the user is there at all.
const QString kCashier = QStringLiteral("SELECT 1 FROM users WHERE id = ?");

const QString kInvoiceNumbered = QStringLiteral("SELECT id FROM invoices WHERE invoice_number = ?");

// The invoice stored under the number, if there is one.
std::optional<StoredInvoice> invoice_numbered(const QSqlDatabase& db, const QString& number) {
    const QVariant id = store::query_value(db, kInvoiceNumbered, {number});
    if (id.isNull()) return std::nullopt;
    return StoredInvoice{id.toLongLong(), number};
}

QVariant creator_id(const std::optional<store::CurrentUser>& acting_user) {
    // Nobody reaches a sales screen without logging in; an invoice without a creator would be
    // invisible to the receipt and the reports, so refuse it rather than store it.
    if (!acting_user) throw store::SqlError(QStringLiteral("no user is logged in"));
    return acting_user->id;
}

// Refuses the sale when its cashier or one of its products is gone.
void check_sale_rows(const QSqlDatabase& db, const QVariant& cashier,
                     const QList<InvoiceLine>& lines) {
    const store::Dialect& dialect = store::Dialect::of(db);
    QStringList ids;
    for (const InvoiceLine& line : lines) ids << QString::number(line.product_id);
    QSqlQuery found = store::run_query(
        db, dialect.twin(kSaleRowsFile, kSaleRowsServer),
        {cashier, QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']')});
    QSet<qint64> existing;
    while (found.next()) existing.insert(found.value(0).toLongLong());
    if (existing.isEmpty() && store::query_value(db, kCashier, {cashier}).isNull()) {
        throw SaleRefused(kCashierGone);
    }
    for (const InvoiceLine& line : lines) {
        if (!existing.contains(line.product_id))
            // A Latin name keeps its own order inside the Persian sentence.
            throw SaleRefused(kProductGoneLead + store::isolate_auto(line.product_name));
    }
}

}  // namespace

StoredInvoice store_invoice(const QSqlDatabase& db,
                            const std::optional<store::CurrentUser>& acting_user,
                            const store::Clock& clock, int till, const QString& prefix,
                            const QString& customer_name,
                            const std::optional<QString>& customer_phone,
                            const QList<InvoiceLine>& lines, double total_amount,
                            const Payment& payment, const QString& unconfirmed_number) {
    const QVariant created_by = creator_id(acting_user);
    if (!amounts_finite(lines) || !std::isfinite(total_amount)) {
        throw std::invalid_argument(kAmountTooLarge.toStdString());
    }
    const auto rows = payment_rows(payment, total_amount);
    if (const auto* refusal = std::get_if<QString>(&rows))
        throw std::invalid_argument(refusal->toStdString());
    StoredInvoice stored;
    stored.invoice_number = unconfirmed_number.isEmpty()
                                ? store::make_invoice_number(prefix, clock.now(), till)
                                : unconfirmed_number;

    // A null QString binds as NULL; a standard invoice without a phone stores an empty text.
    const QString phone = customer_phone && customer_phone->isNull()
                              ? QStringLiteral("")
                              : customer_phone.value_or(QString());

    if (!unconfirmed_number.isEmpty()) {
        if (const auto earlier = invoice_numbered(db, unconfirmed_number)) return *earlier;
    }
    const bool on_server = store::Dialect::of(db).engine() == store::Engine::Postgres;
    try {
        store::Transaction transaction(db);
        if (!on_server) check_sale_rows(db, created_by, lines);
        stored.id = customer_phone
                        ? store::insert_returning_id(db, kInsertHeaderWithPhone,
                                                     {stored.invoice_number, customer_name, phone,
                                                      total_amount, created_by})
                        : store::insert_returning_id(
                              db, kInsertHeaderWithoutPhone,
                              {stored.invoice_number, customer_name, total_amount, created_by});
        if (on_server) check_sale_rows(db, created_by, lines);
        insert_invoice_lines(db, stored.id, lines);
        insert_payments(db, stored.id, till, std::get<QList<store::PaymentRow>>(rows));
        transaction.commit();
    } catch (const store::CommitUnconfirmed& lost) {
        throw SaleUnconfirmed(lost, stored.invoice_number);
    } catch (const store::SqlError& failure) {
        // The unconfirmed commit was still under way when the number was looked for: its row
        // held the header back until it was stored.
        if (unconfirmed_number.isEmpty() ||
            store::Dialect::of(db).classify(failure) != store::ErrorKind::UniqueViolation)
            throw;
        if (const auto earlier = invoice_numbered(db, unconfirmed_number)) return *earlier;
        throw;
    }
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
