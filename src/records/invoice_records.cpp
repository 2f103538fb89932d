// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and rewriting stored invoices.
#include "records/invoice_records.h"

#include "shift/sale_changes.h"
#include "store/customer_names.h"
#include "store/dialect.h"
#include "store/invoice_reading.h"
#include "store/sql.h"
#include "store/stored_user.h"
#include "store/transaction.h"

#include <QSqlQuery>

namespace records {
namespace {

const QString kCreator = QStringLiteral("SELECT created_by FROM invoices WHERE id = ?");

// The header's figures an edit starts from. A save reads them again in its transaction; on a
// server it locks the row first, so no other till can save between the comparison and the write
// (on the file a save that another connection commits in between makes this one's first write
// fail, as its snapshot is stale).
#define EDITED_HEADER \
    "SELECT customer_name, customer_phone, total_amount, created_by FROM invoices WHERE id = ?"
const QString kEditedHeader = QStringLiteral(EDITED_HEADER);
const QString kEditedHeaderLocked = QStringLiteral(EDITED_HEADER " FOR UPDATE");
#undef EDITED_HEADER

const QString kUpdateHeader = QStringLiteral(R"(
UPDATE invoices SET customer_name = ?, customer_phone = ?, total_amount = ? WHERE id = ?)");

const QString kDeleteLines = QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = ?");

LoadedInvoice loaded_state(const QVariantList& header, const QList<EditedLine>& lines) {
    LoadedInvoice loaded{header, {}};
    for (const EditedLine& edited : lines) {
        loaded.lines.append({edited.item_id.value_or(0), edited.line.product_id,
                             edited.line.quantity, edited.line.unit_price,
                             edited.line.total_price});
    }
    return loaded;
}

}  // namespace

InvoiceRecords::InvoiceRecords(QSqlDatabase db, const store::Session& session)
    : m_db(std::move(db)), m_session(session) {}

QList<ListedInvoice> InvoiceRecords::read_batch(const std::optional<QString>& search,
                                                const std::optional<ListPosition>& after,
                                                int limit) const {
    return read_list_page(m_db, search, after, limit);
}

QList<sales::InvoiceLine> InvoiceRecords::read_detail_lines(qint64 invoice_id) const {
    QList<sales::InvoiceLine> lines;
    for (const EditedLine& edited : read_lines(invoice_id)) lines.append(edited.line);
    return lines;
}

QVariantList InvoiceRecords::read_header(qint64 invoice_id, bool lock) const {
    const QString& sql =
        lock ? store::Dialect::of(m_db).twin(kEditedHeader, kEditedHeaderLocked) : kEditedHeader;
    QSqlQuery query = store::run_query(m_db, sql, {invoice_id});
    QVariantList header;
    if (query.next()) {
        for (int column = 0; column < 4; ++column) header << query.value(column);
    }
    return header;
}

QList<EditedLine> InvoiceRecords::read_lines(qint64 invoice_id) const {
    QList<EditedLine> lines;
    for (const store::StoredLine& stored : store::read_invoice_lines(m_db, invoice_id)) {
        EditedLine edited;
        edited.item_id = stored.item_id;
        edited.product_missing = stored.product_missing;
        edited.line = {stored.product_id, stored.product_name, stored.quantity.toLongLong(),
                       stored.unit_price.toDouble(), stored.total_price.toDouble()};
        lines.append(edited);
    }
    return lines;
}

QString InvoiceRecords::edit_refusal(qint64 invoice_id) const {
    // Another copy of the program may have deleted the account or taken its rights since the
    // login, so the stored row decides, not the session.
    const std::optional<store::CurrentUser> user = store::stored_user(m_db, m_session.current_user);
    if (!user) return kOwnershipRefusal;
    if (!user->admin()) {
        const QVariant created_by = store::query_value(m_db, kCreator, {invoice_id});
        if (created_by.isNull() || created_by.toLongLong() != user->id) return kOwnershipRefusal;
    }
    // A refund paid the whole invoice back; changing it now would change what was refunded.
    if (shift::is_refunded(m_db, invoice_id)) return shift::kRefundedNotEditable;
    return {};
}

EditableInvoice InvoiceRecords::read_for_edit(qint64 invoice_id) const {
    EditableInvoice invoice;
    const QVariantList header = read_header(invoice_id, false);
    if (!header.isEmpty()) {
        invoice.customer_name = header[0].toString();
        invoice.customer_phone = header[1].toString();
        invoice.total_amount = header[2].toDouble();
    }
    invoice.lines = read_lines(invoice_id);
    invoice.loaded = loaded_state(header, invoice.lines);
    invoice.payment = sales::payment_of_rows(
        store::read_invoice_payments(m_db, invoice_id, invoice.total_amount).rows);
    return invoice;
}

std::variant<QString, SavedEdit> InvoiceRecords::save_edited_invoice(
    qint64 invoice_id, const LoadedInvoice& loaded, const QString& typed_name,
    const QString& typed_phone, const QList<EditedLine>& lines,
    const std::optional<sales::Payment>& payment) const {
    if (lines.isEmpty()) return sales::kEmptyInvoice;
    // The stored rows and the right are read in the transaction that writes, so neither can
    // change in between.
    store::Transaction transaction(m_db);
    const QVariantList stored = read_header(invoice_id, true);
    if (stored.isEmpty() || loaded_state(stored, read_lines(invoice_id)) != loaded) {
        return kChangedElsewhere;
    }
    const QString refusal = edit_refusal(invoice_id);
    if (!refusal.isEmpty()) return refusal;

    QList<sales::InvoiceLine> plain;
    for (const EditedLine& edited : lines) plain.append(edited.line);
    // A total that overflowed would be stored as a figure no screen can show or sum.
    if (!sales::amounts_finite(plain)) return sales::kAmountTooLarge;

    SavedEdit saved;
    for (const EditedLine& edited : lines) saved.total_amount += edited.line.total_price;
    saved.customer_name = store::standard_customer_name(typed_name);
    // An empty phone is stored as an empty text, never as a missing value.
    const QString phone = typed_phone.isNull() ? QStringLiteral("") : typed_phone;

    // The invoice as it stood, for its change row.
    const shift::InvoiceSnapshot before = shift::take_snapshot(m_db, invoice_id);
    // A new total is paid as the payments say, never left to disagree with them.
    const double stored_total = stored[2].toDouble();
    std::optional<QList<store::PaymentRow>> payments;
    if (saved.total_amount != stored_total) {
        const sales::Payment paid = payment.value_or(sales::payment_of_rows(
            store::read_invoice_payments(m_db, invoice_id, stored_total).rows));
        auto rows = sales::payment_rows(paid, saved.total_amount);
        if (const auto* refusal = std::get_if<QString>(&rows)) return *refusal;
        payments = std::get<QList<store::PaymentRow>>(std::move(rows));
    }

    const QSqlQuery header = store::run_query(
        m_db, kUpdateHeader, {saved.customer_name, phone, saved.total_amount, invoice_id});
    // Lines written for an invoice that is gone would belong to nobody.
    if (header.numRowsAffected() != 1) throw store::SqlError(QStringLiteral("فاکتور پیدا نشد"));
    store::run_query(m_db, kDeleteLines, {invoice_id});
    sales::insert_invoice_lines(m_db, invoice_id, plain);
    // The payments first: the change row counts what they moved.
    if (payments) sales::replace_payments(m_db, invoice_id, m_session.till, *payments);
    shift::record_edit(m_db, before, *store::stored_user(m_db, m_session.current_user),
                       m_session.till);
    transaction.commit();
    return saved;
}

}  // namespace records
