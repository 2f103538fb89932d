// SPDX-License-Identifier: GPL-3.0-or-later
// A report table as a workbook: the headings, then the rows as displayed, whole numbers as
// number cells.
#pragma once

#include "store/clock.h"
#include "workbook/workbook_writer.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace reports {

inline const QString kReportSheetTitle = QStringLiteral("گزارش");

// A displayed value as a workbook cell: a whole number of 64 bits (optional sign, digits of any
// script, blanks U+0020 around) becomes that number, anything else stays text.
QVariant workbook_cell(const QString& text);

workbook::WorkbookWriter build_report_workbook(const QStringList& headings,
                                               const QList<QStringList>& rows);

// "{prefix}_{YYYYMMDD_HHMMSS}" of the local moment.
QString report_file_name(const QString& prefix, const store::LocalDateTime& now);

}  // namespace reports
