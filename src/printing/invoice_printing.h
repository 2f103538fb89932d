// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a stored invoice back: its lines, as every screen that shows them reads them, and its
// receipt printed again.
#pragma once

#include "printing/print_dialog.h"
#include "ui/context.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace printing {

// The name a stored line shows when its product has been deleted since the sale.
inline const QString kDeletedProductName = QStringLiteral("(محصول حذف شده)");

// A stored line of an invoice with its figures as stored.
struct StoredLine {
    qint64 item_id = 0;
    qint64 product_id = 0;
    QString product_name;  // the product's current name, or kDeletedProductName
    bool product_missing = false;
    QVariant quantity;
    QVariant unit_price;
    QVariant total_price;
};

// Every line of the invoice in stored order (ascending line id), those of deleted products
// included, so the details, the receipt, the workbook and the editor show the same lines and
// the same sum. Throws SqlError.
QList<StoredLine> read_invoice_lines(const QSqlDatabase& db, qint64 invoice_id);

// Reads the stored invoice, builds its receipt and opens the printer dialog; every failure
// is shown through context.dialogs. `settled` runs once the printing is done with, whatever
// its outcome.
void print_invoice(ui::Context& context, qint64 invoice_id, const PrintSettled& settled = {});

}  // namespace printing
