// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed statements a server connection has prepared once and runs again by name.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class QSqlDriver;

namespace store {

// The name under which `sql` ("?" placeholders) is prepared on the server connection `db`,
// preparing it there now when this connection has not yet (a PREPARE of the program's own, kept
// for the connection's life: a rollback does not undo it). Each connection, identified by its
// name and its session on the server, has its own, so a connection opened again or a worker's
// copy prepares afresh. An empty name when the connection already holds its most statements:
// the caller then lets the driver prepare it as before. Throws SqlError when the server refuses
// the statement.
QString server_statement(const QSqlDatabase& db, const QString& sql);

// Whether the driver binds `value` as NULL: a null variant, or a null text, byte array, date or
// time in one.
bool bound_as_null(const QVariant& value);

// "EXECUTE name (values)", each value written as the driver writes a bound one.
QString execute_text(const QSqlDriver* driver, const QString& name, const QVariantList& values);

// `sql` with its "?" placeholders numbered as the server writes them ("$1", "$2", ...); a "?"
// inside quotes is left as it is.
QString numbered_placeholders(const QString& sql);

}  // namespace store
