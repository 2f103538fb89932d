// SPDX-License-Identifier: GPL-3.0-or-later
// Filling the invoice form's drop-down from the worker's read.
#include "sales/product_choice.h"

#include "ui/handler_guard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStringListModel>

namespace sales {

ProductChoice::ProductChoice(const QSqlDatabase& db, QComboBox* combo, const char* operation)
    : QObject(combo), m_combo(combo), m_operation(operation) {
    m_combo->setCurrentIndex(-1);
    m_combo->clearEditText();
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        if (!m_entries) take(m_watcher.result());
    });
    m_watcher.setFuture(read_products_apart<ProductEntries>(db));
}

const ProductEntries& ProductChoice::entries() {
    if (!m_entries) {
        m_watcher.waitForFinished();
        take(m_watcher.result());
    }
    return *m_entries;
}

void ProductChoice::take(const ProductRead<ProductEntries>& read) {
    if (read.failure) {
        ui::run_unguarded(m_operation.constData(), [&] { std::rethrow_exception(read.failure); });
    }
    m_entries =
        read.value ? read.value : std::make_shared<const ProductEntries>(QList<SaleProduct>{});
    // What was typed while the products were read stays in the entry.
    const QString typed = m_combo->currentText();
    const int cursor = m_combo->lineEdit() ? m_combo->lineEdit()->cursorPosition() : 0;
    m_combo->setModel(new QStringListModel(m_entries->texts(), m_combo));
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(typed);
    if (m_combo->lineEdit()) m_combo->lineEdit()->setCursorPosition(cursor);
    Q_EMIT loaded();
}

}  // namespace sales
