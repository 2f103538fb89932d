// SPDX-License-Identifier: GPL-3.0-or-later
// Where a till's open shift starts: after its previous close's payment and change ids, and for
// invoices without payment rows after the newest close's invoice id.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace shift {

struct ShiftStart {
    // The till's previous close, when it has one.
    std::optional<qint64> previous_close_id;
    qint64 after_payment_id = 0;
    qint64 after_change_id = 0;
    // Invoices without payment rows belong to no till; the first close of any till after them
    // counts them, so they lie after the highest invoice id any close has counted.
    qint64 after_invoice_id = 0;
    // Before the file's first close, only those of the last day with sales count (stored UTC
    // text of that local day's start), so an older file's first close is not its whole history.
    std::optional<QString> unpaid_since;
};

// The stored UTC text of the start of the local day of the newest sale; empty without sales.
// Throws SqlError.
QString last_sales_day_start(const QSqlDatabase& db);

// Reads the start of the open shift of `till`; the tables must exist. Throws SqlError.
ShiftStart open_shift_start(const QSqlDatabase& db, int till);

}  // namespace shift
