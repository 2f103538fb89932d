// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a till's open shift and writing its close.
#include "shift/day_close.h"

#include "shift/shift_bounds.h"
#include "shift/shift_tables.h"
#include "store/dialect.h"
#include "store/local_time.h"
#include "store/sql.h"
#include "store/stored_user.h"
#include "store/transaction.h"

#include <QMap>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace shift {
namespace {

// Works out what a till took since its last close and writes the next close. read_open_shift fixes
// the upper row ids, adds up paid and unpaid invoices through a SalesTally and then applies the
// recorded changes; preview_close joins those figures with the counted cash; close_shift repeats
// both inside a transaction and inserts the row. The ids reached are stored with the close, so
// they must be the same ones the figures were read up to. read_closes, closable_tills and
// difference_word serve the screens around it.
const QString kPreviousCloseFigures =
    QStringLiteral("SELECT counted_cash - taken_out, closed_at FROM day_closes WHERE id = ?");
const QString kLastPaymentOfTill =
    QStringLiteral("SELECT MAX(id) FROM invoice_payments WHERE till = ?");
const QString kLastChangeOfTill =
    QStringLiteral("SELECT MAX(id) FROM invoice_changes WHERE till = ?");
// Not limited to a till, unlike the two marks above: invoices are read by id alone.
const QString kLastInvoice = QStringLiteral("SELECT MAX(id) FROM invoices");

// Each invoice paid at the till in the shift, with its payments of the shift summed by method.
// Payments written again for a sale of a closed shift are left out: its change rows carry what
// the change moved.
const QString kShiftPayments = QStringLiteral(R"(
SELECT p.invoice_id, i.id IS NULL, i.total_amount, u.username, i.created_date,
       SUM(CASE WHEN p.method = 'cash' THEN p.amount ELSE 0 END),
       SUM(CASE WHEN p.method = 'card' THEN p.amount ELSE 0 END),
       SUM(CASE WHEN p.method IN ('cash', 'card') THEN 0 ELSE 1 END)
FROM invoice_payments p
LEFT JOIN invoices i ON i.id = p.invoice_id
LEFT JOIN users u ON u.id = i.created_by
WHERE p.till = ? AND p.id > ? AND p.id <= ?
  AND NOT EXISTS (SELECT 1 FROM invoice_changes c
                  WHERE c.invoice_id = p.invoice_id AND c.sale_closed = 1)
GROUP BY p.invoice_id, i.id, i.total_amount, u.username, i.created_date)");

// The invoices without payment rows that the shift counts by their total as cash.
const QString kUnpaidColumns = QStringLiteral(R"(
SELECT i.total_amount, u.username, i.created_date
FROM invoices i LEFT JOIN users u ON u.id = i.created_by )");
// For a shift that starts at a known invoice id. An invoice with even one payment row is excluded
// here, since kShiftPayments deals with those; the two must not overlap or a sale would count
// twice.
const QString kUnpaidAfter =
    kUnpaidColumns + QStringLiteral(
                         "WHERE i.id > ? AND i.id <= ? AND NOT EXISTS "
                         "(SELECT 1 FROM invoice_payments p WHERE p.invoice_id = i.id)");
// For a shift that starts at a moment instead of an id; the upper id still applies.
const QString kUnpaidSince =
    kUnpaidColumns + QStringLiteral(
                         "WHERE i.created_date >= ? AND i.id <= ? AND NOT EXISTS "
                         "(SELECT 1 FROM invoice_payments p WHERE p.invoice_id = i.id)");
// On a file without the drawer's tables every invoice is one of them.
const QString kOlderFileSince =
    kUnpaidColumns + QStringLiteral("WHERE i.created_date >= ? AND i.id <= ?");

// Numbers run separately for each till. A till without closes gives COALESCE 0, so its first close
// is number 1.
const QString kNextNumber =
    QStringLiteral("SELECT COALESCE(MAX(number), 0) + 1 FROM day_closes WHERE till = ?");
// The placeholders are bound by position: insert_close must list its twenty values in exactly this
// column order.
const QString kInsertClose = QStringLiteral(R"(
INSERT INTO day_closes (till, number, opened_at, closed_at, user_id, username, opening_float,
                        cash_sales, card_sales, cash_refunds, card_refunds, expected_cash,
                        counted_cash, taken_out, difference, note, last_payment_id,
                        last_invoice_id, last_change_id, counted_as_cash)
VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
// close_of_row reads these columns by position, so a column added in the middle shifts everything
// after it. Both bounds are inclusive; closes of the same moment are ordered by id.
const QString kClosesBetween = QStringLiteral(R"(
SELECT id, till, number, opened_at, closed_at, username, opening_float, cash_sales, card_sales,
       cash_refunds, card_refunds, expected_cash, counted_cash, taken_out, difference, note,
       counted_as_cash
FROM day_closes WHERE closed_at >= ? AND closed_at <= ? ORDER BY closed_at, id)");
const QString kNextTill = QStringLiteral("SELECT MIN(till) FROM invoice_payments WHERE till > ?");
const QString kClosedTills = QStringLiteral("SELECT DISTINCT till FROM day_closes");

// Amounts are doubles, so sums are compared within half a hundredth instead of for equality: 0.1 +
// 0.2 matches 0.3.
bool same_amount(double a, double b) { return std::abs(a - b) < 0.005; }

// MAX(id) over no rows is NULL, which becomes 0 here.
qint64 whole(const QVariant& value) { return value.isNull() ? 0 : value.toLongLong(); }

// Adds up the figures' sales while keeping the earliest sale and each cashier's part.
class SalesTally {
  public:
    // Keeps a reference to the figures and writes into them, so the figures must outlive the
    // tally.
    explicit SalesTally(ShiftFigures& figures) : m_figures(figures) {}

    // Counts one invoice. The caller has already decided what was paid and whether it stands in
    // for missing or unmatched payments; with counted_as_cash the whole total arrives as cash.
    void add(const QString& username, const QString& created_date, const MethodAmounts& paid,
             bool counted_as_cash) {
        m_figures.sales.cash += paid.cash;
        m_figures.sales.card += paid.card;
        ++m_figures.invoice_count;
        if (counted_as_cash) ++m_figures.counted_as_cash;
        // Creates an empty entry at the cashier's first invoice. Sales without a known user gather
        // under the empty name.
        CashierSales& cashier = m_cashiers[username];
        cashier.username = username;
        ++cashier.invoice_count;
        cashier.amount += paid.total();
        // Compares the dates as text, which finds the earliest one as long as they share a format
        // that sorts by time. Sales without a date are passed over.
        if (!created_date.isEmpty() && (m_first.isEmpty() || created_date < m_first))
            m_first = created_date;
    }

    QString first_sale() const { return m_first; }
    // QMap keeps its keys sorted, so the cashiers come out in order of user name.
    QList<CashierSales> cashiers() const { return m_cashiers.values(); }

  private:
    ShiftFigures& m_figures;
    QMap<QString, CashierSales> m_cashiers;
    QString m_first;
};

// Decides for each invoice with payments whether they can be believed. They count as they are if
// they add up to the invoice's total; otherwise the total counts as cash. The lower id is
// exclusive and the upper one inclusive.
void add_paid_invoices(const QSqlDatabase& db, ShiftFigures& figures, const ShiftStart& start,
                       SalesTally& tally) {
    QSqlQuery rows = store::run_query(
        db, kShiftPayments, {figures.till, start.after_payment_id, figures.last_payment_id});
    while (rows.next()) {
        const bool invoice_gone = rows.value(1).toBool();
        const double total = rows.value(2).toDouble();
        const MethodAmounts paid{rows.value(5).toDouble(), rows.value(6).toDouble()};
        // Column 7 counts payments whose method is neither cash nor card; their amounts are in
        // neither sum.
        const bool known_methods = rows.value(7).toLongLong() == 0;
        // The money taken is the money taken, even for an invoice another program deleted.
        if (invoice_gone || (known_methods && same_amount(paid.total(), total))) {
            // A deleted invoice has no total to compare with, and its user and date come back
            // empty, so it adds to the nameless cashier and not to the first sale.
            tally.add(rows.value(3).toString(), rows.value(4).toString(), paid, false);
        } else {
            // With a total of 300 but payments of 200 cash and 50 card, 300 goes in as cash,
            // nothing as card, and the invoice is marked.
            tally.add(rows.value(3).toString(), rows.value(4).toString(), {total, 0.0}, true);
        }
    }
}

// Adds invoices without payments at their full total as cash. The start of the shift picks the
// query: by id, or by date when unpaid_since is set.
void add_unpaid_invoices(const QSqlDatabase& db, bool tables_exist, ShiftFigures& figures,
                         const ShiftStart& start, SalesTally& tally) {
    QSqlQuery rows;
    if (!start.unpaid_since) {
        rows =
            store::run_query(db, kUnpaidAfter, {start.after_invoice_id, figures.last_invoice_id});
    } else {
        // Without the drawer's tables there is no invoice_payments to ask, so the query that does
        // not mention it must be used.
        rows = store::run_query(db, tables_exist ? kUnpaidSince : kOlderFileSince,
                                {*start.unpaid_since, figures.last_invoice_id});
    }
    while (rows.next()) {
        tally.add(rows.value(1).toString(), rows.value(2).toString(),
                  {rows.value(0).toDouble(), 0.0}, true);
    }
}

ShiftStart older_file_start(const QSqlDatabase& db) {
    // No close and no payment yet: the shift is the last day with sales, all in cash.
    ShiftStart start;
    start.unpaid_since = last_sales_day_start(db);
    return start;
}

// The indexes follow the SELECT list of kClosesBetween and change together with it.
DayClose close_of_row(const QSqlQuery& row) {
    DayClose close;
    close.id = row.value(0).toLongLong();
    close.till = row.value(1).toInt();
    close.number = row.value(2).toLongLong();
    close.opened_at = row.value(3).toString();
    close.closed_at = row.value(4).toString();
    close.username = row.value(5).toString();
    close.opening_float = row.value(6).toDouble();
    close.sales = {row.value(7).toDouble(), row.value(8).toDouble()};
    close.refunds = {row.value(9).toDouble(), row.value(10).toDouble()};
    close.expected_cash = row.value(11).toDouble();
    close.counted_cash = row.value(12).toDouble();
    close.taken_out = row.value(13).toDouble();
    close.difference = row.value(14).toDouble();
    close.note = row.value(15).toString();
    close.counted_as_cash = row.value(16).toInt();
    return close;
}

// Returns the reason to refuse, or nothing when the amounts will do. It needs no database, so
// close_shift can ask before opening a transaction.
std::optional<QString> input_refusal(const CloseInput& input) {
    const double opening = input.opening_float.value_or(0.0);
    for (const double amount : {opening, input.counted_cash, input.taken_out}) {
        // NaN fails every comparison, so amount < 0 alone would let it through.
        if (!std::isfinite(amount) || amount < 0) return kNegativeAmount;
    }
    // Taking out exactly what was counted is allowed and leaves 0 for the next shift.
    if (input.taken_out > input.counted_cash) return kTakenOutTooMuch;
    return std::nullopt;
}

// Writes the user's id and name as given by the user, and the three id marks from the figures,
// which DayClose does not carry. Returns the id of the new row.
qint64 insert_close(const QSqlDatabase& db, const DayClose& close, const ShiftFigures& figures,
                    const store::CurrentUser& user) {
    const QSqlQuery inserted = store::run_query(db, kInsertClose,
                                                {close.till,
                                                 close.number,
                                                 close.opened_at,
                                                 close.closed_at,
                                                 user.id,
                                                 user.username,
                                                 close.opening_float,
                                                 close.sales.cash,
                                                 close.sales.card,
                                                 close.refunds.cash,
                                                 close.refunds.card,
                                                 close.expected_cash,
                                                 close.counted_cash,
                                                 close.taken_out,
                                                 close.difference,
                                                 close.note,
                                                 figures.last_payment_id,
                                                 figures.last_invoice_id,
                                                 figures.last_change_id,
                                                 close.counted_as_cash});
    return inserted.lastInsertId().toLongLong();
}

}  // namespace

// Reads everything since the till's last close without writing. The marks are set before the rows
// are read, and the queries stop at them, so a sale that arrives in between is left out of both
// the figures and the stored marks.
ShiftFigures read_open_shift(const QSqlDatabase& db, int till) {
    ShiftFigures figures;
    figures.till = till;
    figures.last_invoice_id = whole(store::query_value(db, kLastInvoice));
    SalesTally tally(figures);
    const bool tables_exist = shift_tables_exist(db);
    // On such a file the number, the payment and change marks and the list of changes keep their
    // defaults; only sales by invoice total can be read.
    if (!tables_exist) {
        add_unpaid_invoices(db, false, figures, older_file_start(db), tally);
    } else {
        const ShiftStart start = open_shift_start(db, till);
        // The new shift takes over where the last one ended: 1000 counted and 800 taken out leave
        // an opening float of 200, and the old closing time becomes the opening time.
        if (start.previous_close_id) {
            QSqlQuery previous =
                store::run_query(db, kPreviousCloseFigures, {*start.previous_close_id});
            if (previous.next()) {
                figures.opening_float = previous.value(0).toDouble();
                figures.opened_at = previous.value(1).toString();
            }
        }
        figures.number = store::query_value(db, kNextNumber, {till}).toLongLong();
        // The newest id may lie below the start if rows were deleted, or be 0 for a till without
        // payments. With a start of 40 and a newest id of 35 the mark stays 40, so it never moves
        // back and the range above 40 is empty.
        figures.last_payment_id = std::max(
            start.after_payment_id, whole(store::query_value(db, kLastPaymentOfTill, {till})));
        figures.last_change_id = std::max(start.after_change_id,
                                          whole(store::query_value(db, kLastChangeOfTill, {till})));
        // The same guard for the invoice mark read at the top; it must come before the two sums
        // below, which use it.
        figures.last_invoice_id = std::max(start.after_invoice_id, figures.last_invoice_id);
        add_paid_invoices(db, figures, start, tally);
        add_unpaid_invoices(db, true, figures, start, tally);
        figures.changes =
            read_till_changes(db, till, start.after_change_id, figures.last_change_id);
        // Runs after the tally, straight on the figures: the cashiers' amounts and the invoice
        // count do not include these changes.
        for (const RecordedChange& change : figures.changes) {
            if (change.kind == kRefundKind) {
                // A refund lowers the drawer, so its amounts are negative: subtracting -50 records
                // a refund of 50. Refunds stay apart from sales.
                figures.refunds.cash -= change.drawer.cash;
                figures.refunds.card -= change.drawer.card;
            } else {
                // Changes that are no refunds correct the sales themselves, up or down.
                figures.sales.cash += change.drawer.cash;
                figures.sales.card += change.drawer.card;
            }
        }
    }
    figures.cashiers = tally.cashiers();
    // Without an earlier close the shift opens with its first dated sale; without one of those it
    // stays empty.
    if (figures.opened_at.isEmpty()) figures.opened_at = tally.first_sale();
    return figures;
}

// Computes the close without storing it. close_shift uses the same function for the row it writes,
// so the preview and the stored close follow the same arithmetic. The id is left for the insert.
DayClose preview_close(const ShiftFigures& figures, const CloseInput& input,
                       const store::CurrentUser& user, const store::Clock& clock) {
    DayClose close;
    close.till = figures.till;
    close.number = figures.number;
    close.opened_at = figures.opened_at;
    close.closed_at = store::local_to_stored(clock.now());
    close.username = user.username;
    // A typed opening float, even 0, replaces the one carried over from the last close. The
    // expected cash below must use this value, not the one in the figures.
    close.opening_float = input.opening_float.value_or(figures.opening_float);
    close.sales = figures.sales;
    close.refunds = figures.refunds;
    close.expected_cash = figures.expected_cash(close.opening_float);
    close.counted_cash = input.counted_cash;
    close.taken_out = input.taken_out;
    // Negative means money is missing: 950 counted against 1000 expected gives -50.
    close.difference = close.counted_cash - close.expected_cash;
    // A null text would bind as NULL; a close without a note stores an empty one.
    close.note = input.note.isNull() ? QStringLiteral("") : input.note.trimmed();
    close.counted_as_cash = figures.counted_as_cash;
    return close;
}

// Returns either a text saying why nothing was closed or the close with its figures. The figures
// are read again here instead of being taken from a preview, so sales made since then are
// included.
std::variant<QString, WrittenClose> close_shift(const QSqlDatabase& db,
                                                const std::optional<store::CurrentUser>& acting,
                                                int session_till, const store::Clock& clock,
                                                const CloseInput& input) {
    if (const std::optional<QString> refusal = input_refusal(input)) return *refusal;
    // The rights, the figures and the insert belong to one transaction. The refusals below return
    // without reaching commit().
    store::Transaction transaction(db);
    // Rights as stored now: another copy may have taken them since the login.
    const std::optional<store::CurrentUser> user = store::stored_user(db, acting);
    if (!user) return store::kNoAccess;
    // Compares with the rights just read from the database; a user who is no admin may close the
    // till of the session alone.
    if (input.till != session_till && !user->admin()) return kOtherTillAdminsOnly;
    // Must come before read_open_shift, which treats a file without these tables as an older one,
    // and before the insert, which needs them.
    ensure_shift_tables(db);
    WrittenClose written;
    written.figures = read_open_shift(db, input.till);
    if (written.figures.empty()) return kNothingToClose;
    written.close = preview_close(written.figures, input, *user, clock);
    try {
        written.close.id = insert_close(db, written.close, written.figures, *user);
    } catch (const store::SqlError& failure) {
        // Two copies closing one till could arrive at the same next number, say 7. The one refused
        // by the unique rule gets a plain answer; other database errors go on to the caller.
        if (store::Dialect::of(db).classify(failure) == store::ErrorKind::UniqueViolation)
            return kClosedElsewhere;
        throw;
    }
    transaction.commit();
    return written;
}

// Gives the session's till to everybody; an admin also gets the tills found in payments and
// closes. The list holds no till twice and, for an admin, is sorted.
QList<int> closable_tills(const QSqlDatabase& db, const store::CurrentUser& user,
                          int session_till) {
    QList<int> tills{session_till};
    if (!user.admin() || !shift_tables_exist(db)) return tills;
    // One index step per till, however many payments there are.
    QVariant next = store::query_value(db, kNextTill, {-1});
    // Asks for the smallest till above the last one found: with tills 1 and 3 the steps are -1, 1,
    // 3 and then NULL. The value rises with every step, so the loop ends.
    while (!next.isNull()) {
        if (!tills.contains(next.toInt())) tills.append(next.toInt());
        next = store::query_value(db, kNextTill, {next});
    }
    // Adds tills that have closes but no payment rows, such as one closed with unpaid invoices
    // alone.
    QSqlQuery closed = store::run_query(db, kClosedTills);
    while (closed.next()) {
        if (!tills.contains(closed.value(0).toInt())) tills.append(closed.value(0).toInt());
    }
    std::sort(tills.begin(), tills.end());
    return tills;
}

// Both bounds are stored times and belong to the range. A file without the drawer's tables has no
// closes, which gives an empty list, not an error.
QList<DayClose> read_closes(const QSqlDatabase& db, const QString& from, const QString& to) {
    QList<DayClose> closes;
    if (!shift_tables_exist(db)) return closes;
    QSqlQuery rows = store::run_query(db, kClosesBetween, {from, to});
    while (rows.next()) closes.append(close_of_row(rows));
    return closes;
}

// The limit of 0.005 on either side matches same_amount, so the rounding remains of a sum are not
// reported: -0.004 gives no word, -0.005 gives the one for a shortage.
QString difference_word(double difference) {
    if (difference <= -0.005) return QStringLiteral("کسری");
    if (difference >= 0.005) return QStringLiteral("اضافه");
    return {};
}

}  // namespace shift
