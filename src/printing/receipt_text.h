// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a narrow paper receipt, laid out for 24 characters a line.
#pragma once

#include "store/cafe_settings.h"
#include "store/invoice_payments.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace printing {

inline constexpr int kReceiptWidth = 24;

// The invoice header as the receipt needs it. customer_name and customer_phone may be null
// (quick invoices carry no phone); created_date is the stored UTC timestamp.
struct ReceiptInvoice {
    QString invoice_number;
    QVariant customer_name;
    QVariant customer_phone;
    double total_amount = 0;
    QVariant created_date;
    QString creator_username;
    // How it was paid; none, or cash alone with nothing received, prints no payment lines.
    QList<store::PaymentRow> payments;
};

struct ReceiptItem {
    QString name;
    qint64 quantity = 0;
    double unit_price = 0;
    double total_price = 0;
};

// Blanks around the text to fill kReceiptWidth characters, the odd blank on the right; a text
// that fills the width already comes back unchanged, never cut.
QString center_text(const QString& text);

// The receipt's lines joined by line feeds; the first line is empty, the last has no line feed.
QString generate_receipt_text(const ReceiptInvoice& invoice, const QList<ReceiptItem>& items,
                              const store::CafeSettings& settings);

}  // namespace printing

namespace printing {

// A line of a receipt's information block: the key padded to its column, a colon, the value;
// for the other receipts printed in the invoice receipt's style.
QString receipt_info_line(const QString& key, const QString& value);

// The border, the centred title between two borders, and the cafe's name and phone, as the
// invoice receipt opens.
QStringList receipt_heading(const QString& title, const store::CafeSettings& settings);

}  // namespace printing
