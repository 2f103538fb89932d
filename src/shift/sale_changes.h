// SPDX-License-Identifier: GPL-3.0-or-later
// Every change to a sale on record: the edit and the refund rows of invoice_changes, what they
// move in the drawer, and reading them back.
#pragma once

#include "store/cafe_settings.h"
#include "store/invoice_payments.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace shift {

// The method texts stored in invoice_payments, which other programs may read.
inline const QString kCash = store::kCashCode;
inline const QString kCard = store::kCardCode;

inline const QString kEditKind = QStringLiteral("edit");
inline const QString kRefundKind = QStringLiteral("refund");

inline const QString kRefundTitle = QStringLiteral("بازگشت فاکتور");
inline const QString kRefundAdminsOnly = QStringLiteral(
    "فقط مدیر سیستم می‌تواند فاکتور را بازگشت دهد");
inline const QString kRefundNeedsReason = QStringLiteral("لطفاً دلیل بازگشت را وارد کنید");
inline const QString kAlreadyRefunded = QStringLiteral("این فاکتور قبلاً بازگشت داده شده است");
inline const QString kRefundedNotEditable =
    QStringLiteral("فاکتور بازگشت داده شده قابل ویرایش نیست");
inline const QString kInvoiceGone = QStringLiteral("فاکتور پیدا نشد");

// An amount by the drawer's two methods, in tomans.
struct MethodAmounts {
    double cash = 0.0;
    double card = 0.0;
    double total() const { return cash + card; }
    friend bool operator==(const MethodAmounts&, const MethodAmounts&) = default;
};

// How the invoice was paid: its payment rows by method when they add up to its total, or
// otherwise (no rows: an older file or another program's sale; rows another program changed)
// its total as cash, marked as such. Throws SqlError.
struct PaidAmounts {
    MethodAmounts amounts;
    bool counted_as_cash = false;
};
PaidAmounts paid_amounts(const QSqlDatabase& db, qint64 invoice_id);

// The invoice as a change row keeps it, before a change is written: its fixed keys
// customer_name, customer_phone, total_amount and lines, how it was paid, and whether the shift
// that counted its sale has been closed since.
struct InvoiceSnapshot {
    qint64 invoice_id = 0;
    QJsonObject state;
    PaidAmounts paid;
    bool shift_closed = false;
};
// Throws SqlError; an invoice that is gone is refused with kInvoiceGone as the failure's text.
InvoiceSnapshot take_snapshot(const QSqlDatabase& db, qint64 invoice_id);

// Whether the invoice has been refunded. Throws SqlError.
bool is_refunded(const QSqlDatabase& db, qint64 invoice_id);

// Writes the edit row of an invoice the caller has just rewritten in its transaction, from the
// snapshot taken before. When the sale's shift is closed already, the change of what was paid
// counts, by method, in the current shift of `till`; otherwise the payments themselves carry it.
// Throws SqlError.
void record_edit(const QSqlDatabase& db, const InvoiceSnapshot& before,
                 const store::CurrentUser& editor, int till);

// Refunds the whole invoice at `till` in one transaction: the refund row with the reason, the
// amount paid back by method taken from the shift of `till`. Administrators only (as stored
// now), once per invoice, with a reason. Returns the refusal, or nothing when it was written.
// Throws SqlError, with nothing written.
std::optional<QString> refund_invoice(const QSqlDatabase& db,
                                      const std::optional<store::CurrentUser>& acting_user,
                                      int till, qint64 invoice_id, const QString& reason);

// A change row as the invoice details and the close show it.
struct RecordedChange {
    qint64 id = 0;
    qint64 invoice_id = 0;
    QString invoice_number;
    QString kind;
    QString changed_at;  // stored UTC text
    QString username;
    int till = 0;
    double total_before = 0.0;
    double total_after = 0.0;
    MethodAmounts drawer;  // what it moved in the drawer of its shift
    QString reason;
};

// The invoice's changes, oldest first; none on a file without the table. Throws SqlError.
QList<RecordedChange> read_invoice_changes(const QSqlDatabase& db, qint64 invoice_id);

// The changes made at `till` with ids in (after_id, up_to_id], oldest first. Throws SqlError.
QList<RecordedChange> read_till_changes(const QSqlDatabase& db, int till, qint64 after_id,
                                        qint64 up_to_id);

// The refund reasons of those of the given invoices that were refunded. Throws SqlError.
QHash<qint64, QString> refund_reasons(const QSqlDatabase& db, const QList<qint64>& invoice_ids);

}  // namespace shift
