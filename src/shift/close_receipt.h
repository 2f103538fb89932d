// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the day (and the X report during it) as a receipt, in the invoice receipt's
// narrow style.
#pragma once

#include "shift/day_close.h"
#include "store/cafe_settings.h"

#include <QString>

namespace shift {

enum class CloseReceiptKind { Close, Interim };

// The receipt's lines joined by line feeds: the close's number (the number it would take, for
// the X report), its Jalali date and time, the figures, the sales per cashier, the difference,
// the edits and refunds of the shift and a line to sign.
QString close_receipt_text(CloseReceiptKind kind, const DayClose& close,
                           const ShiftFigures& figures, const store::CafeSettings& settings);

// The print job's name: "بستن صندوق {number}" or "گزارش میانی".
QString close_document_name(CloseReceiptKind kind, const DayClose& close);

}  // namespace shift
