// SPDX-License-Identifier: GPL-3.0-or-later
// The scoped transaction guard.
#include "store/transaction.h"

#include "store/sql.h"

#include <QSqlError>

namespace store {

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db)) {
    if (!m_db.transaction()) throw SqlError(m_db.lastError().databaseText());
}

Transaction::~Transaction() {
    if (m_open) m_db.rollback();
}

void Transaction::commit() {
    if (!m_db.commit()) {
        const QString text = m_db.lastError().databaseText();
        m_db.rollback();
        m_open = false;
        throw SqlError(text);
    }
    m_open = false;
}

}  // namespace store
