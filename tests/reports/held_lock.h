// SPDX-License-Identifier: GPL-3.0-or-later
// A second connection holding a test database's exclusive lock, so that a background read
// started meanwhile waits for it (up to the connection's busy timeout) until release().
#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QUuid>

namespace test_support {

class HeldLock {
  public:
    explicit HeldLock(const QString& path) : m_name(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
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
