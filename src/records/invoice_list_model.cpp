// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice list model.
#include "records/invoice_list_model.h"

#include "shift/sale_changes.h"
#include "store/background_query.h"
#include "store/date_text.h"
#include "store/local_time.h"
#include "store/number_text.h"
#include "store/sql.h"
#include "ui/bidi_text.h"

#include <QBrush>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <limits>
#include <mutex>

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

// Carries what a worker finds to the screen's thread: finds made while a hand-over waits in the
// screen's queue join it, so the screen takes them in one go however fast they come, and none
// waits for a later find. What reaches a model that is gone is dropped.
template <typename Found>
class ScreenRelay {
  public:
    using Apply = std::function<void(InvoiceListModel&, const Found&)>;

    ScreenRelay(const QPointer<InvoiceListModel>& model, Apply apply)
        : m_shared(std::make_shared<Shared>(model, std::move(apply))) {}

    // For the worker: `merge` adds the new finds to those waiting.
    template <typename Merge>
    void offer(Merge merge) const {
        const std::lock_guard lock(m_shared->mutex);
        merge(m_shared->waiting);
        if (m_shared->posted) return;
        m_shared->posted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [shared = m_shared] { shared->hand_over(); },
            Qt::QueuedConnection);
    }

  private:
    struct Shared {
        Shared(const QPointer<InvoiceListModel>& model, Apply apply)
            : model(model), apply(std::move(apply)) {}
        void hand_over() {
            Found found;
            {
                const std::lock_guard lock(mutex);
                std::swap(found, waiting);
                posted = false;
            }
            if (model) apply(*model, found);
        }

        const QPointer<InvoiceListModel> model;
        const Apply apply;
        std::mutex mutex;
        Found waiting;
        bool posted = false;
    };
    std::shared_ptr<Shared> m_shared;
};

struct CountProgress {
    QList<ListPosition> positions;
    qint64 counted = 0;
};

}  // namespace

QString shown_cell_text(int column, const QString& text) {
    // The id is digits alone and the total isolates its own amount.
    if (column == 0 || column == 4) return text;
    return ui::isolate_auto(text);
}

InvoiceListModel::InvoiceListModel(InvoiceRecords records, QObject* parent, int page_rows)
    : QAbstractTableModel(parent), m_records(std::move(records)), m_page_rows(page_rows) {}

InvoiceListModel::~InvoiceListModel() {
    if (m_cancel) m_cancel->cancel();
}

void InvoiceListModel::begin_restart(std::optional<QString> search) {
    if (m_cancel) m_cancel->cancel();
    m_cancel.reset();
    ++m_generation;
    beginResetModel();
    m_search = std::move(search);
    m_rows = 0;
    m_complete = true;
    m_page_ends.clear();
    m_streamed_ids.clear();
    m_streamed_ids.shrink_to_fit();
    m_unmet.clear();
    m_arrived.clear();
    m_refund_reasons.clear();
    m_counted = 0;
    m_step_scheduled = false;
    m_worker_done = false;
    m_worker_error.clear();
    m_pages.clear();
    m_page_use.clear();
    m_unreadable_pages.clear();
}

void InvoiceListModel::show_all() {
    begin_restart(std::nullopt);
    try {
        QList<ListedInvoice> first =
            read_list_page(m_records.database(), std::nullopt, std::nullopt, m_page_rows);
        m_rows = static_cast<int>(first.size());
        m_complete = m_rows < m_page_rows;
        hold_page(0, std::move(first));
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
    if (!m_complete) start_count();
}

void InvoiceListModel::show_search(const QString& search) {
    begin_restart(search);
    try {
        m_unmet = read_number_matches(m_records.database(), search, kMostNumberMatches);
        m_rows = static_cast<int>(m_unmet.size());
        m_complete = false;
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
    start_stream(search);
}

void InvoiceListModel::start_count() {
    const int generation = m_generation;
    const ScreenRelay<CountProgress> relay(
        this, [generation](InvoiceListModel& model, const CountProgress& progress) {
            model.add_positions(generation, progress.positions, progress.counted);
        });
    m_cancel = store::run_in_background<qint64>(
        this, m_records.database(),
        [relay, page_rows = m_page_rows](const QSqlDatabase& db) {
            return walk_list_positions(db, page_rows,
                                       [&](const QList<ListPosition>& positions, qint64 counted) {
                                           relay.offer([&](CountProgress& waiting) {
                                               waiting.positions << positions;
                                               waiting.counted = counted;
                                           });
                                       });
        },
        [this, generation](const store::Outcome<qint64>& outcome) {
            finish(generation, outcome.value ? QString() : outcome.error);
        });
}

void InvoiceListModel::start_stream(const QString& search) {
    const int generation = m_generation;
    const ScreenRelay<QList<ListedInvoice>> relay(
        this, [generation](InvoiceListModel& model, const QList<ListedInvoice>& bunch) {
            model.add_matches(generation, bunch);
        });
    m_cancel = store::run_in_background<qint64>(
        this, m_records.database(),
        [relay, search, first = m_page_rows / 2,
         whole = held_streamed_rows()](const QSqlDatabase& db) {
            qint64 found = 0;
            return stream_search(db, search, first, [&](const QList<ListedInvoice>& bunch) {
                // Past the rows the screen holds as they come, only the ids go over: the rest
                // of each row is freed here, not on the screen's thread.
                QList<ListedInvoice> carried;
                carried.reserve(bunch.size());
                for (const ListedInvoice& invoice : bunch) {
                    if (found++ < whole) {
                        carried.append(invoice);
                    } else {
                        ListedInvoice id_only;
                        id_only.id = invoice.id;
                        carried.append(std::move(id_only));
                    }
                }
                relay.offer([&](QList<ListedInvoice>& waiting) {
                    if (waiting.isEmpty()) {
                        waiting = std::move(carried);
                    } else {
                        waiting << carried;
                    }
                });
            });
        },
        [this, generation](const store::Outcome<qint64>& outcome) {
            finish(generation, outcome.value ? QString() : outcome.error);
        });
}

void InvoiceListModel::add_positions(int generation, const QList<ListPosition>& positions,
                                     qint64 counted) {
    if (generation != m_generation) return;
    m_page_ends.append(positions);
    // The view's rows are ints; a list beyond them shows its first two thousand million.
    m_counted = static_cast<int>(std::min<qint64>(counted, std::numeric_limits<int>::max()));
    schedule_step();
}

void InvoiceListModel::add_matches(int generation, const QList<ListedInvoice>& bunch) {
    if (generation != m_generation) return;
    // The bunch is shared rather than copied when nothing waits before it.
    if (m_arrived.isEmpty()) {
        m_arrived = bunch;
    } else {
        m_arrived << bunch;
    }
    schedule_step();
}

void InvoiceListModel::schedule_step() {
    if (m_step_scheduled) return;
    m_step_scheduled = true;
    // A timer rather than a posted event: the event loop draws and runs its other timers between
    // two steps instead of taking them all in one pass.
    QTimer::singleShot(0, this, [this, generation = m_generation] { take_step(generation); });
}

void InvoiceListModel::take_step(int generation) {
    if (generation != m_generation) return;
    m_step_scheduled = false;
    if (m_counted > m_rows) {
        const int rows = std::min(m_counted, m_rows + kRowsPerStep);
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    if (!m_arrived.isEmpty()) {
        const qsizetype taken = std::min<qsizetype>(m_arrived.size(), kRowsPerStep);
        place_matches(std::span(m_arrived.constData(), static_cast<std::size_t>(taken)));
        if (taken == m_arrived.size()) {
            m_arrived.clear();
        } else {
            m_arrived.remove(0, taken);
        }
    }
    if (m_counted > m_rows || !m_arrived.isEmpty()) {
        schedule_step();
    } else if (m_worker_done) {
        end_list();
    }
}

void InvoiceListModel::place_matches(std::span<const ListedInvoice> bunch) {
    std::size_t pending = 0;
    for (std::size_t i = 0; i < bunch.size(); ++i) {
        // A number match shown from the indexes is already in its place: the stream meets the
        // number matches in their order, each after every newer match.
        if (!m_unmet.isEmpty() && m_unmet.front().id == bunch[i].id) {
            append_streamed(bunch.subspan(pending, i - pending));
            m_unmet.removeFirst();
            take_streamed(bunch[i]);
            pending = i + 1;
        }
    }
    append_streamed(bunch.subspan(pending));
}

void InvoiceListModel::append_streamed(std::span<const ListedInvoice> rows) {
    if (rows.empty()) return;
    const int first = static_cast<int>(m_streamed_ids.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (const ListedInvoice& invoice : rows) take_streamed(invoice);
    m_rows += static_cast<int>(rows.size());
    endInsertRows();
}

void InvoiceListModel::take_streamed(const ListedInvoice& invoice) {
    const int row = static_cast<int>(m_streamed_ids.size());
    m_streamed_ids.push_back(invoice.id);
    if (row >= held_streamed_rows()) return;
    // The rows that arrive are held while there is room, so the first screens need no read.
    const int page = row / m_page_rows;
    const auto held = m_pages.find(page);
    if (held != m_pages.end() && held->size() == row % m_page_rows) {
        held->append(invoice);
    } else if (held == m_pages.end() && row % m_page_rows == 0 && m_pages.size() < kCachedPages) {
        hold_page(page, {invoice});
    }
}

void InvoiceListModel::finish(int generation, const QString& error) {
    if (generation != m_generation) return;
    m_cancel.reset();
    m_worker_done = true;
    m_worker_error = error;
    // The rows still on their way come first; the last step ends the list.
    if (!m_step_scheduled) end_list();
}

void InvoiceListModel::end_list() {
    m_complete = true;
    Q_EMIT completed(m_worker_error);
}

int InvoiceListModel::held_rows() const {
    int held = static_cast<int>(m_unmet.size());
    for (const QList<ListedInvoice>& page : m_pages) held += static_cast<int>(page.size());
    return held;
}

int InvoiceListModel::page_size(int page) const {
    const int end = m_search ? static_cast<int>(m_streamed_ids.size()) : m_rows;
    return std::clamp(end - page * m_page_rows, 0, m_page_rows);
}

QList<ListedInvoice> InvoiceListModel::read_page(int page) const {
    if (m_search) {
        const int first = page * m_page_rows;
        const QList<qint64> ids(m_streamed_ids.begin() + first,
                                m_streamed_ids.begin() + first + page_size(page));
        return read_invoices_by_id(m_records.database(), ids);
    }
    // A page starts after the last invoice of the page before it.
    const std::optional<ListPosition> after =
        page == 0 ? std::nullopt : std::optional<ListPosition>(m_page_ends.value(page - 1));
    return read_list_page(m_records.database(), std::nullopt, after, m_page_rows);
}

void InvoiceListModel::hold_page(int page, QList<ListedInvoice> rows) const {
    m_pages.insert(page, std::move(rows));
    m_page_use.removeOne(page);
    m_page_use.append(page);
    while (m_page_use.size() > kCachedPages) m_pages.remove(m_page_use.takeFirst());
}

const ListedInvoice* InvoiceListModel::invoice_at(int row) const {
    if (row < 0 || row >= m_rows) return nullptr;
    if (m_search && row >= static_cast<int>(m_streamed_ids.size())) {
        return &m_unmet.at(row - static_cast<int>(m_streamed_ids.size()));
    }
    const int page = row / m_page_rows;
    auto held = m_pages.constFind(page);
    // A page held while the stream was still filling it is read again once it has grown.
    if (held == m_pages.cend() || held->size() < page_size(page)) {
        if (m_unreadable_pages.contains(page)) return nullptr;
        if (!m_search && page > 0 && page > m_page_ends.size()) return nullptr;
        try {
            hold_page(page, read_page(page));
        } catch (const std::exception& failure) {
            // The view asks again with every paint; a page that failed is not read again.
            m_unreadable_pages.insert(page);
            std::cerr << "Exception in load_invoices: " << failure.what() << std::endl;
            return nullptr;
        }
        held = m_pages.constFind(page);
    } else {
        m_page_use.removeOne(page);
        m_page_use.append(page);
    }
    const int offset = row - page * m_page_rows;
    if (m_search) {
        // An invoice gone since the search is missing from its page.
        const qint64 id = m_streamed_ids[row];
        for (const ListedInvoice& invoice : *held) {
            if (invoice.id == id) return &invoice;
        }
        return nullptr;
    }
    return offset < held->size() ? &held->at(offset) : nullptr;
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
    const ListedInvoice* invoice = invoice_at(row);
    for (int column = 0; column < kColumns; ++column) {
        texts << (invoice ? cell_text(*invoice, column) : QString());
    }
    return texts;
}

int InvoiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int InvoiceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) {
        const ListedInvoice* invoice = invoice_at(index.row());
        if (!invoice) return QString();
        return shown_cell_text(index.column(), cell_text(*invoice, index.column()));
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kCellAlignment);
    if (role == Qt::ForegroundRole || role == Qt::ToolTipRole) {
        const ListedInvoice* invoice = invoice_at(index.row());
        const QString reason = invoice ? refund_reason(index.row(), invoice->id) : QString();
        if (reason.isEmpty()) return {};
        if (role == Qt::ToolTipRole) return reason;
        return QBrush(kRefundedText);
    }
    return {};
}

QString InvoiceListModel::refund_reason(int row, qint64 invoice_id) const {
    const auto known = m_refund_reasons.constFind(invoice_id);
    if (known != m_refund_reasons.constEnd()) return *known;
    // Read for the rows of the page in one statement: the view asks for them together.
    QList<qint64> ids{invoice_id};
    const auto held = m_pages.constFind(row / m_page_rows);
    if (held != m_pages.cend()) {
        for (const ListedInvoice& listed : *held) {
            if (listed.id != invoice_id && !m_refund_reasons.contains(listed.id)) ids << listed.id;
        }
    }
    QHash<qint64, QString> reasons;
    try {
        reasons = shift::refund_reasons(m_records.database(), ids);
    } catch (const store::SqlError&) {
        // The rows are drawn as any other; their details still show the refund.
    }
    for (const qint64 id : ids) m_refund_reasons.insert(id, reasons.value(id));
    return reasons.value(invoice_id);
}

void InvoiceListModel::forget_refunds() {
    m_refund_reasons.clear();
    if (m_rows > 0) Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, kColumns - 1));
}

QVariant InvoiceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf16(kHeadings[section]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(kCellAlignment);
    return {};
}

}  // namespace records
