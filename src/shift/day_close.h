// SPDX-License-Identifier: GPL-3.0-or-later
// The close of a till's day: the figures of its open shift, and writing the numbered close.
#pragma once

#include "shift/sale_changes.h"
#include "store/cafe_settings.h"
#include "store/clock.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <variant>

namespace shift {

inline const QString kNothingToClose = QStringLiteral("از آخرین بستن صندوق فروشی ثبت نشده است");
inline const QString kOtherTillAdminsOnly = QStringLiteral(
    "فقط مدیر سیستم می‌تواند صندوق دیگری را ببندد");
inline const QString kClosedElsewhere = QStringLiteral(
    "این صندوق هم‌زمان در جای دیگری بسته شد؛ ارقام را "
    "دوباره "
    "ببینید");
inline const QString kNegativeAmount =
    QStringLiteral("مبلغ نمی‌تواند منفی باشد");
inline const QString kTakenOutTooMuch = QStringLiteral("مبلغ برداشت بیشتر از موجودی شمارش شده است");

struct CashierSales {
    QString username;
    int invoice_count = 0;
    double amount = 0.0;
};

// What the open shift of a till holds so far.
struct ShiftFigures {
    int till = 0;
    qint64 number = 1;           // the number its close will take
    QString opened_at;           // stored UTC text: the previous close, or the shift's first sale
    double opening_float = 0.0;  // the previous close's counted cash less what was taken out
    MethodAmounts sales;         // the sales of the shift, and the edits of closed shifts' sales
    MethodAmounts refunds;       // paid back, as positive amounts
    int invoice_count = 0;
    // Invoices without payment rows, or whose payments no longer add up to their total: each
    // is counted by its total as cash.
    int counted_as_cash = 0;
    QList<CashierSales> cashiers;
    QList<RecordedChange> changes;  // the edits and refunds made at this till in the shift
    qint64 last_payment_id = 0;
    qint64 last_invoice_id = 0;
    qint64 last_change_id = 0;

    bool empty() const { return invoice_count == 0 && changes.isEmpty(); }
    // Cash the drawer should hold with `opening` as its float.
    double expected_cash(double opening) const { return opening + sales.cash - refunds.cash; }
};

// The figures of the open shift of `till`; on a file without the drawer's tables, its
// invoices as cash. Throws SqlError.
ShiftFigures read_open_shift(const QSqlDatabase& db, int till);

// What the user typed at the close.
struct CloseInput {
    int till = 0;
    std::optional<double> opening_float;  // nothing: the figures' default
    double counted_cash = 0.0;
    double taken_out = 0.0;
    QString note;
};

// A close as it is stored.
struct DayClose {
    qint64 id = 0;
    int till = 0;
    qint64 number = 0;
    QString opened_at;
    QString closed_at;  // stored UTC text
    QString username;
    double opening_float = 0.0;
    MethodAmounts sales;
    MethodAmounts refunds;
    double expected_cash = 0.0;
    double counted_cash = 0.0;
    double taken_out = 0.0;
    double difference = 0.0;  // counted less expected: below zero a shortage, above a surplus
    QString note;
    int counted_as_cash = 0;
};

// The close of the figures with what was typed, as it would be written now; the X report.
DayClose preview_close(const ShiftFigures& figures, const CloseInput& input,
                       const store::CurrentUser& user, const store::Clock& clock);

// Reads the open shift again and writes its close in one transaction, numbered after the
// highest close of the till. Any user closes the session's till, administrators any till. A
// close of the same till written meanwhile by another copy takes the number first; this one is
// then refused with kClosedElsewhere.
// Returns the refusal, or the close with the figures it was made from. Throws SqlError, with
// nothing written.
struct WrittenClose {
    DayClose close;
    ShiftFigures figures;
};
std::variant<QString, WrittenClose> close_shift(const QSqlDatabase& db,
                                                const std::optional<store::CurrentUser>& acting,
                                                int session_till, const store::Clock& clock,
                                                const CloseInput& input);

// The tills a user may close: the session's, and for an administrator every till the file
// knows of. Throws SqlError.
QList<int> closable_tills(const QSqlDatabase& db, const store::CurrentUser& user, int session_till);

// The closes whose closed_at lies in [from, to] (stored UTC texts), in the order they were
// made. Throws SqlError.
QList<DayClose> read_closes(const QSqlDatabase& db, const QString& from, const QString& to);

// "کسری" for a shortage, "اضافه" for a surplus, nothing when the drawer is even.
QString difference_word(double difference);

}  // namespace shift
