// SPDX-License-Identifier: GPL-3.0-or-later
// The price text rule: what a typed price reads as, and what is refused.
#include "catalog/catalog.h"

#include <QTest>
#include <cmath>

// Feeds typed texts to Catalog::parse_price, a static function that needs neither a database nor a
// Catalog object, and looks at the optional it returns. Accepted texts are compared by their
// value, while refused ones only have to come back without one. Several rows sit in pairs on the
// two sides of the rule, such as 1e-400 and 1e400.
class TestPriceText : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void accepted_prices_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "25000" << 25000.0;
        QTest::newRow("fraction") << "1234.5" << 1234.5;
        QTest::newRow("point without fraction") << "12." << 12.0;
        QTest::newRow("fraction without whole") << ".5" << 0.5;
        QTest::newRow("blanks around") << "  25000 \t" << 25000.0;
        QTest::newRow("persian digits") << QStringLiteral("۲۵۰۰۰") << 25000.0;
        QTest::newRow("arabic-indic digits") << QStringLiteral("٢٥٠٠٠") << 25000.0;
        // Three kinds of digits in one number: a Persian 1, an ASCII 2, an Arabic-Indic 3, then a
        // point and a Persian 5 make 123.5.
        QTest::newRow("mixed digits, blanks") << QStringLiteral(" ۱2٣.۵ ") << 123.5;
        QTest::newRow("sign") << "-15" << -15.0;
        QTest::newRow("plus sign") << "+15" << 15.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("exponent") << "2.5e4" << 25000.0;
        QTest::newRow("signed exponent") << "25E-1" << 2.5;
        QTest::newRow("persian exponent digits") << QStringLiteral("1e۳") << 1000.0;
        QTest::newRow("large but finite") << "1e16" << 1e16;
        // Too small for a double, this reads as zero and is accepted; 1e400, too large for one, is
        // refused below.
        QTest::newRow("underflows to zero") << "1e-400" << 0.0;
        // These mathematical digits two and zero each take two UTF-16 units in a QString, so the
        // parser has to look at whole code points.
        QTest::newRow("non-BMP decimal digits")
            << QString::fromUcs4(U"\U0001D7D0\U0001D7CE") << 20.0;
    }
    void accepted_prices() {
        QFETCH(QString, text);
        QFETCH(double, value);
        const auto price = catalog::Catalog::parse_price(text);
        // A failed check returns from the test, so the optional is never dereferenced while empty.
        QVERIFY2(price.has_value(), qPrintable(text));
        QCOMPARE(*price, value);
    }

    void refused_prices_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("group separator") << "25,000";
        QTest::newRow("persian group separator") << QStringLiteral("۲۵٬۰۰۰");
        QTest::newRow("persian decimal separator") << QStringLiteral("۲۵٫۵");
        QTest::newRow("underscore") << "25_000";
        QTest::newRow("blank inside") << "25 000";
        QTest::newRow("only blanks") << "   ";
        QTest::newRow("sign alone") << "-";
        QTest::newRow("point alone") << ".";
        QTest::newRow("two signs") << "--5";
        QTest::newRow("exponent without digits") << "5e";
        QTest::newRow("exponent alone") << "e5";
        QTest::newRow("two points") << "1.2.3";
        // C's strtod accepts this word, and also "nan" and "0x10", so the rule must be stricter
        // than such a parser.
        QTest::newRow("inf") << "inf";
        QTest::newRow("infinity") << "-Infinity";
        QTest::newRow("nan") << "nan";
        QTest::newRow("hexadecimal") << "0x10";
        QTest::newRow("overflows to infinity") << "1e400";
        QTest::newRow("currency word") << QStringLiteral("25000 تومان");
        // The mark cannot be seen, so the text looks like 25000, but inside a number it is
        // refused.
        QTest::newRow("right-to-left mark") << QStringLiteral("25\u200F000");
        QTest::newRow("unicode minus") << QStringLiteral("\u22125");
    }
    void refused_prices() {
        QFETCH(QString, text);
        QVERIFY2(!catalog::Catalog::parse_price(text).has_value(), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestPriceText)
#include "tst_price_text.moc"
