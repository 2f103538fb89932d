// SPDX-License-Identifier: GPL-3.0-or-later
// The scoped transaction guard.
#include "store/transaction.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <QSqlError>

namespace store {

namespace {

const QString kServerSnapshot =
    QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");

}  // namespace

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

void read_one_snapshot(const QSqlDatabase& db) {
    if (Dialect::of(db).engine() == Engine::Postgres) run_unprepared(db, kServerSnapshot);
}

}  // namespace store
