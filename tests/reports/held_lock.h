// SPDX-License-Identifier: GPL-3.0-or-later
// A second connection holding a lock on a test database, so that a background read started
// meanwhile waits for it until release(): the file's exclusive lock (up to the connection's busy
// timeout), or on a server an exclusive lock on the invoices table.
#pragma once

#include "store/dialect.h"
#include "support/test_environment.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

namespace test_support {

class HeldLock {
  public:
    explicit HeldLock(const TestEnvironment& env) : m_name(QUuid::createUuid().toString()) {
        if (env.engine() == store::Engine::Postgres) {
            QSqlDatabase db = env.open_another_connection(m_name);
            m_held =
                QSqlQuery(db).exec(QStringLiteral("BEGIN")) &&
                QSqlQuery(db).exec(QStringLiteral("LOCK TABLE invoices IN ACCESS EXCLUSIVE MODE"));
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(env.database_path());
        if (db.open()) m_held = QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~HeldLock() {
        release();
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return m_held; }
    void release() {
        if (m_held) {
            QSqlQuery(QSqlDatabase::database(m_name, false)).exec(QStringLiteral("ROLLBACK"));
        }
        m_held = false;
    }

  private:
    QString m_name;
    bool m_held = false;
};

}  // namespace test_support
