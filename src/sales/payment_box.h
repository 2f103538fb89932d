// SPDX-License-Identifier: GPL-3.0-or-later
// The payment choice beside an invoice's total: cash, card or split, the cash received and the
// change, shared by both sale screens and the invoice editor.
#pragma once

#include "sales/payment.h"
#include "sales/payment_keys.h"

#include <QGroupBox>
#include <variant>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace sales {

// The group box "پرداخت": the choice "نقدی" (at first), "کارت", "ترکیبی"; for a split the card
// amount "مبلغ کارت" (the cash part shown as it is typed); for cash, and a split's cash part,
// the optional "مبلغ دریافتی" with the change "باقی‌مانده" shown as it is
// typed.
class PaymentBox : public QGroupBox {
    Q_OBJECT
  public:
    // The keys of kPaymentKeys work anywhere inside `scope`.
    PaymentBox(const QFont& font, QWidget* scope, QWidget* parent = nullptr);

    // The total the payment is for; the cash part and the change follow it.
    void set_total(double total_amount);
    // Shows the payment (the editor's stored methods); nothing is received.
    void set_payment(const Payment& payment);
    PaymentChoice choice() const;

    // The typed payment, checked against the total, or the refusal to show under "خطا".
    std::variant<Payment, QString> payment() const;
    // What Tab passes through, in order: the checked choice, the card amount, the cash received.
    QList<QWidget*> focus_chain() const;

  public Q_SLOTS:
    void choose(sales::PaymentChoice choice);
    // Back to cash with nothing typed, for the next sale.
    void reset();

  private:
    void refresh();

    double m_total = 0.0;
    QButtonGroup* m_choices = nullptr;
    QLineEdit* m_card_amount = nullptr;
    QLabel* m_cash_part = nullptr;
    QLineEdit* m_received = nullptr;
    QLabel* m_change = nullptr;
};

}  // namespace sales
