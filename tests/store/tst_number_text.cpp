// SPDX-License-Identifier: GPL-3.0-or-later
// The number texts: grouping, shortest round-trip decimals, exponent forms and rounding.
#include "store/number_text.h"

#include <QTest>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

// Each slot ending in _data fills a table that Qt Test feeds row by row to the slot of the same
// name, and the texts are compared character for character. Three treatments of the fraction are
// held apart: group_whole cuts it off, group_rounded rounds it with ties going to the even digit,
// and group_decimal keeps as many digits as the double needs. A pass over pseudo-random bit
// patterns backs up the hand-picked decimals by reading the text back.
class TestNumberText : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The fraction is cut toward zero, so 999.99 gives 999 and not 1,000. When nothing is left of
    // a negative number its sign goes too: -0.5 gives 0.
    void whole_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("1234567.89") << 1234567.89 << "1,234,567";
        QTest::newRow("999.99") << 999.99 << "999";
        QTest::newRow("1000") << 1000.0 << "1,000";
        QTest::newRow("0.5") << 0.5 << "0";
        QTest::newRow("-1234.5") << -1234.5 << "-1,234";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("-0.5 truncates to 0") << -0.5 << "0";
        QTest::newRow("1999.999") << 1999.999 << "1,999";
        // 1e20 is a whole number that a double holds exactly, but it lies beyond the qint64 range
        // of about 9.2e18, so a cast to a 64-bit integer could not produce this text.
        QTest::newRow("1e20 exact") << 1e20 << "100,000,000,000,000,000,000";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-inf";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }
    void whole() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(store::group_whole(x), text);
    }

    void whole_integers() {
        QCOMPARE(store::group_whole(qint64(0)), QStringLiteral("0"));
        QCOMPARE(store::group_whole(qint64(-1234567)), QStringLiteral("-1,234,567"));
        // The smallest qint64 has no positive counterpart in its own type: negating it to group
        // the digits would overflow.
        QCOMPARE(store::group_whole(std::numeric_limits<qint64>::min()),
                 QStringLiteral("-9,223,372,036,854,775,808"));
    }

    void decimal_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("150000.0") << 150000.0 << "150,000.0";
        QTest::newRow("1234.5") << 1234.5 << "1,234.5";
        QTest::newRow("75000.0") << 75000.0 << "75,000.0";
        QTest::newRow("12345678.9") << 12345678.9 << "12,345,678.9";
        // The sum is not the double nearest to 0.3, so the text needs 17 digits to tell the two
        // apart.
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("0.0") << 0.0 << "0.0";
        // Negative zero compares equal to zero as a double; the text is what shows that the sign
        // was kept.
        QTest::newRow("-0.0") << -0.0 << "-0.0";
        QTest::newRow("-1234.5") << -1234.5 << "-1,234.5";
        // Doubles of this size lie 2 apart, so this is the last one below 1e16. It is still
        // written out in full, while the next value up, 1e16, takes the exponent form.
        QTest::newRow("9999999999999998.0") << 9999999999999998.0 << "9,999,999,999,999,998.0";
        QTest::newRow("1e16") << 1e16 << "1e+16";
        QTest::newRow("1.5e16") << 1.5e16 << "1.5e+16";
        QTest::newRow("-1e16") << -1e16 << "-1e+16";
        QTest::newRow("1e-05") << 1e-5 << "1e-05";
        // The lower edge of the positional form: 0.0001 is written out, 9.9e-05 is not. Exponents
        // have at least two digits.
        QTest::newRow("0.0001 positional") << 0.0001 << "0.0001";
        QTest::newRow("0.00012") << 0.00012 << "0.00012";
        QTest::newRow("9.9e-05") << 9.9e-5 << "9.9e-05";
        QTest::newRow("1e100") << 1e100 << "1e+100";
        QTest::newRow("5e-324") << 5e-324 << "5e-324";
        QTest::newRow("1999.999") << 1999.999 << "1,999.999";
        QTest::newRow("50000.0") << 50000.0 << "50,000.0";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }
    void decimal() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(store::group_decimal(x), text);
    }

    // An integer gets no fraction and a double keeps its ".0" even when it is whole. A QVariant
    // follows the type it holds, not the value.
    void decimal_keeps_the_kind() {
        QCOMPARE(store::group_decimal(0), QStringLiteral("0"));
        QCOMPARE(store::group_decimal(qint64(50000)), QStringLiteral("50,000"));
        QCOMPARE(store::group_decimal(QVariant(50000.0)), QStringLiteral("50,000.0"));
        QCOMPARE(store::group_decimal(QVariant(qlonglong(50000))), QStringLiteral("50,000"));
    }

    // Any double's text, with the separators taken out, reads back as the same double.
    void decimal_round_trips() {
        // The fixed seed gives the same numbers on every run, so a failure can be repeated.
        std::mt19937_64 random(20261220);
        for (int i = 0; i < 200000; ++i) {
            const std::uint64_t bits = random();
            double x;
            // Copying raw bits instead of drawing from a range spreads the values over the
            // exponents, from tiny to huge, and over both signs.
            std::memcpy(&x, &bits, sizeof x);
            // A NaN is unequal even to itself and would fail the comparison below.
            if (!std::isfinite(x)) continue;
            const std::string text = store::group_decimal(x).remove(QLatin1Char(',')).toStdString();
            double back = 0;
            std::from_chars(text.data(), text.data() + text.size(), back);
            if (back != x) QFAIL(text.c_str());
        }
    }

    // The same form as group_decimal without the separators, including the change to an exponent
    // at 1e16.
    void plain() {
        QCOMPARE(store::plain_decimal(25000.0), QStringLiteral("25000.0"));
        QCOMPARE(store::plain_decimal(1234.5), QStringLiteral("1234.5"));
        QCOMPARE(store::plain_decimal(1e16), QStringLiteral("1e+16"));
    }

    // Ties go to the even neighbour: 1234.5 falls to 1,234 while 1235.5 rises to 1,236.
    void rounded_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("1234.5") << 1234.5 << "1,234";
        QTest::newRow("1235.5") << 1235.5 << "1,236";
        QTest::newRow("2.5") << 2.5 << "2";
        QTest::newRow("12345678.9") << 12345678.9 << "12,345,679";
        QTest::newRow("0") << 0.0 << "0";
        // Unlike group_whole, rounding keeps the sign of a negative number that ends at zero.
        QTest::newRow("-0.4") << -0.4 << "-0";
        QTest::newRow("-2.5") << -2.5 << "-2";
        QTest::newRow("1999.999") << 1999.999 << "2,000";
    }
    void rounded() {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(store::group_rounded(x), text);
    }
};

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_number_text.moc"
