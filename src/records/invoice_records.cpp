// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and rewriting stored invoices.
#include "records/invoice_records.h"

#include "shift/sale_changes.h"
#include "store/customer_names.h"
#include "store/invoice_reading.h"
#include "store/sql.h"
#include "store/stored_user.h"
#include "store/transaction.h"

#include <QSqlQuery>

namespace records {
namespace {

const QString kCreator = QStringLiteral("SELECT created_by FROM invoices WHERE id = ?");

const QString kCustomer =
    QStringLiteral("SELECT customer_name, customer_phone, total_amount FROM invoices WHERE id = ?");

const QString kStoredTotal = QStringLiteral("SELECT total_amount FROM invoices WHERE id = ?");

const QString kUpdateHeader = QStringLiteral(R"(
UPDATE invoices SET customer_name = ?, customer_phone = ?, total_amount = ? WHERE id = ?)");

const QString kDeleteLines = QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = ?");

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
    QSqlQuery customer = store::run_query(m_db, kCustomer, {invoice_id});
    if (customer.next()) {
        invoice.customer_name = customer.value(0).toString();
        invoice.customer_phone = customer.value(1).toString();
        invoice.total_amount = customer.value(2).toDouble();
    }
    invoice.lines = read_lines(invoice_id);
    invoice.payment = sales::payment_of_rows(
        store::read_invoice_payments(m_db, invoice_id, invoice.total_amount).rows);
    return invoice;
}

std::variant<QString, SavedEdit> InvoiceRecords::save_edited_invoice(
    qint64 invoice_id, const QString& typed_name, const QString& typed_phone,
    const QList<EditedLine>& lines, const std::optional<sales::Payment>& payment) const {
    if (lines.isEmpty()) return sales::kEmptyInvoice;
    // The right is read in the transaction that writes, so it cannot change in between.
    store::Transaction transaction(m_db);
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
    const double stored_total = store::query_value(m_db, kStoredTotal, {invoice_id}).toDouble();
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
