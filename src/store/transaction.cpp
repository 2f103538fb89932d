// SPDX-License-Identifier: GPL-3.0-or-later
// The scoped transaction guard.
#include "store/transaction.h"

#include "store/dialect.h"
#include "store/server_connection.h"
#include "store/sql.h"

#include <QSqlError>

namespace store {

namespace {

const QString kServerSnapshot =
    QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");

const QString kHoldBackSales = QStringLiteral("LOCK TABLE invoices IN SHARE MODE");

}  // namespace

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db)) {
    // Every save begins here: a till whose server went away since the last one is connected
    // again, and the save then goes on as usual.
    reconnect_if_lost(m_db);
    if (!m_db.transaction()) throw failure_of(m_db.driver(), m_db.lastError());
    transaction_begins(m_db);
}

Transaction::~Transaction() {
    if (m_open) end(false);
}

void Transaction::commit() {
    if (!m_db.commit()) {
        const SqlError failure = failure_of(m_db.driver(), m_db.lastError());
        end(false);
        if (Dialect::of(m_db).classify(failure) == ErrorKind::ConnectionLost)
            throw CommitUnconfirmed(failure);
        throw failure;
    }
    end(true);
}

void Transaction::end(bool committed) {
    if (!committed) m_db.rollback();
    m_open = false;
    transaction_ends(m_db);
}

void read_one_snapshot(const QSqlDatabase& db) {
    if (Dialect::of(db).engine() == Engine::Postgres) run_unprepared(db, kServerSnapshot);
}

void hold_back_sales(const QSqlDatabase& db) {
    if (Dialect::of(db).engine() == Engine::Postgres) run_unprepared(db, kHoldBackSales);
}

}  // namespace store
