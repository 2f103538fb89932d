// SPDX-License-Identifier: GPL-3.0-or-later
// A scoped transaction: rolled back when it goes out of scope before commit() was reached.
#pragma once

#include "store/sql.h"

#include <QSqlDatabase>

namespace store {

// A commit whose answer never came: the connection to the server was lost once COMMIT had been
// sent, so what was written may have been stored or not. Its text is the lost connection's.
class CommitUnconfirmed : public SqlError {
  public:
    explicit CommitUnconfirmed(const SqlError& failure) : SqlError(failure) {}
};

class Transaction {
  public:
    explicit Transaction(QSqlDatabase db);  // throws SqlError when it cannot begin
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws SqlError, and the transaction is rolled back then; CommitUnconfirmed when the
    // connection was lost on the way.
    void commit();

  private:
    void end(bool committed);

    QSqlDatabase m_db;
    bool m_open = true;
};

// Makes the transaction just begun on `db` read every statement from one snapshot, and write
// nothing: a SQLite transaction always does; a server's reads each statement afresh unless
// asked. Call before its first statement. Throws SqlError.
void read_one_snapshot(const QSqlDatabase& db);

// Before the delete of a row that a sale checks (a product, a user), in the delete's transaction:
// on a server, waits for the sales under way on other connections to commit and holds new ones
// back until the transaction ends (a share lock on the invoices table, which a sale's insert of
// its header waits for), so that every sale and the delete come one after the other; what the
// delete reads next sees the sales before it, and a sale after it finds the row gone. The
// file's one writer at a time needs nothing. Throws SqlError.
void hold_back_sales(const QSqlDatabase& db);

}  // namespace store
