// SPDX-License-Identifier: GPL-3.0-or-later
// The drawer's shared texts.
#include "shift/shift_texts.h"

#include "shift/day_close.h"
#include "shift/sale_changes.h"
#include "store/bidi_text.h"
#include "store/date_text.h"
#include "store/jalali.h"
#include "store/local_time.h"
#include "store/number_text.h"

#include <QStringList>
#include <cmath>

namespace shift {

// Turns stored times, change kinds and amounts into the text and colours shown to the user.
// drawer_text builds on signed_amount, and both treat an amount under one toman as nothing.
// difference_colour leaves it to difference_word to decide whether there is a difference at all.
QString jalali_moment(const QString& stored) {
    const std::optional<store::LocalDateTime> local = store::stored_to_local(stored);
    if (!local) return stored;
    return store::jalali_date_text(store::to_jalali(local->date)) +
           QStringLiteral(" %1:%2")
               .arg(local->hour, 2, 10, QLatin1Char('0'))
               .arg(local->minute, 2, 10, QLatin1Char('0'));
}

// Any kind other than kRefundKind reads as an edit.
QString change_kind_text(const QString& kind) {
    return kind == kRefundKind ? QStringLiteral("بازگشت") : QStringLiteral("ویرایش");
}

QString signed_amount(double amount) {
    const QString whole = store::group_whole(std::abs(amount));
    // Tested on the unrounded amount, so 0.6 and -0.6 both give a plain "0" without a sign, while
    // -15000 goes on to "-15,000".
    if (std::abs(amount) < 1) return QStringLiteral("0");
    return (amount < 0 ? QStringLiteral("-") : QStringLiteral("+")) + whole;
}

QString drawer_text(const MethodAmounts& drawer) {
    QStringList parts;
    // Each signed amount is isolated, so that its sign stays at its left inside the Persian text.
    if (std::abs(drawer.cash) >= 1)
        parts << QStringLiteral("نقدی ") + store::left_to_right(signed_amount(drawer.cash));
    if (std::abs(drawer.card) >= 1)
        parts << QStringLiteral("کارت ") + store::left_to_right(signed_amount(drawer.card));
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral("، "));
}

QString difference_colour(double difference) {
    // An empty word means the drawer counts as even, so the sign of a tiny remainder does not
    // colour it.
    if (difference_word(difference).isEmpty()) return {};
    return difference < 0 ? kShortageColour : kSurplusColour;
}

}  // namespace shift
