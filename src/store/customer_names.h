// SPDX-License-Identifier: GPL-3.0-or-later
// The names an invoice carries when its customer field is left empty.
#pragma once

#include <QString>

namespace store {

// The standard screen and the invoice editor store this name for an empty customer field, and
// the invoice's workbook shows it for a missing one.
inline const QString kAnonymousCustomer = QStringLiteral("مشتری ناشناس");

// The quick screen's customer field starts with this name and stores it when emptied; the
// receipt shows it for a missing one.
inline const QString kGeneralCustomer = QStringLiteral("مشتری عمومی");

// The customer name of a standard invoice: the typed name, or kAnonymousCustomer.
inline QString standard_customer_name(const QString& typed) {
    return typed.isEmpty() ? kAnonymousCustomer : typed;
}

// The customer name of a quick invoice and of a receipt: the name, or kGeneralCustomer.
inline QString general_customer_name(const QString& typed) {
    return typed.isEmpty() ? kGeneralCustomer : typed;
}

}  // namespace store
