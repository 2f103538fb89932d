// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of the cash drawer beside the five: payments, changes to sales, and the closes.
#pragma once

#include "store/migration.h"

#include <QSqlDatabase>

namespace shift {

// Whether the file holds the drawer's tables; an older file has none, and is read as one
// whose invoices were all paid in cash and never changed. Throws SqlError.
bool shift_tables_exist(const QSqlDatabase& db);

// Creates what is missing of invoice_payments, invoice_changes and day_closes with their
// indexes, and the guards that refuse to rewrite or delete a change or a close, in the caller's
// transaction. The five tables are not touched. Throws SqlError.
void ensure_shift_tables(const QSqlDatabase& db);

// invoice_changes and day_closes as a move onto a server copies them (store::copy_file_to_server):
// their columns and the statements that make them, their indexes and guards on the server.
QList<store::MovedTable> moved_tables();

}  // namespace shift
