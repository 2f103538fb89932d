// SPDX-License-Identifier: GPL-3.0-or-later
// The scoped transaction guard.
#include "store/transaction.h"

#include "store/sql.h"

#include <QSqlError>

namespace store {

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db)) {
    if (!m_db.transaction()) {
        const QSqlError error = m_db.lastError();
        throw SqlError(engine_text(error), error.nativeErrorCode());
    }
}

Transaction::~Transaction() {
    if (m_open) m_db.rollback();
}

void Transaction::commit() {
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        m_open = false;
        throw SqlError(engine_text(error), error.nativeErrorCode());
    }
    m_open = false;
}

}  // namespace store
