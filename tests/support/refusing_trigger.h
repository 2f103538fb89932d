// SPDX-License-Identifier: GPL-3.0-or-later
// Triggers that make a table's writes fail with a given message, in each engine's own form.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace test_support {

// Makes every `event` ("INSERT", "UPDATE" or "DELETE") on `table` fail with the engine message
// `message`, or only the rows that meet `condition`, an SQL expression over NEW that both
// engines read alike (NEW.quantity = 99). The failure undoes the statement; on a server it also
// aborts the transaction until it is rolled back to a savepoint, as every failure does there.
// Ends the test when the trigger cannot be made.
void refuse_rows(const QSqlDatabase& db, const QString& name, const QString& table,
                 const QString& event, const QString& message, const QString& condition = {});

// Makes the transaction that inserts a row into `table` meeting `condition` fail as a whole
// with `message`: the file's trigger rolls the transaction back at the insert, the server's
// refuses it when it commits. Either way nothing the transaction wrote stays.
void refuse_transaction(const QSqlDatabase& db, const QString& name, const QString& table,
                        const QString& message, const QString& condition = {});

// Drops what refuse_rows or refuse_transaction made under `name` on `table`.
void drop_refusal(const QSqlDatabase& db, const QString& name, const QString& table);

}  // namespace test_support
