// SPDX-License-Identifier: GPL-3.0-or-later
// Left-to-right runs inside Persian text keep their own order once isolated, as Qt lays them out.
#include "ui/bidi_text.h"

#include "support/bidi_order.h"

#include <QFont>
#include <QTest>

using test_support::cursor_positions;
using test_support::reads_left_to_right;

namespace {

// Checks the Unicode isolate characters that the ui functions put around text, first as plain
// strings and then by their effect on layout. For the layout test, positions gives the cursor
// positions of a run within a line, in one fixed font, and reads_left_to_right judges them. Each
// data row is tried bare, where it must fail, and then isolated in two ways, where it must pass.
QList<qreal> positions(const QString& text, const QString& run) {
    return cursor_positions(text, run, QFont(QStringLiteral("Noto Sans Arabic"), 10));
}

}  // namespace

class TestBidiText : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void wrapping() {
        QCOMPARE(ui::left_to_right(QStringLiteral("-5")), QStringLiteral("\u2066-5\u2069"));
        QCOMPARE(ui::isolate_auto(QStringLiteral("x")), QStringLiteral("\u2068x\u2069"));
        // left_to_right wraps even an empty text, while isolate_auto returns it unchanged.
        QCOMPARE(ui::left_to_right(QString()), QStringLiteral("\u2066\u2069"));
        QCOMPARE(ui::isolate_number(QStringLiteral("-5,000")),
                 QStringLiteral("\u2066-5,000\u2069"));
        QCOMPARE(ui::isolate_number(QStringLiteral("1e+16")), QStringLiteral("\u20661e+16\u2069"));
        // A number without a sign or exponent comes back bare, its separators notwithstanding.
        QCOMPARE(ui::isolate_number(QStringLiteral("12,500.5")), QStringLiteral("12,500.5"));
        QCOMPARE(ui::isolate_auto(QString()), QString());
    }

    void runs_keep_their_order_data() {
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QString>("run");
        // This run and the phone number hold no strongly directional letter; U+2068 then falls
        // back to left-to-right, so isolate_auto must pass here as well.
        QTest::newRow("negative price") << QString() << QStringLiteral("-5000.0");
        QTest::newRow("path") << QStringLiteral("فایل Excel با موفقیت ذخیره شد: ")
                              << QStringLiteral("/home/cafe/products.xlsx");
        QTest::newRow("phone") << QStringLiteral("تلفن: ") << QStringLiteral("+98 21 555-1234");
        QTest::newRow("english error")
            << QStringLiteral("خطا در ثبت فاکتور: ")
            << QStringLiteral("UNIQUE constraint failed: invoices.invoice_number.");
    }
    void runs_keep_their_order() {
        QFETCH(QString, lead);
        QFETCH(QString, run);
        // Without an isolate the right-to-left line moves the run's edges.
        QVERIFY(!reads_left_to_right(positions(lead + run, run)));
        QVERIFY(reads_left_to_right(positions(lead + ui::left_to_right(run), run)));
        QVERIFY(reads_left_to_right(positions(lead + ui::isolate_auto(run), run)));
    }
};

QTEST_MAIN(TestBidiText)
#include "tst_bidi_text.moc"
