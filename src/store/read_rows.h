// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a short statement's rows whole, on either engine.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace store {

// One row of a read: its values as the engine's Qt driver gives them.
class ReadRow {
  public:
    virtual QVariant value(int column) const = 0;

  protected:
    ~ReadRow() = default;
};

// Runs `sql` with `values` bound to its "?" placeholders and hands every row to `visit`, in
// order. On a server the rows come through libpq on the driver's own connection, by the
// statement prepared once for the session, in one round trip and one result (Qt's driver would
// take them one row at a time), unless one of the driver's reads is still under way there,
// when the driver reads them. For a page of rows, not for a long walk. Throws SqlError, also
// when the read is interrupted.
void visit_rows(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                const std::function<void(const ReadRow& row)>& visit);

}  // namespace store
