// SPDX-License-Identifier: GPL-3.0-or-later
// Number texts shared by every screen, receipt and workbook. All digits written are ASCII.
#pragma once

#include <QString>
#include <QVariant>

namespace store {

// Truncated toward zero, digits grouped by three with ",". Infinite and not-a-number values,
// which have no whole part, are written inf, -inf and nan.
QString group_whole(double x);
QString group_whole(qint64 x);

// An integer is written like group_whole. A double is written as its shortest round-trip text
// with at least one fractional digit and grouped integer digits (150,000.0), or in exponent form
// (1e-05, 1e+16) when non-zero and below 1e-4 or at least 1e16 in magnitude.
QString group_decimal(double x);
QString group_decimal(qint64 x);
inline QString group_decimal(int x) { return group_decimal(static_cast<qint64>(x)); }
// A value as QtSql gives it: a double stays a double, an integer stays an integer.
QString group_decimal(const QVariant& x);

// group_decimal without the group separators: 25000.0, 1234.5, 1e+16.
QString plain_decimal(double x);

// Rounded to the nearest whole number, halves to even, grouped; a negative value that rounds
// to zero is written -0.
QString group_rounded(double x);

}  // namespace store
