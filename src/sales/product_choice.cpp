// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the drop-down's products on a worker.
#include "sales/product_choice.h"

#include "store/sql.h"
#include "ui/handler_guard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPromise>
#include <QSqlError>
#include <QStringListModel>
#include <QThreadPool>
#include <QUuid>

namespace sales {

ProductChoice::ProductChoice(const QSqlDatabase& db, QComboBox* combo, const char* operation)
    : QObject(combo), m_combo(combo), m_operation(operation) {
    m_combo->setCurrentIndex(-1);
    m_combo->clearEditText();
    auto promise = std::make_shared<QPromise<Read>>();
    m_watcher.setFuture(promise->future());
    connect(&m_watcher, &QFutureWatcherBase::finished, this, [this] {
        if (!m_entries && m_watcher.future().resultCount() > 0) take(m_watcher.result());
    });
    promise->start();
    QThreadPool::globalInstance()->start([promise, source = db.connectionName()] {
        promise->addResult(read_apart(source));
        promise->finish();
    });
}

ProductChoice::Read ProductChoice::read_apart(const QString& connection_name) {
    Read read;
    const QString name = QStringLiteral("products-") + QUuid::createUuid().toString();
    {
        QSqlDatabase copy = QSqlDatabase::cloneDatabase(connection_name, name);
        try {
            if (!copy.open()) throw store::SqlError(copy.lastError().text());
            read.entries = std::make_shared<const ProductEntries>(read_products(copy));
        } catch (...) {
            read.failure = std::current_exception();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return read;
}

const ProductEntries& ProductChoice::entries() {
    if (!m_entries) {
        m_watcher.waitForFinished();
        take(m_watcher.result());
    }
    return *m_entries;
}

void ProductChoice::take(const Read& read) {
    if (read.failure) {
        ui::run_unguarded(m_operation.constData(), [&] { std::rethrow_exception(read.failure); });
    }
    m_entries =
        read.entries ? read.entries : std::make_shared<const ProductEntries>(QList<SaleProduct>{});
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
