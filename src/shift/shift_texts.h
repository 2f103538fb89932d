// SPDX-License-Identifier: GPL-3.0-or-later
// Texts the drawer's screens, receipt and workbook share: moments, change kinds, amounts.
#pragma once

#include "shift/sale_changes.h"

#include <QString>

namespace shift {

// A stored UTC timestamp as the local Jalali date and time, "1404/08/01 15:30"; a text that is
// not a timestamp comes back unchanged.
QString jalali_moment(const QString& stored);

// "ویرایش" for an edit, "بازگشت" for a refund.
QString change_kind_text(const QString& kind);

// An amount in whole tomans with its sign when it is not zero: "+20,000", "-15,000", "0".
QString signed_amount(double amount);

// What a change moved in the drawer, by method, as a screen shows it: "نقدی -30,000",
// "کارت +5,000" (each amount in a left-to-right isolate), both joined by "، ", or "-" when it
// moved nothing (the sale's own shift was still open).
QString drawer_text(const MethodAmounts& drawer);

// A shortage is drawn in red, a surplus in green; an even drawer in the text's own colour
// (an empty name).
inline const QString kShortageColour = QStringLiteral("#c62828");
inline const QString kSurplusColour = QStringLiteral("#2e7d32");
QString difference_colour(double difference);

}  // namespace shift
