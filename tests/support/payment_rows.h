// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the stored payment rows back as short texts a test compares.
#pragma once

#include "support/test_environment.h"

#include <QSqlQuery>
#include <QStringList>

namespace test_support {

// Every payment row, "method amount received" each (whole tomans, "-" for nothing received),
// in id order.
inline QStringList stored_payment_rows(TestEnvironment& env) {
    QSqlQuery rows = env.sql(
        QStringLiteral("SELECT method, amount, received FROM invoice_payments ORDER BY id"));
    QStringList found;
    while (rows.next()) {
        found << QStringLiteral("%1 %2 %3")
                     .arg(rows.value(0).toString(),
                          QString::number(rows.value(1).toDouble(), 'f', 0),
                          rows.value(2).isNull()
                              ? QStringLiteral("-")
                              : QString::number(rows.value(2).toDouble(), 'f', 0));
    }
    return found;
}

}  // namespace test_support
