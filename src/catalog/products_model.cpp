// SPDX-License-Identifier: GPL-3.0-or-later
// The paged rows of the catalogue table.
#include "catalog/products_model.h"

#include "store/date_text.h"
#include "store/local_time.h"
#include "store/number_text.h"
#include "ui/bidi_text.h"
#include "ui/handler_guard.h"

#include <algorithm>

namespace catalog {
namespace {

// Pages kept beside the one just read: a few screens of rows above and below the view.
constexpr qsizetype kPagesHeld = 16;

}  // namespace

ProductsModel::ProductsModel(const Catalog& catalog, QObject* parent)
    : QAbstractTableModel(parent), m_catalog(catalog) {}

void ProductsModel::reload() {
    // Read before the reset begins: if ids() throws, the model keeps its old rows and pages, and
    // no view is left waiting for an endResetModel() that never comes.
    QList<qint64> ids = m_catalog.ids();
    beginResetModel();
    m_ids = std::move(ids);
    m_pages.clear();
    m_page_use.clear();
    endResetModel();
}

int ProductsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int ProductsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProductsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The headings stand in the order of the Column enum, as do the cells filled in shown_row().
    static const QString headings[kColumnCount] = {
        QStringLiteral("ID"), QStringLiteral("نام محصول"), QStringLiteral("قیمت"),
        QStringLiteral("ایجاد کننده"), QStringLiteral("تاریخ ایجاد")};
    return section >= 0 && section < kColumnCount ? headings[section] : QVariant();
}

QVariant ProductsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_ids.size()) return {};
    if (role == Qt::DisplayRole) return shown_row(index.row()).cells[index.column()];
    if (role == kPlainTextRole && index.column() == kPrice) {
        return shown_row(index.row()).plain_price;
    }
    return {};
}

const ProductsModel::ShownRow& ProductsModel::shown_row(int row) const {
    const int page_number = row / kPageRows;
    auto held = m_pages.find(page_number);
    if (held == m_pages.end()) {
        // For row 300 of 310 ids the page number is 2, so first is 256 and last is min(384, 310) -
        // 1 = 309: a short final page of 54 rows.
        const qsizetype first = static_cast<qsizetype>(page_number) * kPageRows;
        const qsizetype last = std::min(first + kPageRows, m_ids.size()) - 1;
        QList<ProductRow> read;
        // A failed read shows blank rows; the next reload reads them again.
        ui::run_unguarded("load_products",
                          [&] { read = m_catalog.rows_between(m_ids[first], m_ids[last]); });
        Page page(last - first + 1);
        qsizetype at = 0;
        // Walks both lists once, which relies on each being in ascending id order. With ids 4, 7,
        // 9 on the page and rows 4, 9 read, 7 finds 9 waiting and keeps its blank row, then 9
        // matches. A row read whose id is not in m_ids is stepped over.
        for (qsizetype i = first; i <= last; ++i) {
            while (at < read.size() && read[at].id < m_ids[i]) ++at;
            if (at == read.size() || read[at].id != m_ids[i]) continue;
            const ProductRow& product = read[at];
            ShownRow& shown = page[i - first];
            shown.plain_price = store::plain_decimal(product.price);
            shown.cells[kId] = QString::number(product.id);
            shown.cells[kName] = product.name;
            // A sign or an exponent must not move in the right-to-left table.
            shown.cells[kPrice] = ui::left_to_right(shown.plain_price);
            shown.cells[kCreator] = product.creator;
            shown.cells[kCreatedDate] = store::to_local_jalali(product.created_date);
        }
        // The front of m_page_use is the page unused for longest. It goes before the new one is
        // inserted, so the iterator kept in `held` stays valid and at most 16 pages, 2048 rows,
        // are held.
        if (m_page_use.size() >= kPagesHeld) m_pages.remove(m_page_use.takeFirst());
        held = m_pages.insert(page_number, std::move(page));
    } else {
        m_page_use.removeOne(page_number);
    }
    // Both branches have taken the page off the list or never had it there, so it appears once, at
    // the end. The reference returned lasts only until a later call drops the page or reload()
    // clears them all; data() copies the text out at once.
    m_page_use.append(page_number);
    return held->at(row - static_cast<qsizetype>(page_number) * kPageRows);
}

}  // namespace catalog
