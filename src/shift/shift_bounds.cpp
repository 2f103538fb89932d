// SPDX-License-Identifier: GPL-3.0-or-later
// Reading where a till's open shift starts.
#include "shift/shift_bounds.h"

#include "store/local_time.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace shift {
namespace {

// Finds the points after which a till's open shift starts counting. The payment and change marks
// come from that till's own latest close, while the invoice mark is the highest over the closes of
// all tills. Until a first close exists, the start of the newest sale's local day limits the
// unpaid invoices instead.
const QString kPreviousClose = QStringLiteral(
    "SELECT id, last_payment_id, last_change_id FROM day_closes WHERE till = ? "
    "ORDER BY number DESC LIMIT 1");
const QString kHighestCountedInvoice =
    QStringLiteral("SELECT MAX(last_invoice_id), COUNT(*) FROM day_closes");
const QString kNewestSale = QStringLiteral("SELECT MAX(created_date) FROM invoices");

}  // namespace

ShiftStart open_shift_start(const QSqlDatabase& db, int till) {
    ShiftStart start;
    QSqlQuery previous = store::run_query(db, kPreviousClose, {till});
    if (previous.next()) {
        start.previous_close_id = previous.value(0).toLongLong();
        start.after_payment_id = previous.value(1).toLongLong();
        start.after_change_id = previous.value(2).toLongLong();
    }
    QSqlQuery counted = store::run_query(db, kHighestCountedInvoice);
    // MAX and COUNT return a row even from an empty table, so the count, not the presence of a
    // row, tells whether a close exists.
    const bool any_close = counted.next() && counted.value(1).toLongLong() > 0;
    if (any_close) {
        start.after_invoice_id = counted.value(0).toLongLong();
        return start;
    }
    start.unpaid_since = last_sales_day_start(db);
    return start;
}

QString last_sales_day_start(const QSqlDatabase& db) {
    const QString newest = store::query_value(db, kNewestSale).toString();
    const std::optional<store::LocalDateTime> local = store::stored_to_local(newest);
    if (!local) return {};
    // Midnight is taken in local time and then converted: at UTC+03:30, a newest sale at 01:30
    // local gives 20:30 UTC of the day before.
    return store::local_to_stored(store::LocalDateTime::at(local->date, 0, 0, 0));
}

}  // namespace shift
