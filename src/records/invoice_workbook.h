// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook of one invoice: its header, its lines and their sum on one sheet.
#pragma once

#include "records/invoice_records.h"
#include "store/clock.h"
#include "workbook/workbook_writer.h"

#include <QList>
#include <optional>

namespace records {

// The sheet "فاکتور {invoice_number}": title rows, the header cells, the line rows (name as
// text, the figures as numbers) and the total row. `total` is the sum of the lines; nothing
// stands for the sum over no lines, the whole number 0.
workbook::WorkbookWriter invoice_workbook(const InvoiceHeader& header,
                                          const QList<sales::InvoiceLine>& lines,
                                          const std::optional<double>& total,
                                          const QString& cafe_name);

// "فاکتور_{invoice_number}_{YYYYMMDD_HHMMSS}" at the local moment.
QString suggested_workbook_name(const QString& invoice_number, const store::LocalDateTime& now);

// The workbook of a stored invoice and the file name it is offered under.
struct InvoiceWorkbookFile {
    workbook::WorkbookWriter book;
    QString suggested_name;
};

// Reads the invoice's header again and builds the workbook of the given lines and their sum,
// named at the local moment `now`. Throws SqlError, "فاکتور پیدا نشد" when the invoice or its
// creator is missing.
InvoiceWorkbookFile stored_invoice_workbook(const QSqlDatabase& db, const QString& cafe_name,
                                            const store::LocalDateTime& now, qint64 invoice_id,
                                            const QList<sales::InvoiceLine>& lines);

}  // namespace records
