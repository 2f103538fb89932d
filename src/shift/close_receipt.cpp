// SPDX-License-Identifier: GPL-3.0-or-later
// Laying out the close's receipt.
#include "shift/close_receipt.h"

#include "printing/receipt_text.h"
#include "shift/shift_texts.h"
#include "store/number_text.h"

#include <QStringList>
#include <cmath>

namespace shift {
namespace {

// Builds the printed text of a close, or of an interim report, and the name of its print job.
// close_receipt_text takes finished figures from DayClose and ShiftFigures, appends one text line
// after another to a list and joins them at the end, so the order of the appends is the order on
// paper. It reads no database and changes none of its arguments. Sections without content are left
// out together with their closing rule, so two rules never stand next to each other around an
// empty section.
const QString kRule(19, QLatin1Char('='));

QString amount(double value) { return store::group_whole(value); }

// A number of six characters or fewer comes back whole; "1403000123" becomes "000123".
QString last_six(const QString& number) { return number.right(6); }

}  // namespace

QString close_receipt_text(CloseReceiptKind kind, const DayClose& close,
                           const ShiftFigures& figures, const store::CafeSettings& settings) {
    using printing::receipt_info_line;
    const bool interim = kind == CloseReceiptKind::Interim;
    QStringList lines = printing::receipt_heading(
        interim ? QStringLiteral(" ꙰   گزارش میانی   ꙰") : QStringLiteral(" ꙰   بستن صندوق   ꙰"),
        settings);
    // An interim report gets no number line, because no close has been written under that number.
    if (!interim)
        lines << receipt_info_line(QStringLiteral("شماره بستن"), QString::number(close.number));
    if (close.till != 0)
        lines << receipt_info_line(QStringLiteral("صندوق"), QString::number(close.till));
    // The start is empty when neither an earlier close nor a dated sale gave one; the line is then
    // dropped.
    if (!close.opened_at.isEmpty())
        lines << receipt_info_line(QStringLiteral("از"), jalali_moment(close.opened_at));
    lines << receipt_info_line(QStringLiteral("تا"), jalali_moment(close.closed_at))
          << receipt_info_line(QStringLiteral("کاربر"), close.username) << kRule
          << receipt_info_line(QStringLiteral("موجودی اول روز"), amount(close.opening_float))
          << receipt_info_line(QStringLiteral("فروش نقدی"), amount(close.sales.cash))
          << receipt_info_line(QStringLiteral("فروش کارتی"), amount(close.sales.card))
          << receipt_info_line(QStringLiteral("بازگشت نقدی"), amount(close.refunds.cash))
          << receipt_info_line(QStringLiteral("بازگشت کارتی"), amount(close.refunds.card))
          << receipt_info_line(QStringLiteral("نقد مورد انتظار"), amount(close.expected_cash))
          << receipt_info_line(QStringLiteral("نقد شمارش شده"), amount(close.counted_cash));
    const QString word = difference_word(close.difference);
    // The word already says short or over, so the amount is printed without its sign: -50 prints
    // as the shortage word and 50. Without a word, the neutral label stands in front.
    lines << receipt_info_line(word.isEmpty() ? QStringLiteral("اختلاف") : word,
                               amount(std::abs(close.difference)))
          << receipt_info_line(QStringLiteral("برداشت"), amount(close.taken_out)) << kRule;
    if (!figures.cashiers.isEmpty()) {
        lines << QStringLiteral("فروش به تفکیک کاربر");
        for (const CashierSales& cashier : figures.cashiers) {
            lines << receipt_info_line(
                cashier.username,
                QStringLiteral("%1 / %2").arg(cashier.invoice_count).arg(amount(cashier.amount)));
        }
        lines << kRule;
    }
    if (!figures.changes.isEmpty()) {
        lines << QStringLiteral("ویرایش و بازگشت این نوبت");
        for (const RecordedChange& change : figures.changes) {
            // The signed total of cash and card shows which way the change moved the drawer; a
            // refund that paid out 50 counts as -50.
            lines << receipt_info_line(
                change_kind_text(change.kind) + QLatin1Char(' ') + last_six(change.invoice_number),
                signed_amount(change.drawer.total()));
        }
        lines << kRule;
    }
    // Tells the signer that some sales were taken at their full total as cash instead of from
    // matching payments.
    if (close.counted_as_cash > 0) {
        lines << QStringLiteral("%1 فاکتور بی‌پرداخت ثبت‌شده")
                     .arg(close.counted_as_cash)
              << QStringLiteral("با مبلغ کل، نقدی حساب شد");
    }
    if (!close.note.isEmpty()) lines << receipt_info_line(QStringLiteral("یادداشت"), close.note);
    lines << QString() << QStringLiteral("امضا: ____________") << QString();
    return lines.join(QLatin1Char('\n'));
}

QString close_document_name(CloseReceiptKind kind, const DayClose& close) {
    if (kind == CloseReceiptKind::Interim) return QStringLiteral("گزارش میانی");
    return QStringLiteral("بستن صندوق ") + QString::number(close.number);
}

}  // namespace shift
