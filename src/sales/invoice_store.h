// SPDX-License-Identifier: GPL-3.0-or-later
// The line of an invoice being composed, and the one rule by which every new invoice is written.
#pragma once

#include "sales/payment.h"
#include "store/cafe_settings.h"
#include "store/clock.h"
#include "store/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <stdexcept>

namespace sales {

struct InvoiceLine {
    qint64 product_id = 0;
    QString product_name;
    qint64 quantity = 1;
    double unit_price = 0.0;
    double total_price = 0.0;
};

// A price near the largest number times a quantity, or the sum of such lines, overflows to
// infinity; stored, it would poison every later total that includes it.
inline const QString kAmountTooLarge = QStringLiteral("مبلغ خیلی بزرگ است");

// The refusal of an invoice without lines, on both sale screens and in the editor.
inline const QString kEmptyInvoice = QStringLiteral("فاکتور خالی است");

// Whether every line's unit price and total, and the sum of the totals, are finite numbers.
bool amounts_finite(const QList<InvoiceLine>& lines);

struct StoredInvoice {
    qint64 id = 0;
    QString invoice_number;
};

// A sale whose commit went unconfirmed: the connection to the server was lost once the commit
// had been sent, so the invoice may be stored or not. Its text is the lost connection's; saved
// again with its number (store_invoice's `unconfirmed_number`), the sale is stored once.
class SaleUnconfirmed : public store::SqlError {
  public:
    SaleUnconfirmed(const store::SqlError& failure, const QString& invoice_number)
        : store::SqlError(failure), m_invoice_number(invoice_number) {}
    QString invoice_number() const { return m_invoice_number; }

  private:
    QString m_invoice_number;
};

// The refusals of a sale whose product or cashier another till deleted while it was composed.
inline const QString kProductGoneLead = QStringLiteral("این محصول دیگر وجود ندارد: ");
inline const QString kCashierGone = QStringLiteral("این کاربر دیگر وجود ندارد");

// A sale the rule refuses, with the text the user is shown; nothing of it was written.
class SaleRefused : public std::runtime_error {
  public:
    explicit SaleRefused(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

  private:
    QString m_text;
};

// Writes the header and its lines as one transaction, numbered from the prefix, the till code
// (0: none, on a file) and the clock at this moment, stamped with the acting user. A quick
// invoice passes no phone, so the column stays NULL; a standard invoice passes its phone text,
// empty or not. Inside the transaction the acting user and every line's product must still
// exist (another till may have deleted them), or the sale is refused as SaleRefused with
// kCashierGone or kProductGoneLead and the first missing line's name (isolated); on a server the
// rows are held against deletion until the commit. Any failure has been rolled back when it reaches
// the caller as store::SqlError (a duplicate number within one second, for instance), so nothing of
// the invoice remains. Lines or a total that are not finite numbers are refused before anything
// is written, with kAmountTooLarge as the failure's text; so is an invoice without an acting
// user, as store::SqlError. The payment (cash unless said otherwise) is written in the same
// transaction under the till's code; one that payment_rows refuses stores nothing and fails as
// std::invalid_argument with the refusal as its text.
// A commit that went unconfirmed fails as SaleUnconfirmed. Saving that sale again passes its
// number as `unconfirmed_number`: the invoice is then written under that number, unless it was
// stored after all, and then that invoice is what comes back, nothing written again (a commit
// still in progress on the server is waited for, through the number's unique index).
StoredInvoice store_invoice(const QSqlDatabase& db,
                            const std::optional<store::CurrentUser>& acting_user,
                            const store::Clock& clock, int till, const QString& prefix,
                            const QString& customer_name,
                            const std::optional<QString>& customer_phone,
                            const QList<InvoiceLine>& lines, double total_amount,
                            const Payment& payment = {}, const QString& unconfirmed_number = {});

// Writes the lines under the invoice, in the caller's transaction. Throws SqlError.
void insert_invoice_lines(const QSqlDatabase& db, qint64 invoice_id,
                          const QList<InvoiceLine>& lines);

// The sum of the lines' totals; nothing when there are no lines (the sum over nothing is the
// whole number 0, which is written without a fraction).
std::optional<double> lines_total(const QList<InvoiceLine>& lines);

}  // namespace sales
