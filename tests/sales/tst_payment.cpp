// SPDX-License-Identifier: GPL-3.0-or-later
// The payment rule: cash, card and split rows for a total, the change, the refusals, and the
// typed texts they come from.
#include "sales/invoice_store.h"
#include "sales/payment.h"

#include <QTest>
#include <cmath>
#include <limits>

using sales::Payment;
using sales::PaymentChoice;
using store::PaymentMethod;
using store::PaymentRow;

// Payment and the row list are column types of the tables below, and the row list is also what the
// expected and found rows are compared as.
Q_DECLARE_METATYPE(Payment)
Q_DECLARE_METATYPE(QList<PaymentRow>)

namespace {

// A payment that receives less than the cash due is refused, so real change is not below zero and
// -1 cannot be mistaken for it. Zero would not do as the mark, since it is the change when the
// exact amount was received.
constexpr double kNoChange = -1.0;  // the table's mark for "no change to give"

// The refusal an outcome carries, or an empty text, for a failure's message.
template <typename Value>
QString refusal_of(const std::variant<Value, QString>& outcome) {
    // get_if gives a null pointer when the outcome holds a value and does not throw as std::get
    // would, so this can be called on either kind of outcome.
    const auto* refusal = std::get_if<QString>(&outcome);
    return refusal ? *refusal : QString();
}

// Leaving out the received amount gives an empty optional, meaning that none was entered. That is
// not the same as zero received, which would be too little for a positive cash total.
Payment paid(PaymentChoice choice, double card = 0.0, std::optional<double> received = {}) {
    return Payment{choice, card, received};
}

}  // namespace

// These tests call the payment functions directly with plain values, with no database or session.
// payment_rows and typed_payment return either a result or the refusal's text, so each test first
// checks which of the two it holds.
class TestPayment : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void rows_for_a_total_data() {
        QTest::addColumn<Payment>("payment");
        QTest::addColumn<double>("total");
        QTest::addColumn<QList<PaymentRow>>("rows");
        QTest::addColumn<double>("change");
        const auto cash = PaymentChoice::Cash;
        const auto card = PaymentChoice::Card;
        const auto split = PaymentChoice::Split;
        QTest::newRow("cash, nothing typed")
            << paid(cash) << 285000.0 << QList<PaymentRow>{{PaymentMethod::Cash, 285000.0, {}}}
            << kNoChange;
        QTest::newRow("cash with change")
            << paid(cash, 0, 300000.0) << 285000.0
            << QList<PaymentRow>{{PaymentMethod::Cash, 285000.0, 300000.0}} << 15000.0;
        // The exact amount gives a change of 0, not the mark for none: change exists as soon as a
        // received amount is recorded.
        QTest::newRow("cash received exactly")
            << paid(cash, 0, 285000.0) << 285000.0
            << QList<PaymentRow>{{PaymentMethod::Cash, 285000.0, 285000.0}} << 0.0;
        // The total may have a fraction although the received amount may not: 40000 - 37501.5 =
        // 2498.5.
        QTest::newRow("cash, a fraction of a toman due, change in tomans and the fraction")
            << paid(cash, 0, 40000.0) << 37501.5
            << QList<PaymentRow>{{PaymentMethod::Cash, 37501.5, 40000.0}} << 2498.5;
        QTest::newRow("card, the whole total")
            << paid(card) << 285000.0 << QList<PaymentRow>{{PaymentMethod::Card, 285000.0, {}}}
            << kNoChange;
        // A card payment drops the received amount without refusing it, so neither the row nor the
        // change shows the 500000.
        QTest::newRow("card ignores a received amount")
            << paid(card, 0, 500000.0) << 285000.0
            << QList<PaymentRow>{{PaymentMethod::Card, 285000.0, {}}} << kNoChange;
        QTest::newRow("split, cash the rest")
            << paid(split, 200000.0) << 285000.0
            << QList<PaymentRow>{{PaymentMethod::Cash, 85000.0, {}},
                                 {PaymentMethod::Card, 200000.0, {}}}
            << kNoChange;
        // The received amount is set against the cash part alone: 285000 - 200000 = 85000 is due
        // in cash, and 100000 - 85000 = 15000 goes back. The cash row comes before the card row.
        QTest::newRow("split with change on its cash part")
            << paid(split, 200000.0, 100000.0) << 285000.0
            << QList<PaymentRow>{{PaymentMethod::Cash, 85000.0, 100000.0},
                                 {PaymentMethod::Card, 200000.0, {}}}
            << 15000.0;
        // The card part has to be whole, so 37501.5 - 37000 leaves 501.5 for the cash row.
        QTest::newRow("split of a total with a fraction: the fraction stays in cash")
            << paid(split, 37000.0) << 37501.5
            << QList<PaymentRow>{{PaymentMethod::Cash, 501.5, {}},
                                 {PaymentMethod::Card, 37000.0, {}}}
            << kNoChange;
        // The card part has to stay below the total, so for a whole total one toman is the least
        // cash a split can leave.
        QTest::newRow("split leaving one toman in cash")
            << paid(split, 284999.0) << 285000.0
            << QList<PaymentRow>{{PaymentMethod::Cash, 1.0, {}},
                                 {PaymentMethod::Card, 284999.0, {}}}
            << kNoChange;
        // A total of zero still gives one cash row, so even an empty invoice has a recorded
        // payment.
        QTest::newRow("empty invoice in cash")
            << paid(cash) << 0.0 << QList<PaymentRow>{{PaymentMethod::Cash, 0.0, {}}} << kNoChange;
    }
    void rows_for_a_total() {
        QFETCH(Payment, payment);
        QFETCH(double, total);
        QFETCH(QList<PaymentRow>, rows);
        QFETCH(double, change);
        const auto outcome = sales::payment_rows(payment, total);
        // This check stops the test with the refusal's text. Without it, std::get below would
        // throw on an outcome that holds a refusal.
        QVERIFY2(std::holds_alternative<QList<PaymentRow>>(outcome),
                 qPrintable(refusal_of(outcome)));
        const auto& found = std::get<QList<PaymentRow>>(outcome);
        QCOMPARE(found, rows);
        // The amounts add up to the total exactly, in the order they are stored.
        QCOMPARE(store::payments_sum(found), total);
        // change_of is empty when no change applies, and value_or turns that into the table's mark
        // so that one column covers both cases.
        QCOMPARE(store::change_of(found).value_or(kNoChange), change);
    }

    void refusals_data() {
        QTest::addColumn<Payment>("payment");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("refusal");
        const auto cash = PaymentChoice::Cash;
        const auto split = PaymentChoice::Split;
        QTest::newRow("cash, less received")
            << paid(cash, 0, 284999.0) << 285000.0 << sales::kReceivedTooLittle;
        QTest::newRow("cash, less than a fraction due")
            << paid(cash, 0, 37501.0) << 37501.5 << sales::kReceivedTooLittle;
        // The cash part is 85000, so 80000 is too little even though it would be a valid received
        // amount for another split.
        QTest::newRow("split, less than its cash part received")
            << paid(split, 200000.0, 80000.0) << 285000.0 << sales::kReceivedTooLittle;
        // Equal is already too large: a split needs something left for the cash row.
        QTest::newRow("split, card the whole total")
            << paid(split, 285000.0) << 285000.0 << sales::kCardAmountTooLarge;
        QTest::newRow("split, card above the total")
            << paid(split, 300000.0) << 285000.0 << sales::kCardAmountTooLarge;
        // Zero is refused as not a whole amount, with the same text as a fraction or a negative
        // number, so for a split "whole" also means above zero.
        QTest::newRow("split, no card amount")
            << paid(split, 0.0) << 285000.0 << sales::kCardAmountNotWhole;
        QTest::newRow("split, card amount with a fraction")
            << paid(split, 100.5) << 285000.0 << sales::kCardAmountNotWhole;
        QTest::newRow("split, negative card amount")
            << paid(split, -5.0) << 285000.0 << sales::kCardAmountNotWhole;
        // The card amount 1 is valid in itself, but it is not below a total of 0, so the refusal
        // is the one for its size.
        QTest::newRow("split of nothing") << paid(split, 1.0) << 0.0 << sales::kCardAmountTooLarge;
        QTest::newRow("received with a fraction")
            << paid(cash, 0, 300000.5) << 285000.0 << sales::kReceivedNotWhole;
        // At 1e17 neighbouring doubles are 16 apart, so 1e17 - 1 rounds back to 1e17 and the two
        // parts would no longer add up to the total.
        QTest::newRow("total too large to split faithfully")
            << paid(split, 1.0) << 1e17 << sales::kAmountTooLarge;
        // Comparisons such as less-than are false for NaN, so a check for too large a number would
        // let it through. It has to be refused on its own account.
        QTest::newRow("total not a number")
            << paid(cash) << std::numeric_limits<double>::quiet_NaN() << sales::kAmountTooLarge;
    }
    void refusals() {
        QFETCH(Payment, payment);
        QFETCH(double, total);
        QFETCH(QString, refusal);
        const auto outcome = sales::payment_rows(payment, total);
        QVERIFY(std::holds_alternative<QString>(outcome));
        QCOMPARE(std::get<QString>(outcome), refusal);
    }

    void typed_texts_data() {
        // The choice travels as an int and is cast back in the test, which spares the enum a
        // meta-type declaration. An empty refusal marks a row that must be accepted.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("card_amount");
        QTest::addColumn<double>("received_amount");  // -1: none
        const int cash = int(PaymentChoice::Cash);
        const int card = int(PaymentChoice::Card);
        const int split = int(PaymentChoice::Split);
        QTest::newRow("cash, nothing typed") << cash << ""
                                             << ""
                                             << "" << 0.0 << -1.0;
        QTest::newRow("cash, blanks only") << cash << ""
                                           << "   "
                                           << "" << 0.0 << -1.0;
        // Blanks around the number are ignored and Persian digits count as digits, so this is
        // 300000.
        QTest::newRow("cash, Persian digits") << cash << ""
                                              << " ۳۰۰۰۰۰ "
                                              << "" << 0.0 << 300000.0;
        // Only the field that belongs to the choice is read: letters in the card field do not
        // spoil a cash payment, nor do letters in the received field spoil a card one.
        QTest::newRow("cash, card text ignored") << cash << "abc"
                                                 << "10"
                                                 << "" << 0.0 << 10.0;
        QTest::newRow("cash, letters") << cash << ""
                                       << "۳۰هزار" << sales::kReceivedNotWhole << 0.0 << -1.0;
        // A thousands separator is refused, not skipped, so typed amounts must be plain digits.
        QTest::newRow("cash, grouped digits")
            << cash << ""
            << "300,000" << sales::kReceivedNotWhole << 0.0 << -1.0;
        QTest::newRow("cash, negative") << cash << ""
                                        << "-5" << sales::kReceivedNotWhole << 0.0 << -1.0;
        QTest::newRow("card, received text ignored") << card << ""
                                                     << "xyz"
                                                     << "" << 0.0 << -1.0;
        QTest::newRow("split") << split << "۲۰۰۰۰۰"
                               << ""
                               << "" << 200000.0 << -1.0;
        QTest::newRow("split with received") << split << "200000"
                                             << "100000"
                                             << "" << 200000.0 << 100000.0;
        // An empty received field means none was entered, but an empty card field is refused,
        // because a split cannot be worked out without its card part.
        QTest::newRow("split, empty card") << split << ""
                                           << "" << sales::kCardAmountNotWhole << 0.0 << -1.0;
        QTest::newRow("split, zero card") << split << "0"
                                          << "" << sales::kCardAmountNotWhole << 0.0 << -1.0;
        // Twenty nines do not fit a signed 64-bit integer, whose largest value has 19 digits. The
        // refusal is the one for a number that is not whole, not the one for a card part above the
        // total.
        QTest::newRow("split, card too long for a number")
            << split << "99999999999999999999"
            << "" << sales::kCardAmountNotWhole << 0.0 << -1.0;
    }
    void typed_texts() {
        QFETCH(int, choice);
        QFETCH(QString, card);
        QFETCH(QString, received);
        QFETCH(QString, refusal);
        QFETCH(double, card_amount);
        QFETCH(double, received_amount);
        const auto typed = sales::typed_payment(PaymentChoice(choice), card, received);
        // A refused row carries no payment, so its two amount columns are not looked at and the
        // test ends here.
        if (!refusal.isEmpty()) {
            QVERIFY(std::holds_alternative<QString>(typed));
            QCOMPARE(std::get<QString>(typed), refusal);
            return;
        }
        QVERIFY2(std::holds_alternative<Payment>(typed), qPrintable(refusal_of(typed)));
        const Payment& payment = std::get<Payment>(typed);
        QCOMPARE(int(payment.choice), choice);
        QCOMPARE(payment.card_amount, card_amount);
        QCOMPARE(payment.received.value_or(-1.0), received_amount);
    }

    // The editor's default for a new total: the methods the invoice was paid with.
    void stored_rows_give_back_their_methods() {
        // The card part survives, but the 100000 received does not: it was handed over for the old
        // total and says nothing about a new one.
        const Payment split = sales::payment_of_rows(
            {{PaymentMethod::Cash, 85000.0, 100000.0}, {PaymentMethod::Card, 200000.0, {}}});
        QCOMPARE(split.choice, PaymentChoice::Split);
        QCOMPARE(split.card_amount, 200000.0);
        QVERIFY(!split.received);
        // A card payment covers the whole total, so the row's 5 is not copied into card_amount,
        // which matters for a split only.
        const Payment card = sales::payment_of_rows({{PaymentMethod::Card, 5.0, {}}});
        QCOMPARE(card.choice, PaymentChoice::Card);
        QCOMPARE(card.card_amount, 0.0);
        const Payment cash = sales::payment_of_rows({{PaymentMethod::Cash, 5.0, 10.0}});
        QCOMPARE(cash.choice, PaymentChoice::Cash);
        QVERIFY(!cash.received);
        // An invoice without payment rows falls back to cash, the same choice that a default
        // Payment has.
        QCOMPARE(sales::payment_of_rows({}).choice, PaymentChoice::Cash);
    }
};

// No application object is created, as these tests use neither an event loop nor a database
// driver.
QTEST_APPLESS_MAIN(TestPayment)
#include "tst_payment.moc"
