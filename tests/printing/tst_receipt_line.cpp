// SPDX-License-Identifier: GPL-3.0-or-later
// Which runs of a receipt line are isolated to read left to right.
#include "printing/receipt_line.h"

#include <QTest>

namespace {

// The isolates written as ⟨ and ⟩, so that the cases can be read.
QString marked(QString text) {
    // QString::replace edits in place, so the text comes in by value. Each isolate is swapped for
    // one visible character, so the blanks around a run stay where they were and can be compared
    // too.
    return text.replace(QChar(0x2066), QChar(0x27E8)).replace(QChar(0x2069), QChar(0x27E9));
}

}  // namespace

class TestReceiptLine : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test fills this table first, then runs the slot of the same name without "_data" once for
    // each row.
    void left_to_right_runs_are_isolated_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QString() << QString();
        // A line of signs alone, with no letter or digit, gets no isolates.
        QTest::newRow("rule") << QString(19, QLatin1Char('=')) << QString(19, QLatin1Char('='));
        QTest::newRow("Persian only") << QStringLiteral("  از خرید شما سپاسگزاریم ")
                                      << QStringLiteral("  از خرید شما سپاسگزاریم ");
        QTest::newRow("cafe phone with a dash")
            << QStringLiteral(" تلفن: 021-88776655 ") << QStringLiteral(" تلفن: ⟨021-88776655⟩ ");
        // The plus sign and the single blanks between digit groups stay inside one run, while the
        // label, its padding and its colon stay outside.
        QTest::newRow("phone with a plus and blanks")
            << QStringLiteral("تلفن مشتری     : +98 21 8877 6655")
            << QStringLiteral("تلفن مشتری     : ⟨+98 21 8877 6655⟩");
        // Persian digits are isolated just as Latin ones are, dash included.
        QTest::newRow("phone in Persian digits")
            << QStringLiteral("تلفن مشتری     : ۰۲۱-۸۸۷۷۶۶۵۵")
            << QStringLiteral("تلفن مشتری     : ⟨۰۲۱-۸۸۷۷۶۶۵۵⟩");
        QTest::newRow("Latin cashier") << QStringLiteral("صندوقدار       : admin")
                                       << QStringLiteral("صندوقدار       : ⟨admin⟩");
        // Two blanks do not end a run, but the narrowest column gap in the item rows below, four
        // blanks, does.
        QTest::newRow("Latin customer, words two blanks apart")
            << QStringLiteral("مشتری          : John  Smith")
            << QStringLiteral("مشتری          : ⟨John  Smith⟩");
        QTest::newRow("date") << QStringLiteral("تاریخ          : 1404/08/05")
                              << QStringLiteral("تاریخ          : ⟨1404/08/05⟩");
        // The name, the price and the quantity are columns: each its own run.
        QTest::newRow("Latin item") << QStringLiteral("Latte           85,000       2")
                                    << QStringLiteral("⟨Latte⟩           ⟨85,000⟩       ⟨2⟩");
        QTest::newRow("Latin item of two words")
            << QStringLiteral("Iced Mocha        1,000       3")
            << QStringLiteral("⟨Iced Mocha⟩        ⟨1,000⟩       ⟨3⟩");
        // The two dots of a cut Latin name belong to its run; after a cut Persian name, in the
        // next row, they stay outside.
        QTest::newRow("cut Latin name") << QStringLiteral("Cappucci..    185,000       1")
                                        << QStringLiteral("⟨Cappucci..⟩    ⟨185,000⟩       ⟨1⟩");
        QTest::newRow("Persian item") << QStringLiteral("کیک شکلا..    185,000       1")
                                      << QStringLiteral("کیک شکلا..    ⟨185,000⟩       ⟨1⟩");
        // The mixed word gets no isolates, yet the number one blank after it still gets its own.
        QTest::newRow("Latin and Persian in one word stay to the algorithm")
            << QStringLiteral("کافهX 12") << QStringLiteral("کافهX ⟨12⟩");
        // The total's label keeps its colon at the left, after the words it follows.
        QTest::newRow("total label")
            << QStringLiteral(": جـمـع کـــل  ") << QStringLiteral("⟨: جـمـع کـــل  ⟩");
        // The colon and slashes do not split the address, and the centring blanks remain outside
        // the isolates.
        QTest::newRow("web address, blanks outside")
            << QStringLiteral("   https://vermalin.ir  ")
            << QStringLiteral("   ⟨https://vermalin.ir⟩  ");
        QTest::newRow("instagram id with its at sign")
            << QStringLiteral("       @cafe_roma       ")
            << QStringLiteral("       ⟨@cafe_roma⟩       ");
    }

    void left_to_right_runs_are_isolated() {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        // Only the result is passed through marked(), since the expected column is already written
        // with the visible brackets.
        QCOMPARE(marked(printing::receipt_display_line(line)), shown);
    }
};

QTEST_MAIN(TestReceiptLine)
#include "tst_receipt_line.moc"
