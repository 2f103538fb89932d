// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list model.
#include "records/invoice_list_model.h"

#include "store/date_text.h"
#include "store/local_time.h"
#include "store/number_text.h"
#include "ui/bidi_text.h"

#include <algorithm>
#include <iostream>

namespace records {
namespace {

const char16_t* const kHeadings[InvoiceListModel::kColumns] = {
    u"ID",      u"شماره فاکتور", u"نام مشتری",  u"تلفن مشتری",
    u"مبلغ کل", u"ایجاد کننده",  u"تاریخ ایجاد"};

// Right means the right edge of the cell: without AlignAbsolute the right-to-left layout would
// mirror it to the left.
constexpr Qt::Alignment kCellAlignment = Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute;

QString toman_text(const QString& amount) {
    return ui::isolate_number(amount) + QStringLiteral(" تومان");
}

// The local moment of a stored timestamp in the stored text's own form; a text that is not a
// timestamp is shown as it is.
QString local_timestamp_text(const QVariant& stored) {
    const std::optional<store::LocalDateTime> local = store::stored_to_local(stored.toString());
    return local ? store::timestamp_text(*local) : stored.toString();
}

}  // namespace

QString shown_cell_text(int column, const QString& text) {
    // The id is digits alone and the total isolates its own amount.
    if (column == 0 || column == 4) return text;
    return ui::isolate_auto(text);
}

InvoiceListModel::InvoiceListModel(InvoiceRecords records, QObject* parent, int batch_size)
    : QAbstractTableModel(parent), m_records(std::move(records)), m_batch_size(batch_size) {}

void InvoiceListModel::show_all() { restart(std::nullopt); }

void InvoiceListModel::show_search(const QString& search) { restart(search); }

void InvoiceListModel::restart(std::optional<QString> search) {
    beginResetModel();
    m_rows.clear();
    m_search = std::move(search);
    m_last.reset();
    m_complete = false;
    try {
        m_rows = read_next_batch();
    } catch (...) {
        m_complete = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

QList<ListedInvoice> InvoiceListModel::read_next_batch() {
    // The first batch fills the screen at once; later ones grow with the rows already read (up
    // to 16 first batches), so scrolling far down takes fewer steps.
    const int size =
        std::clamp(static_cast<int>(m_rows.size() / 2), m_batch_size, m_batch_size * 16);
    QList<ListedInvoice> batch = m_records.read_batch(m_search, m_last, size);
    if (batch.size() < size) m_complete = true;
    if (!batch.isEmpty()) m_last = ListPosition{batch.back().created_date, batch.back().id};
    return batch;
}

QString InvoiceListModel::cell_text(const ListedInvoice& invoice, int column) const {
    // The full list shows whole tomans and the local Jalali day; the search results show the
    // total with its decimals and the local date and time.
    const bool searched = m_search.has_value();
    switch (column) {
        case 0:
            return QString::number(invoice.id);
        case 1:
            return invoice.invoice_number;
        case 2:
            return invoice.customer_name.toString();
        case 3:
            return invoice.customer_phone.toString();
        case 4:
            return toman_text(searched ? store::group_decimal(invoice.total_amount)
                                       : store::group_whole(invoice.total_amount.toDouble()));
        case 5:
            return invoice.creator;
        case 6:
            return searched ? local_timestamp_text(invoice.created_date)
                            : store::to_local_jalali(invoice.created_date).toString();
        default:
            return {};
    }
}

QStringList InvoiceListModel::row_texts(int row) const {
    QStringList texts;
    for (int column = 0; column < kColumns; ++column) texts << cell_text(m_rows.at(row), column);
    return texts;
}

int InvoiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int InvoiceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    if (role == Qt::DisplayRole) {
        return shown_cell_text(index.column(), cell_text(m_rows[index.row()], index.column()));
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kCellAlignment);
    return {};
}

QVariant InvoiceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf16(kHeadings[section]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kCellAlignment);
    return {};
}

bool InvoiceListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !m_complete;
}

void InvoiceListModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || m_complete) return;
    try {
        const QList<ListedInvoice> added = read_next_batch();
        if (added.isEmpty()) return;
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(added.size()) - 1);
        m_rows.append(added);
        endInsertRows();
    } catch (const std::exception& failure) {
        // The view asks for more as it scrolls; a failed read ends the list where it is.
        m_complete = true;
        std::cerr << "Exception in load_invoices: " << failure.what() << std::endl;
    }
}

}  // namespace records
