// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the invoice records: reading the list in batches, an invoice's lines, who may
// edit an invoice, and writing an edited invoice in one transaction.
#pragma once

#include "records/invoice_list_reads.h"
#include "sales/invoice_store.h"
#include "sales/payment.h"
#include "store/cafe_settings.h"
#include "store/invoice_reading.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <optional>
#include <variant>

namespace records {

inline const QString kOwnershipRefusal = QStringLiteral(
    "شما فقط می‌توانید فاکتورهای خود را ویرایش کنید");

// The header cells of the single-invoice workbook.
using InvoiceHeader = store::StoredInvoiceHeader;

// A line of the editing dialog: a stored line keeps its id, a line added in the dialog has
// none. `product_missing` marks a stored line whose product row is gone.
struct EditedLine {
    sales::InvoiceLine line;
    std::optional<qint64> item_id;
    bool product_missing = false;
};

struct EditableInvoice {
    QString customer_name;  // empty when the stored value is missing
    QString customer_phone;
    QList<EditedLine> lines;
    double total_amount = 0.0;  // as stored
    // How it was paid, which a new total is paid by unless told otherwise.
    sales::Payment payment;
};

// What a successful save wrote.
struct SavedEdit {
    QString customer_name;  // the default applied
    double total_amount = 0.0;
};

class InvoiceRecords {
  public:
    InvoiceRecords(QSqlDatabase db, const store::Session& session);

    const QSqlDatabase& database() const { return m_db; }

    // read_list_page on the screen's connection. Throws SqlError.
    QList<ListedInvoice> read_batch(const std::optional<QString>& search,
                                    const std::optional<ListPosition>& after, int limit) const;

    // Every line of the invoice in stored order, with the products' current names; a line
    // whose product is gone keeps its figures under store::kDeletedProductName. Throws
    // SqlError.
    QList<sales::InvoiceLine> read_detail_lines(qint64 invoice_id) const;

    // The refusal shown when the logged-in user may not edit the invoice, or an empty text:
    // administrators edit every invoice, anybody else only the invoices they created, and
    // nobody a refunded one.
    QString edit_refusal(qint64 invoice_id) const;

    // The customer fields and the lines of read_detail_lines with their ids (a line of a deleted
    // product is kept on save). Throws SqlError.
    EditableInvoice read_for_edit(qint64 invoice_id) const;

    // Writes the customer fields, replaces every line of the invoice and records the change
    // (invoice_changes), in one transaction. When the total changes, the payments are rewritten
    // in the same transaction to add up to the new total: by `payment`, or else by the methods
    // they had. Returns the refusal (no lines, not the user's invoice, a payment the rule
    // refuses) or what was written; any failure reaches the caller as SqlError with the
    // transaction rolled back.
    std::variant<QString, SavedEdit> save_edited_invoice(
        qint64 invoice_id, const QString& typed_name, const QString& typed_phone,
        const QList<EditedLine>& lines,
        const std::optional<sales::Payment>& payment = std::nullopt) const;

  private:
    QList<EditedLine> read_lines(qint64 invoice_id) const;

    QSqlDatabase m_db;
    const store::Session& m_session;
};

}  // namespace records
