// SPDX-License-Identifier: GPL-3.0-or-later
// Writing and reading the rows of invoice_changes.
#include "shift/sale_changes.h"

#include "shift/shift_bounds.h"
#include "shift/shift_tables.h"
#include "store/invoice_payments.h"
#include "store/invoice_reading.h"
#include "store/sql.h"
#include "store/stored_user.h"
#include "store/transaction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QStringList>

namespace shift {
namespace {

// Logs edits and refunds of invoices and works out what each moves in the cash drawer. For an edit
// the caller takes a snapshot, rewrites the invoice, then calls record_edit, which compares the
// two; the snapshot must come first, since the rewrite replaces what it reads. refund_invoice does
// its whole job in its own transaction and leaves the invoice and its payment rows as they are.
// Both end in insert_change, and read_changes turns the rows back into RecordedChange. Without the
// drawer's tables, a snapshot takes the total as cash in a shift not yet closed.
const QString kInvoice = QStringLiteral(
    "SELECT customer_name, customer_phone, total_amount, created_date FROM invoices WHERE id = ?");
const QString kFirstPayment = QStringLiteral(
    "SELECT id, till FROM invoice_payments WHERE invoice_id = ? ORDER BY id LIMIT 1");
const QString kPaymentClosed =
    QStringLiteral("SELECT 1 FROM day_closes WHERE till = ? AND last_payment_id >= ? LIMIT 1");
const QString kRefunded = QStringLiteral(
    "SELECT 1 FROM invoice_changes WHERE invoice_id = ? AND kind = 'refund' LIMIT 1");
const QString kInsertChange = QStringLiteral(R"(
INSERT INTO invoice_changes (invoice_id, user_id, username, till, kind, before_json, after_json,
                             cash_amount, card_amount, sale_closed, reason)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
const QString kChangedAfterClose = QStringLiteral(
    "SELECT 1 FROM invoice_changes WHERE invoice_id = ? AND sale_closed = 1 LIMIT 1");
// read_changes reads these columns by position, so their order must match its indexes. The left
// join keeps a change whose invoice row is gone, with an empty number, and the trailing space
// separates the WHERE appended below.
const QString kChangeColumns = QStringLiteral(R"(
SELECT c.id, c.invoice_id, i.invoice_number, c.kind, c.changed_at, c.username, c.till,
       c.before_json, c.after_json, c.cash_amount, c.card_amount, c.reason
FROM invoice_changes c LEFT JOIN invoices i ON i.id = c.invoice_id )");
const QString kChangesOfInvoice =
    kChangeColumns + QStringLiteral("WHERE c.invoice_id = ? ORDER BY c.id");
const QString kChangesOfTill =
    kChangeColumns + QStringLiteral("WHERE c.till = ? AND c.id > ? AND c.id <= ? ORDER BY c.id");
const QString kRefundReasons = QStringLiteral(
    "SELECT invoice_id, reason FROM invoice_changes WHERE kind = 'refund' AND invoice_id IN (%1)");

// Amounts in tomans: a difference under half a rial is rounding, not money.

QJsonValue json_text(const QVariant& value) {
    // A stored null stays a JSON null, so the record can tell a missing name or phone from an
    // empty one.
    return value.isNull() ? QJsonValue() : QJsonValue(value.toString());
}

QJsonObject invoice_state(const QSqlDatabase& db, const QSqlQuery& header, qint64 invoice_id) {
    QJsonObject state;
    state.insert(QStringLiteral("customer_name"), json_text(header.value(0)));
    state.insert(QStringLiteral("customer_phone"), json_text(header.value(1)));
    state.insert(QStringLiteral("total_amount"), header.value(2).toDouble());
    QJsonArray lines;
    for (const store::StoredLine& line : store::read_invoice_lines(db, invoice_id)) {
        QJsonObject object;
        object.insert(QStringLiteral("product_id"), line.product_id);
        object.insert(QStringLiteral("name"), line.product_name);
        object.insert(QStringLiteral("quantity"), line.quantity.toLongLong());
        object.insert(QStringLiteral("unit_price"), line.unit_price.toDouble());
        object.insert(QStringLiteral("total_price"), line.total_price.toDouble());
        lines.append(object);
    }
    state.insert(QStringLiteral("lines"), lines);
    return state;
}

// The store's reading of the payments, summed by method; an invoice they do not account for
// counts by its total as cash.
PaidAmounts paid_from_rows(const QSqlDatabase& db, qint64 invoice_id, double total) {
    const store::InvoicePayments payments = store::read_invoice_payments(db, invoice_id, total);
    PaidAmounts paid;
    paid.counted_as_cash = !payments.recorded;
    for (const store::PaymentRow& row : payments.rows) {
        (row.method == store::PaymentMethod::Cash ? paid.amounts.cash : paid.amounts.card) +=
            row.amount;
    }
    return paid;
}

// Whether the shift that counted the invoice's sale is closed: an earlier change found it so,
// or the close of the till that took its first payment reaches that payment; an invoice without
// payments, the highest invoice a close has counted, or the window of the file's first close,
// reaches it.
bool sale_shift_closed(const QSqlDatabase& db, qint64 invoice_id, const QString& created_date) {
    // The sale_closed flag of an earlier change settles it first. It still holds if an edit has
    // since replaced the payment rows with new ones, whose higher ids no close has reached.
    if (!store::query_value(db, kChangedAfterClose, {invoice_id}).isNull()) return true;
    QSqlQuery first = store::run_query(db, kFirstPayment, {invoice_id});
    if (first.next()) {
        // The row gives id then till, while the statement binds till then id. With a first payment
        // of id 40, a close of the same till whose last_payment_id is 45 has counted it; one that
        // stops at 39 has not.
        return !store::query_value(db, kPaymentClosed, {first.value(1), first.value(0)}).isNull();
    }
    // Till 0 is only a filler: the two fields used below, after_invoice_id and unpaid_since, are
    // worked out over all tills.
    const ShiftStart start = open_shift_start(db, 0);
    if (invoice_id <= start.after_invoice_id) return true;
    // unpaid_since is set only while no close exists. A sale before that window will not be
    // counted by the first close, so it is treated as closed and a later edit moves the current
    // shift instead. The comparison is on stored text, which sorts by time because the timestamps
    // share one format.
    return start.unpaid_since && created_date < *start.unpaid_since;
}

void insert_change(const QSqlDatabase& db, const InvoiceSnapshot& before,
                   const store::CurrentUser& who, int till, const QString& kind,
                   const QJsonObject& after, const MethodAmounts& drawer, const QVariant& reason) {
    const auto json = [](const QJsonObject& object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    // The values follow the column order of kInsertChange. The snapshot's shift_closed is stored
    // as sale_closed, which sale_shift_closed looks up when the invoice changes again.
    store::run_query(db, kInsertChange,
                     {before.invoice_id, who.id, who.username, till, kind, json(before.state),
                      json(after), drawer.cash, drawer.card, before.shift_closed ? 1 : 0, reason});
}

// Text that is not a JSON object, or has no total_amount, gives 0 rather than a failure.
double json_total(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8())
        .object()
        .value(QStringLiteral("total_amount"))
        .toDouble();
}

QList<RecordedChange> read_changes(const QSqlDatabase& db, const QString& statement,
                                   const QVariantList& values) {
    QList<RecordedChange> changes;
    QSqlQuery rows = store::run_query(db, statement, values);
    while (rows.next()) {
        RecordedChange change;
        change.id = rows.value(0).toLongLong();
        change.invoice_id = rows.value(1).toLongLong();
        change.invoice_number = rows.value(2).toString();
        change.kind = rows.value(3).toString();
        change.changed_at = rows.value(4).toString();
        change.username = rows.value(5).toString();
        change.till = rows.value(6).toInt();
        change.total_before = json_total(rows.value(7).toString());
        change.total_after = json_total(rows.value(8).toString());
        change.drawer = {rows.value(9).toDouble(), rows.value(10).toDouble()};
        change.reason = rows.value(11).toString();
        changes.append(change);
    }
    return changes;
}

}  // namespace

PaidAmounts paid_amounts(const QSqlDatabase& db, qint64 invoice_id) {
    const QVariant total = store::query_value(
        db, QStringLiteral("SELECT total_amount FROM invoices WHERE id = ?"), {invoice_id});
    // Without the drawer's tables there are no payment rows to read, so the total counts as cash;
    // an invoice that is not found has a null total, which becomes 0.
    if (!shift_tables_exist(db)) return {{total.toDouble(), 0.0}, true};
    return paid_from_rows(db, invoice_id, total.toDouble());
}

InvoiceSnapshot take_snapshot(const QSqlDatabase& db, qint64 invoice_id) {
    QSqlQuery header = store::run_query(db, kInvoice, {invoice_id});
    if (!header.next()) throw store::SqlError(kInvoiceGone);
    InvoiceSnapshot snapshot;
    snapshot.invoice_id = invoice_id;
    snapshot.state = invoice_state(db, header, invoice_id);
    const double total = header.value(2).toDouble();
    if (!shift_tables_exist(db)) {
        // An older file: no close yet, and every sale paid in cash.
        snapshot.paid = {{total, 0.0}, true};
        return snapshot;
    }
    snapshot.paid = paid_from_rows(db, invoice_id, total);
    snapshot.shift_closed = sale_shift_closed(db, invoice_id, header.value(3).toString());
    return snapshot;
}

bool is_refunded(const QSqlDatabase& db, qint64 invoice_id) {
    if (!shift_tables_exist(db)) return false;
    return !store::query_value(db, kRefunded, {invoice_id}).isNull();
}

void record_edit(const QSqlDatabase& db, const InvoiceSnapshot& before,
                 const store::CurrentUser& editor, int till) {
    ensure_shift_tables(db);
    // Read after the caller's rewrite, so this is the new state, while `before` holds the old one.
    QSqlQuery header = store::run_query(db, kInvoice, {before.invoice_id});
    if (!header.next()) throw store::SqlError(kInvoiceGone);
    const QJsonObject after = invoice_state(db, header, before.invoice_id);
    MethodAmounts drawer;
    // While the sale's shift is open the drawer stays at zero, since the rewritten payments are
    // counted there themselves and a difference here would count twice. Once it is closed the
    // difference is kept by method: 100,000 cash before and 70,000 cash with 50,000 card now give
    // -30,000 cash and +50,000 card.
    if (before.shift_closed) {
        const PaidAmounts now = paid_from_rows(db, before.invoice_id, header.value(2).toDouble());
        drawer = {now.amounts.cash - before.paid.amounts.cash,
                  now.amounts.card - before.paid.amounts.card};
    }
    insert_change(db, before, editor, till, kEditKind, after, drawer, QVariant());
}

std::optional<QString> refund_invoice(const QSqlDatabase& db,
                                      const std::optional<store::CurrentUser>& acting_user,
                                      int till, qint64 invoice_id, const QString& reason) {
    const QString trimmed = reason.trimmed();
    // Checked on the trimmed text before the transaction opens, so a reason of spaces alone is
    // refused without touching the database.
    if (trimmed.isEmpty()) return kRefundNeedsReason;
    store::Transaction transaction(db);
    // The right is read where the refund is written, as another copy may have taken it since.
    const std::optional<store::CurrentUser> user = store::stored_user(db, acting_user);
    if (!user || !user->admin()) return kRefundAdminsOnly;
    ensure_shift_tables(db);
    // Checked inside the same transaction as the insert, since a refund row is what marks an
    // invoice as refunded.
    if (is_refunded(db, invoice_id)) return kAlreadyRefunded;
    // take_snapshot would throw for an invoice that is gone; asking first turns that case into a
    // refusal the caller can show.
    QSqlQuery header = store::run_query(db, kInvoice, {invoice_id});
    if (!header.next()) return kInvoiceGone;
    const InvoiceSnapshot snapshot = take_snapshot(db, invoice_id);
    // Unlike an edit, a refund moves the drawer even when the sale's shift is still open, because
    // the payment rows stay and keep counting as received. An invoice paid 70,000 cash and 50,000
    // card gives -70,000 and -50,000.
    const MethodAmounts paid_back{-snapshot.paid.amounts.cash, -snapshot.paid.amounts.card};
    // The same state is written as before and after: a refund does not alter the invoice's
    // contents, so total_before equals total_after and the kind and drawer amounts tell what
    // happened.
    insert_change(db, snapshot, *user, till, kRefundKind, snapshot.state, paid_back, trimmed);
    // The refusals above return before this point, so tables created on the way are not committed
    // either.
    transaction.commit();
    return std::nullopt;
}

QList<RecordedChange> read_invoice_changes(const QSqlDatabase& db, qint64 invoice_id) {
    if (!shift_tables_exist(db)) return {};
    return read_changes(db, kChangesOfInvoice, {invoice_id});
}

QList<RecordedChange> read_till_changes(const QSqlDatabase& db, int till, qint64 after_id,
                                        qint64 up_to_id) {
    // The lower bound is left out and the upper one included, so ranges that follow each other
    // neither repeat nor skip a change: after 12 up to 20 reads 13 to 20. Needs invoice_changes to
    // exist, as there is no check here.
    return read_changes(db, kChangesOfTill, {till, after_id, up_to_id});
}

QHash<qint64, QString> refund_reasons(const QSqlDatabase& db, const QList<qint64>& invoice_ids) {
    QHash<qint64, QString> reasons;
    // An empty list would produce `IN ()`, which PostgreSQL rejects as a syntax error.
    if (invoice_ids.isEmpty() || !shift_tables_exist(db)) return reasons;
    QStringList marks;
    QVariantList values;
    for (const qint64 id : invoice_ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    // One placeholder is written per id, so three ids give `?,?,?`, and the ids themselves are
    // bound as values. Invoices without a refund get no entry in the result.
    QSqlQuery rows = store::run_query(db, kRefundReasons.arg(marks.join(QLatin1Char(','))), values);
    while (rows.next()) reasons.insert(rows.value(0).toLongLong(), rows.value(1).toString());
    return reasons;
}

}  // namespace shift
