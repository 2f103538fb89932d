// SPDX-License-Identifier: GPL-3.0-or-later
// The close of the day (or the X report) as a workbook of one sheet.
#pragma once

#include "shift/day_close.h"
#include "store/clock.h"
#include "workbook/workbook_writer.h"

#include <QString>

namespace shift {

// The same figures as the receipt, one to a row: label, amount.
workbook::WorkbookWriter close_workbook(const DayClose& close, const ShiftFigures& figures,
                                        bool interim, const QString& cafe_name);

// The suggested file name, "بستن_صندوق_{number}_{YYYYMMDD_HHMMSS}", or "گزارش_میانی_..." for the X
// report.
QString close_workbook_name(const DayClose& close, bool interim, const store::LocalDateTime& now);

}  // namespace shift
